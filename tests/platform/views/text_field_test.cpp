#include "platform/views/text_field.h"
#include "tav_build_paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/notification_center.h"
#include "platform/views/image_view.h"
#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

// Writes down every delegate call, control event and keyboard notification in one list.
struct FieldJournal : TextFieldDelegate {
  std::vector<std::string> entries;
  bool allowChange = true;
  bool allowReturn = true;
  std::vector<core::ObserverToken> tokens;
  std::vector<Rect> keyboardFrames;

  FieldJournal() {
    for (const char* name : {kKeyboardWillShowNotification, kKeyboardWillHideNotification}) {
      tokens.push_back(core::NotificationCenter::defaultCenter().addObserver(
          name, nullptr, [this, name](const core::Notification& n) {
            entries.push_back(name == std::string(kKeyboardWillShowNotification) ? "keyboard up"
                                                                                 : "keyboard down");
            keyboardFrames.push_back(
                Keyboard::frameFromUserInfo(n.userInfo, kKeyboardFrameEndUserInfoKey));
          }));
    }
  }
  void watch(TextField& field) {
    field.setDelegate(std::shared_ptr<TextFieldDelegate>(shared(), this));
    field.addAction(control_event::editingDidBegin,
                    [this](Control&) { entries.push_back("begin event"); });
    field.addAction(control_event::editingChanged, [this](Control& c) {
      entries.push_back("changed event: " + static_cast<TextField&>(c).text());
    });
    field.addAction(control_event::editingDidEnd,
                    [this](Control&) { entries.push_back("end event"); });
  }
  std::shared_ptr<FieldJournal> shared() { return self.lock(); }
  std::weak_ptr<FieldJournal> self;

  void textFieldDidBeginEditing(TextField&) override { entries.push_back("did begin"); }
  void textFieldDidEndEditing(TextField&) override { entries.push_back("did end"); }
  bool shouldChangeCharacters(TextField&, std::size_t start, std::size_t length,
                              const std::string& r) override {
    entries.push_back("should change " + std::to_string(start) + "+" + std::to_string(length) +
                      " '" + r + "'");
    return allowChange;
  }
  void textFieldDidChange(TextField& f) override { entries.push_back("did change: " + f.text()); }
  bool textFieldShouldReturn(TextField&) override {
    entries.push_back("should return");
    return allowReturn;
  }
};

struct TextFieldFixture {
  ViewTree tree{{402, 874}};
  std::shared_ptr<TextField> field = TextField::make({20, 100, 300, 34});
  std::shared_ptr<FieldJournal> journal = std::make_shared<FieldJournal>();
  TextFieldFixture() {
    Keyboard::shared().reset();
    journal->self = journal;
    journal->watch(*field);
    tree.add(field);
    tree.layout();
  }
  ~TextFieldFixture() {
    if (auto* r = Responder::firstResponder()) r->resignFirstResponder();
    Keyboard::shared().reset();
  }
  void type(const std::string& text) {
    // One key at a time, as a person types.
    for (char c : text) typeIntoFirstResponder(std::string(1, c));
  }
};

TEST(TextFieldTest, EditingEventsComeInThePhonesOrder) {
  TextFieldFixture f;
  f.tree.tap(*f.field);
  EXPECT_TRUE(f.field->isFirstResponder());
  EXPECT_TRUE(f.field->isEditing());
  f.type("ok");
  f.field->deleteBackward();
  EXPECT_EQ(f.journal->entries,
            (std::vector<std::string>{
                "did begin", "begin event", "keyboard up", "should change 0+0 'o'",
                "changed event: o", "did change: o", "should change 1+0 'k'", "changed event: ok",
                "did change: ok", "should change 1+1 ''", "changed event: o", "did change: o"}));
  // The keyboard covers the bottom of the screen.
  Rect kb = f.journal->keyboardFrames.back();
  EXPECT_EQ(kb.maxY(), 874);
  EXPECT_EQ(kb.width(), 402);
  EXPECT_GT(kb.height(), 200);
  EXPECT_EQ(Keyboard::shared().frame(), kb);

  f.journal->entries.clear();
  EXPECT_TRUE(endEditing(*f.tree.root()));
  f.tree.advance(0);
  EXPECT_EQ(f.journal->entries,
            (std::vector<std::string>{"did end", "end event", "keyboard down"}));
  EXPECT_FALSE(Keyboard::shared().isVisible());
  // Keys reach nobody now.
  EXPECT_FALSE(typeIntoFirstResponder("x"));
  EXPECT_EQ(f.field->text(), "o");
}

