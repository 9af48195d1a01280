#include "platform/core/bounded_json.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace core
