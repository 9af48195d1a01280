#include "platform/views/text_view.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/views/testing/view_tree.h"

namespace views {
namespace {

using testing::ViewTree;

struct Notes : TextViewDelegate {
  std::vector<std::string> log;
  void textViewDidBeginEditing(TextView&) override { log.push_back("begin"); }
  void textViewDidChange(TextView& t) override { log.push_back("change: " + t.text()); }
  void textViewDidEndEditing(TextView&) override { log.push_back("end"); }
};

std::string lines(int n) {
  std::string s;
  for (int i = 1; i <= n; ++i) s += "line " + std::to_string(i) + "\n";
  return s;
}

TEST(TextViewTest, EditingTypesLinesAndReportsUserChangesOnly) {
  ViewTree tree{{400, 800}};
  auto view = TextView::make({0, 0, 400, 300});
  auto notes = std::make_shared<Notes>();
  view->setDelegate(notes);
  tree.add(view);
  tree.layout();
  view->setText("start");
  EXPECT_TRUE(notes->log.empty());
  tree.tap(Point{200, 100});
  ASSERT_TRUE(view->isFirstResponder());
  EXPECT_EQ(view->caretPosition(), 5u);  // below the text: the end
  typeIntoFirstResponder("!\nok");
  EXPECT_EQ(view->text(), "start!\nok");
  EXPECT_EQ(notes->log, (std::vector<std::string>{"begin", "change: start!", "change: start!\n",
                                                  "change: start!\nok"}));
  endEditing(*tree.root());
  EXPECT_EQ(notes->log.back(), "end");
  tree.advance(0);
  EXPECT_FALSE(Keyboard::shared().isVisible());
}

TEST(TextViewTest, ReadOnlyTextScrollsARangeIntoView) {
  ViewTree tree{{400, 800}};
  auto view = TextView::make({0, 0, 400, 200});
  view->setEditable(false);
  view->setFont(Font::system(12));
  std::string text = lines(200);
  view->setText(text);
  tree.add(view);
  tree.layout();
  // Two hundred wrapped lines make the content far taller than the view.
  EXPECT_GT(view->contentSize().height, 200 * 12);
  tree.tap(Point{200, 100});
  EXPECT_FALSE(view->isFirstResponder());

  std::size_t at = text.find("line 150\n");
  view->scrollRangeToVisible(at, 8);
  Rect shown = view->bounds();
  std::vector<Rect> r = view->rectsForRange(at, 8);
  ASSERT_FALSE(r.empty());
  EXPECT_TRUE(shown.contains(r.front()));
  EXPECT_GT(view->contentOffset().y, 100 * 12);
  // The end of the text, as a console shows its newest line.
  view->scrollRangeToVisible(text.size() - 2, 1);
  Rect last = view->rectsForRange(text.size() - 2, 1).front();
  EXPECT_DOUBLE_EQ(last.maxY(), view->bounds().maxY());
  // What is drawn is the part at the offset.
  const gfx::Bitmap& b = tree.render();
  bool ink = false;
  for (double y = 0; y < 200 && !ink; y += 1)
    for (double x = 5; x < 60 && !ink; x += 1) ink = b.colorAt({x, y}).r < 0.5;
  EXPECT_TRUE(ink);
}

}  // namespace
}  // namespace views
