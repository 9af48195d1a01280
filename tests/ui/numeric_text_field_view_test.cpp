#include "ui/numeric_text_field_view.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/keyboard.h"
#include "platform/views/responder.h"
#include "platform/views/testing/view_tree.h"

namespace {

using views::testing::ViewTree;

// Records what the field tells its delegate, and can refuse changes.
struct Delegate : views::TextFieldDelegate {
  std::vector<std::string> changedTo;
  bool allow = true;
  bool shouldChangeCharacters(views::TextField&, std::size_t, std::size_t,
                              const std::string&) override {
    return allow;
  }
  void textFieldDidChange(views::TextField& field) override { changedTo.push_back(field.text()); }
};

class NumericFieldFixture : public ::testing::Test {
 protected:
  NumericFieldFixture() {
    views::Keyboard::shared().reset();
    tree.add(field);
    tree.layout();
  }
  ~NumericFieldFixture() override {
    if (auto* r = views::Responder::firstResponder()) r->resignFirstResponder();
    views::Keyboard::shared().reset();
  }

  // An empty field with these limits, editing.
  void restart(double maxValue, std::int64_t places) {
    field->resignFirstResponder();
    field->setText("");
    field->qxs_maxValue = maxValue;
    field->qxs_maxDecimalPlaces = places;
    focus();
  }
  void focus() {
    tree.tap(*field);
    ASSERT_TRUE(field->isEditing());
  }
  // One key at a time, as a person types; the text after each key.
  std::vector<std::string> type(const std::string& keys) {
    std::vector<std::string> after;
    for (char key : keys) {
      views::typeIntoFirstResponder(std::string(1, key));
      after.push_back(field->text());
    }
    return after;
  }

  ViewTree tree;
  std::shared_ptr<Tavrillon_NumericTextFieldView> field =
      Tavrillon_NumericTextFieldView::make({20, 100, 300, 44});
};

TEST_F(NumericFieldFixture, EveryKeyIsCleanedAsItIsTyped) {
  struct Case {
    const char* keys;
    std::vector<std::string> after;
    double maxValue = 200.0;
    std::int64_t places = 1;
  };
  const Case cases[] = {
      {"007", {"0", "00", "007"}},
      {"12.345", {"1", "12", "12.", "12.3", "12.3", "12.3"}},
      {"1..5", {"1", "1.", "1.", "1.5"}},  // the second point goes at once
      {"1,5", {"1", "1", "15"}},           // the decimal pad has no comma
      {"150.5", {"1", "15", "150", "150.", "150.5"}},
      {"250", {"2", "25", "200.0"}},
      {"2000.", {"2", "20", "200", "200.0", "200.0"}},
      {"200.", {"2", "20", "200", "200."}},
      {".5", {".", ".5"}},
      {"10.", {"1", "9.9", "9.9"}, 9.9},
      {"12.5", {"1", "12", "12.", "12."}, 200.0, 0},
      {"300", {"3", "30", "250"}, 250.0, 0},
      {"12.5", {"1", "12", "12.", "12."}, 200.0, -2},  // below 0 allows no decimals
      {"250", {"2", "25", "200"}, 200.0, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.keys) + " max " + std::to_string(c.maxValue) + " places " +
                 std::to_string(c.places));
    restart(c.maxValue, c.places);
    EXPECT_EQ(type(c.keys), c.after);
  }
}

TEST_F(NumericFieldFixture, PastedTextKeepsOnlyDigitsAndOnePoint) {
  // Pasting is not limited by the keypad, so letters, signs and exponents reach the field.
  struct Case {
    const char* pasted;
    const char* left;
  };
  const Case cases[] = {
      {"abc12.3.4", "12.3"},
      {"1,5", "15"},
      {"1..5", "1."},
      {"201.", "201."},  // a point just past the maximum's three digits: still typing
      {"abc", ""},
      {" 12 kg", "12"},
      {"-5", "5"},
      {"1e5", "15"},  // never read as 100000
      {"0x1p3", "013"},
      {"inf", ""},
      {"\xef\xbc\x91\xef\xbc\x92", ""},  // full-width digits are not ASCII digits
  };
  focus();
  for (const Case& c : cases) {
    field->setText("");
    field->paste(c.pasted);
    EXPECT_EQ(field->text(), c.left) << c.pasted;
  }
}