TEST(TextFieldTest, ProgrammaticTextSendsNothing) {
  TextFieldFixture f;
  f.field->setText("preset");
  f.tree.tap(*f.field);
  f.journal->entries.clear();
  f.field->setText("12");
  EXPECT_EQ(f.field->text(), "12");
  EXPECT_TRUE(f.journal->entries.empty());
  // Typing continues at the end of the new text.
  f.type("3");
  EXPECT_EQ(f.field->text(), "123");
}

TEST(TextFieldTest, TheDelegateCanRefuseAChange) {
  TextFieldFixture f;
  f.tree.tap(*f.field);
  f.journal->allowChange = false;
  f.type("a");
  EXPECT_EQ(f.field->text(), "");
  EXPECT_EQ(f.journal->entries.back(), "should change 0+0 'a'");
}

TEST(TextFieldTest, KeypadsLimitWhatIsTypedButNotWhatIsPasted) {
  struct Case {
    KeyboardType type;
    const char* typed;
    const char* kept;
  };
  for (Case c : {Case{KeyboardType::numberPad, "a1b2.3", "123"},
                 Case{KeyboardType::decimalPad, "abc12.3,4", "12.34"},
                 Case{KeyboardType::phonePad, "+1 (555) 0*#", "+15550*#"},
                 Case{KeyboardType::asciiCapableNumberPad, "٣4", "4"},
                 Case{KeyboardType::defaultType, "Héllo 1.5", "Héllo 1.5"}}) {
    SCOPED_TRACE(c.typed);
    TextFieldFixture f;
    f.field->setKeyboardType(c.type);
    f.tree.tap(*f.field);
    typeIntoFirstResponder(c.typed);
    EXPECT_EQ(f.field->text(), c.kept);
    f.field->setText("");
    f.field->paste("abc12.3.4");
    EXPECT_EQ(f.field->text(), "abc12.3.4");
  }
}

TEST(TextFieldTest, ReturnAsksTheDelegateAndEndsEditingWhenSomeoneListens) {
  TextFieldFixture f;
  f.tree.tap(*f.field);
  f.type("x\n");  // nobody listens for the end-on-exit event: editing goes on
  EXPECT_TRUE(f.field->isEditing());
  int exits = 0;
  f.field->addAction(control_event::editingDidEndOnExit, [&](Control&) { ++exits; });
  f.journal->allowReturn = false;
  f.field->pressReturn();
  EXPECT_EQ(exits, 0);
  f.journal->allowReturn = true;
  f.field->pressReturn();
  EXPECT_EQ(exits, 1);
  EXPECT_FALSE(f.field->isEditing());
  EXPECT_EQ(f.journal->entries.back(), "end event");
}

TEST(TextFieldTest, FocusMovingOnKeepsTheKeyboardUp) {
  TextFieldFixture f;
  auto second = TextField::make({20, 200, 300, 34});
  second->setKeyboardType(KeyboardType::decimalPad);
  f.tree.add(second);
  auto third = TextField::make({20, 300, 300, 34});
  third->setKeyboardType(KeyboardType::numberPad);
  f.tree.add(third);
  f.tree.layout();
  f.tree.tap(*f.field);
  f.tree.advance(1);
  f.tree.tap(*second);
  f.tree.advance(1);
  f.tree.tap(*third);  // same height as the decimal pad: nothing to report
  f.tree.advance(1);
  EXPECT_TRUE(third->isFirstResponder());
  std::vector<std::string> keyboard;
  for (const auto& e : f.journal->entries)
    if (e.rfind("keyboard", 0) == 0) keyboard.push_back(e);
  // Up for the first field, a new (shorter) frame for the keypad, never down in between.
  EXPECT_EQ(keyboard, (std::vector<std::string>{"keyboard up", "keyboard up"}));
  EXPECT_LT(f.journal->keyboardFrames[1].height(), f.journal->keyboardFrames[0].height());
}

