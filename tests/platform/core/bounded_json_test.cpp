#include "platform/core/bounded_json.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace core {
namespace {

std::string nested(int depth, char open, char close, std::string_view inner = "1") {
  return std::string(static_cast<std::size_t>(depth), open) + std::string(inner) +
         std::string(static_cast<std::size_t>(depth), close);
}

// Objects nest through a key at every level.
std::string nestedObjects(int depth) {
  std::string text;
  for (int i = 0; i < depth; ++i) text += "{\"k\":";
  text += "1";
  text += std::string(static_cast<std::size_t>(depth), '}');
  return text;
}

TEST(BoundedJson, AcceptsTheLimitAndRefusesOneLevelMoreAsTooDeep) {
  struct Case {
    std::string text;
    bool read;
  };
  const Case cases[] = {
      {nested(kMaxJsonDepth, '[', ']'), true},
      {nested(kMaxJsonDepth + 1, '[', ']'), false},
      {nestedObjects(kMaxJsonDepth), true},
      {nestedObjects(kMaxJsonDepth + 1), false},
      // Mixed, with brackets inside strings that must not count as levels.
      {"{\"a\":\"[[[{{{\\\"\",\"b\":" + nested(kMaxJsonDepth - 1, '[', ']', "\"]]]\"") + "}", true},
      {"[{\"a\":" + nested(kMaxJsonDepth - 1, '[', ']') + "}]", false},
  };
  for (const Case& c : cases) {
    const JsonReading reading = readJson(c.text);
    EXPECT_EQ(reading.value.has_value(), c.read) << c.text.substr(0, 40);
    EXPECT_EQ(reading.tooDeep(), !c.read) << c.text.substr(0, 40);
    EXPECT_EQ(parseJson(c.text).has_value(), c.read);
  }
}

TEST(BoundedJson, HostileDepthsAreRefusedWithoutExhaustingTheStack) {
  // Far deeper than any thread's stack could recurse; an unclosed document too, so that the
  // refusal does not wait for the end of the text.
  for (const std::string& text :
       {nested(1'000'000, '[', ']'), std::string(1'000'000, '['), nestedObjects(300'000)}) {
    const JsonReading reading = readJson(text);
    EXPECT_FALSE(reading.value);
    EXPECT_TRUE(reading.tooDeep());
    EXPECT_EQ(reading.byte,
              static_cast<std::size_t>(text[0] == '{' && text[1] == '"' ? kMaxJsonDepth * 5
                                                                        : kMaxJsonDepth));
  }
}

TEST(BoundedJson, SyntaxErrorsAreToldApartFromDepthAndNeverQuoteTheDocument) {
  const JsonReading broken = readJson("{\"secret\": tru}");
  EXPECT_FALSE(broken.value);
  EXPECT_EQ(broken.failure, JsonReading::Failure::kSyntax);
  EXPECT_EQ(broken.reason().find("secret"), std::string::npos) << broken.reason();
  EXPECT_NE(broken.reason().find("not valid JSON"), std::string::npos) << broken.reason();

  const JsonReading deep = readJson(nested(kMaxJsonDepth + 1, '[', ']'));
  EXPECT_NE(deep.reason().find("nested too deep"), std::string::npos) << deep.reason();

  for (std::string_view text : {"", "[1,]", "{\"a\":1} x", "\"\\ud800\""}) {
    const JsonReading reading = readJson(text);
    EXPECT_FALSE(reading.value) << text;
    EXPECT_EQ(reading.failure, JsonReading::Failure::kSyntax) << text;
  }

  const JsonReading good = readJson("{\"b\":[1,2.5,null],\"a\":\"x\"}");
  ASSERT_TRUE(good.value);
  EXPECT_EQ(good.failure, JsonReading::Failure::kNone);
  EXPECT_EQ(good.reason(), "");
  // Keys keep the document's order.
  EXPECT_EQ(good.value->begin().key(), "b");
}

// The value with the kind of every number spelled out, for comparisons that `==` would blur (it
// finds 1, 1u and 1.0 equal).
std::string withKinds(const Value& v) {
  switch (v.type()) {
    case Value::value_t::object: {
      std::string out = "{";
      for (const auto& [key, item] : v.items())
        out += Value(key).dump() + ":" + withKinds(item) + ",";
      return out + "}";
    }
    case Value::value_t::array: {
      std::string out = "[";
      for (const auto& item : v) out += withKinds(item) + ",";
      return out + "]";
    }
    case Value::value_t::number_unsigned:
      return "u" + v.dump();
    case Value::value_t::number_integer:
      return "i" + v.dump();
    case Value::value_t::number_float:
      return "f" + v.dump();
    default:
      return v.dump();
  }
}

// What the JSON library itself makes of a text: the value, or none.
std::optional<Value> libraryReading(std::string_view text) {
  Value v = Value::parse(text, nullptr, /*allow_exceptions=*/false);
  if (v.is_discarded()) return std::nullopt;
  return v;
}

void expectReadAsTheLibraryDoes(std::string_view text) {
  const std::optional<Value> expected = libraryReading(text);
  const JsonReading reading = readJson(text);
  ASSERT_EQ(reading.value.has_value(), expected.has_value()) << text;
  if (expected) {
    EXPECT_EQ(withKinds(*reading.value), withKinds(*expected)) << text;
  }
}

// The settings file is read by a parser made for its size; it must take exactly the documents
// the library takes and give the same value for each, so that what the store holds and how a
// damaged file is told apart do not depend on which of them read it.
TEST(BoundedJson, ReadsEveryDocumentAsTheLibraryDoes) {
  const char* const texts[] = {
      // Numbers: the kind follows the sign and the fit; fractions and exponents are doubles.
      "0",
      "-0",
      "7",
      "-7",
      "18446744073709551615",
      "18446744073709551616",
      "-9223372036854775808",
      "-9223372036854775809",
      "99999999999999999999999",
      "4.0",
      "-0.0",
      "0.1",
      "1e5",
      "1E+5",
      "1e-5",
      "2.5e-3",
      "1.7976931348623157e308",
      "5e-324",
      "0.30000000000000004",
      "123456789012345678901234567890.5",
      "1e400",
      "-1e400",
      "1e-400",
      "01",
      "-",
      "-a",
      "1.",
      ".5",
      "1e",
      "1e+",
      "+1",
      "0x10",
      "1.5.2",
      "--1",
      "NaN",
      "Infinity",
      // Literals and space.
      "true",
      "false",
      "null",
      " \t\r\n[ 1 , 2 ]\n ",
      "tru",
      "nul",
      "True",
      "\f1",
      "\v1",
      // Strings: escapes, surrogate pairs, UTF-8 at the edges of what is allowed.
      R"("")",
      R"("a\"b\\c\/d\be\ff\ng\rh\ti")",
      R"("\u0000\u001F\u00e9\u20AC")",
      R"("\ud83d\ude00")",
      R"("\uD83D\uDE00")",
      R"("\ud800")",
      R"("\udc00")",
      R"("\ud800\u0041")",
      R"("\ud800\n")",
      R"("\u12")",
      R"("\u12G4")",
      R"("\x41")",
      R"("\')",
      "\"\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80\xF4\x8F\xBF\xBF\"",
      "\"\x7F\"",
      "\"\xC0\x80\"",
      "\"\xC1\xBF\"",
      "\"\xE0\x9F\xBF\"",
      "\"\xED\xA0\x80\"",
      "\"\xF0\x8F\xBF\xBF\"",
      "\"\xF4\x90\x80\x80\"",
      "\"\xF5\x80\x80\x80\"",
      "\"\x80\"",
      "\"\xC3\"",
      "\"\xE2\x82\"",
      "\"\x01\"",
      "\"tab\there\"",
      "\"open",
      // Structure.
      "[]",
      "{}",
      "[[]]",
      R"({"a":{}})",
      "[1,]",
      "[,1]",
      "[1 2]",
      R"({"a" 1})",
      R"({"a":1,})",
      R"({a:1})",
      R"({"a":1}})",
      "[1]]",
      "{\"a\":1} x",
      "",
      " ",
      "[",
      "{",
      // A repeated key keeps its first place and its last value.
      R"({"a":1,"b":2,"a":3})",
      R"({"k":[1],"k":{"x":true}})",
      // A byte order mark, whole or not.
      "\xEF\xBB\xBF{}",
      "\xEF\xBB{}",
      "\xEF{}",
      // A record as the store keeps them.
      R"({"records":[{"qxs_record_id":"8E0C2B6A-0000-4000-8000-100000000001","qxs_time":1765900800,)"
      R"("qxs_heart_values":[61,68,75],"qxs_heart_times":[801.0,804.5],"qxs_stress_value":31.0,)"
      R"("qxs_tags":["after \u00e9 run"],"qxs_state":-1}],"when":{"$date":1765900800.25}})",
  };
  for (const char* text : texts) expectReadAsTheLibraryDoes(text);
  // A NUL inside a string, and one between tokens.
  expectReadAsTheLibraryDoes(std::string_view("\"a\0b\"", 5));
  expectReadAsTheLibraryDoes(std::string_view("[1,\0 2]", 7));
}

// Every document one byte away from a sound one: whatever the change breaks or keeps, the reading
// agrees with the library's.
TEST(BoundedJson, ReadsEveryOneByteChangeOfADocumentAsTheLibraryDoes) {
  const std::string sound =
      R"({"id":"A-\u00e9\ud83d\ude00 )"
      "\xC3\xA9\xE2\x82\xAC"
      R"(","n":[0,-12,3.25,1e3,-0.5E-2,18446744073709551615],"ok":true,"no":false,"none":null,)"
      R"("o":{"k":[[]],"e":{}}})";
  ASSERT_TRUE(libraryReading(sound));
  const char replacements[] = {'"',    '\\',   '[',    ']',    '{',    '}',    ',',    ':',
                               ' ',    '0',    '9',    '-',    '+',    '.',    'e',    'u',
                               'd',    'D',    'n',    '\0',   '\x1F', '\x7F', '\x80', '\xBF',
                               '\xC2', '\xED', '\xF0', '\xF4', '\xFF'};
  for (std::size_t at = 0; at < sound.size(); ++at) {
    for (char c : replacements) {
      std::string changed = sound;
      changed[at] = c;
      expectReadAsTheLibraryDoes(changed);
    }
    expectReadAsTheLibraryDoes(std::string(sound).erase(at, 1));
  }
}

}  // namespace
}  // namespace core