TEST_F(NumericFieldFixture, EditsInsideTheTextAndDeletionsAreCleanedToo) {
  focus();
  type("20.");
  field->moveCaret(-1);
  EXPECT_EQ(type("1").back(), "201.");    // stands while the user may still be typing
  EXPECT_EQ(field->caretPosition(), 4u);  // every edit rewrites the text, caret at the end
  EXPECT_EQ(type("5").back(), "200.0");

  field->setText("");
  field->paste("201.");
  field->deleteBackward();  // 201 is a whole number above the maximum
  EXPECT_EQ(field->text(), "200.0");

  field->setText("1");
  type("2.3");
  for (const char* left : {"12.", "12", "1", ""}) {
    field->deleteBackward();
    EXPECT_EQ(field->text(), left);
  }
  EXPECT_TRUE(field->isEditing());
  EXPECT_EQ(type("5").back(), "5");
}

TEST_F(NumericFieldFixture, OwnersAndTheDelegateSeeOnlyTheCleanedText) {
  auto delegate = std::make_shared<Delegate>();
  field->setDelegate(delegate);
  std::vector<std::string> events;
  field->addAction(views::control_event::editingChanged, [&](views::Control& c) {
    events.push_back(static_cast<views::TextField&>(c).text());
  });
  focus();
  field->paste("250");
  type("x9");  // the x is not on the pad and changes nothing
  EXPECT_EQ(events, (std::vector<std::string>{"200.0", "200.0"}));
  EXPECT_EQ(delegate->changedTo, events);

  delegate->allow = false;
  field->paste("1");
  EXPECT_EQ(field->text(), "200.0");
  EXPECT_EQ(events.size(), 2u);
}

TEST_F(NumericFieldFixture, TextWrittenByTheProgramWaitsForClampToMaximum) {
  int events = 0;
  field->addAction(views::control_event::editingChanged, [&](views::Control&) { ++events; });
  struct Case {
    const char* written;
    const char* clamped;
  };
  const Case cases[] = {
      {"250", "200.0"}, {"201.", "200.0"},  // no allowance for a trailing point here
      {"1e5", "200.0"},                     // not cleaned first: the whole text is read as a number
      {"150", "150"},   {"200.0", "200.0"},
      {"abc", "abc"},   {" 250", " 250"},  // leading white space is no number
      {"", ""},
  };
  for (const Case& c : cases) {
    field->setText(c.written);
    EXPECT_EQ(field->text(), c.written);
    field->clampToMaximum();
    EXPECT_EQ(field->text(), c.clamped) << c.written;
  }
  EXPECT_EQ(events, 0);
}

TEST_F(NumericFieldFixture, NewLimitsApplyFromTheNextEditOrClamp) {
  focus();
  type("12");
  field->qxs_maxValue = 11.9;
  EXPECT_EQ(field->text(), "12");
  field->clampToMaximum();
  EXPECT_EQ(field->text(), "11.9");

  field->setText("");
  field->qxs_maxValue = 200;
  type("12.3");
  field->qxs_maxDecimalPlaces = 2;
  EXPECT_EQ(type("4").back(), "12.34");
  field->qxs_maxDecimalPlaces = 0;
  EXPECT_EQ(field->text(), "12.34");
  EXPECT_EQ(type("5").back(), "12.");
}

TEST_F(NumericFieldFixture, LimitsOutsideTheContractStaySafe) {
  // Each of these reaches the maximum's integer part; none may convert out of range.
  const double inf = std::numeric_limits<double>::infinity();
  struct Case {
    double maxValue;
    std::int64_t places;
    const char* keys;
    const char* left;
  };
  const Case cases[] = {
      {inf, 1, "99999999999999999999", "9223372036854774784.0"},
      {1e300, 1, "99999999999999999999", "9223372036854774784.0"},
      {200, std::numeric_limits<std::int64_t>::max(), "1.23456", "1.23456"},
      {200, std::numeric_limits<std::int64_t>::min(), "1.2", "1."},
      {std::numeric_limits<double>::quiet_NaN(), 1, "5", "0.0"},  // NaN bounds like 0
  };
  for (const Case& c : cases) {
    restart(c.maxValue, c.places);
    EXPECT_EQ(type(c.keys).back(), c.left) << c.maxValue << " " << c.places;
  }
}

TEST_F(NumericFieldFixture, Screenshot) {
  tree.root()->setBackgroundColor(gfx::Color::rgb255(246, 246, 246));
  field->setPlaceholder("Height (cm)");
  field->setBorderStyle(views::TextBorderStyle::roundedRect);
  auto filled = Tavrillon_NumericTextFieldView::make({20, 160, 300, 44});
  filled->setPlaceholder("Weight (kg)");
  filled->setBorderStyle(views::TextBorderStyle::roundedRect);
  tree.add(filled);
  tree.tap(*filled);
  type("72.55");
  ASSERT_EQ(filled->text(), "72.5");
  tree.layout();
  const std::string dir = (std::filesystem::temp_directory_path() / "screenshots").string();
  std::filesystem::create_directories(dir);
  EXPECT_TRUE(tree.renderPNG(dir + "/numeric_text_field_view.png"));
}

}  // namespace