TEST(TextFieldTest, CaretFollowsTypingArrowsAndTaps) {
  TextFieldFixture f;
  f.tree.tap(*f.field);
  typeIntoFirstResponder("héllo");
  EXPECT_EQ(f.field->caretPosition(), 6u);  // é is two bytes
  Rect end = f.field->caretRect();
  f.field->moveCaret(-4);
  EXPECT_EQ(f.field->caretPosition(), 1u);
  f.field->deleteBackward();
  EXPECT_EQ(f.field->text(), "éllo");
  f.field->moveCaret(1);
  f.field->deleteBackward();  // the whole two-byte character goes
  EXPECT_EQ(f.field->text(), "llo");
  EXPECT_LT(f.field->caretRect().x(), end.x());
  // A tap near the start puts the caret there.
  f.tree.advance(1);
  f.tree.tap(Point{21, 117});
  EXPECT_EQ(f.field->caretPosition(), 0u);

  f.field->setSecureTextEntry(true);
  EXPECT_EQ(f.field->displayedText(), "\u2022\u2022\u2022");
  EXPECT_EQ(f.field->text(), "llo");
}

TEST(TextFieldTest, RendersPlaceholderCaretAndSideViews) {
  TextFieldFixture f;
  f.field->setBorderStyle(TextBorderStyle::roundedRect);
  f.field->setPlaceholder("Enter your weight");
  f.field->setFont(Font::system(17));
  auto filled = TextField::make({20, 160, 300, 34});
  filled->setBorderStyle(TextBorderStyle::roundedRect);
  filled->setText("72.5");
  auto unit = Label::make({0, 0, 44, 34});
  unit->setText("kg");
  filled->setRightView(unit);
  filled->setRightViewMode(TextFieldViewMode::always);
  auto icon = ImageView::make(Image::withColor(Color::systemRed(), {20, 20}));
  icon->setFrame({0, 0, 30, 20});
  icon->setContentMode(ContentMode::center);
  filled->setLeftView(icon);
  filled->setLeftViewMode(TextFieldViewMode::always);
  f.tree.add(filled);
  f.tree.root()->setBackgroundColor(Color::rgb255(242, 242, 247));
  f.tree.tap(*f.field);
  f.tree.layout();
  EXPECT_EQ(f.tree.findByText("Enter your weight"), f.field);
  Rect caret = f.field->caretRect();
  EXPECT_EQ(caret.x(), 7);  // at the start of the empty text, inside the border padding

  std::filesystem::path dir = std::filesystem::temp_directory_path() / "views-widgets";
  std::filesystem::create_directories(dir);
  ASSERT_TRUE(f.tree.renderPNG((dir / "text_field.png").string()));
  const gfx::Bitmap& b = f.tree.render();
  // The caret in the tint colour, the placeholder in grey, the text after the left view.
  EXPECT_EQ(b.colorAt({20 + caret.midX(), 100 + caret.midY()}), Color::systemBlue());
  bool grey = false;
  for (double x = 30; x < 160 && !grey; x += 0.5) {
    Color c = b.colorAt({x, 117});
    grey = c.r < 0.9 && c.r > 0.6 && std::abs(c.r - c.b) < 0.05;
  }
  EXPECT_TRUE(grey);
  EXPECT_EQ(b.colorAt({20 + 15, 177}), Color::systemRed());
  EXPECT_TRUE(f.tree.findByText("kg"));
}

// A placeholder wider than its field: clipped on one line unless it may wrap, then on two lines
// between its words.
TEST(TextFieldTest, ALongPlaceholderWrapsOntoTheLinesItMayTake) {
  for (int lines : {1, 0}) {
    SCOPED_TRACE(lines);
    TextFieldFixture f;
    f.field->setFrame({20, 100, 200, 60});
    f.field->setFont(Font::system(16));
    f.field->setPlaceholderColor(Color::black());
    f.field->setPlaceholder("Write your email and we will reply");
    f.field->setPlaceholderNumberOfLines(lines);
    f.tree.layout();
    const gfx::Bitmap& b = f.tree.render();
    const auto ink = [](const Color& c) { return c.r < 0.5; };
    // One line of about 19 points sits in the middle 24 of the 60; two reach above and below.
    const bool above = testing::anyPixelIn(b, {20, 100, 200, 18}, ink);
    const bool below = testing::anyPixelIn(b, {20, 142, 200, 18}, ink);
    EXPECT_TRUE(testing::anyPixelIn(b, {20, 100, 200, 60}, ink));
    EXPECT_EQ(above, lines == 0);
    EXPECT_EQ(below, lines == 0);
  }
}

}  // namespace
}  // namespace views
