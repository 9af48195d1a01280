#include "platform/core/value.h"

#include <gtest/gtest.h>

namespace core {
namespace {

TEST(Base64, RoundTripsEveryLengthModuloThree) {
  for (std::size_t n = 0; n < 10; ++n) {
    Data data;
    for (std::size_t i = 0; i < n; ++i) data.push_back(static_cast<std::uint8_t>(i * 37 + 250));
    auto text = base64Encode(data);
    EXPECT_EQ(text.size() % 4, 0u);
    EXPECT_EQ(base64Decode(text), data) << text;
  }
}

TEST(Base64, KnownVectorsAndRejects) {
  EXPECT_EQ(base64Encode(Data{'f', 'o', 'o', 'b', 'a'}), "Zm9vYmE=");
  EXPECT_EQ(base64Decode("Zm9vYg"), (Data{'f', 'o', 'o', 'b'}));
  EXPECT_FALSE(base64Decode("Zm9v!"));
  EXPECT_FALSE(base64Decode("Z"));
  EXPECT_FALSE(base64Decode("Zm=9"));
}

TEST(Json, DoublesKeepTheirKindThroughText) {
  Value v = Value::object();
  v["d"] = 4.0;
  v["i"] = 4;
  v["neg"] = -0.5;
  auto text = dumpJson(v);
  EXPECT_NE(text.find("4.0"), std::string::npos) << text;
  auto back = parseJson(text);
  ASSERT_TRUE(back);
  EXPECT_TRUE((*back)["d"].is_number_float());
  EXPECT_TRUE((*back)["i"].is_number_integer());
  EXPECT_EQ(*back, v);
}

TEST(Json, ParseFailureIsAValueAndInvalidUtf8DoesNotThrow) {
  EXPECT_FALSE(parseJson("{\"a\":"));
  EXPECT_FALSE(parseJson(""));
  Value v = std::string("bad \xff byte");
  EXPECT_NO_THROW(dumpJson(v));
}

TEST(Tags, DatesAndDataAreRecognisedOnlyInTheirExactForm) {
  EXPECT_EQ(asDate(toValue(Date{12.5})), Date{12.5});
  EXPECT_EQ(asData(toValue(Data{1, 2, 3})), (Data{1, 2, 3}));
  EXPECT_FALSE(asDate(Value{{"$date", 1}, {"other", 2}}));
  EXPECT_FALSE(asDate(Value{{"$date", "soon"}}));
  EXPECT_FALSE(asData(toValue(Date{1})));
  EXPECT_FALSE(isTagged(Value{{"when", 1}}));
}

}  // namespace
}  // namespace core
