#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/views/collection_view.h"
#include "platform/views/gesture_recognizer.h"
#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "selftests/test_item_cell.h"
#include "selftests/test_type.h"

// The result's top card: the total score, the band text in a grey box and one piece of advice
// in a pink box under its heading.
class Tavrillon_TestResultTopCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_TestResultTopCell";

  explicit Tavrillon_TestResultTopCell(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_TestResultTopCell"; }

  // The texts are given localised.
  void configure(Tavrillon_TestType type, int score, const std::string& result,
                 const std::string& advice);
  // The height in points of a text of the cards, as the boxes and the card's size take it.
  static double textHeight(const std::string& text);

  std::shared_ptr<views::Label> qxs_valueLabel;
  std::shared_ptr<views::View> qxs_textView;
  std::shared_ptr<views::Label> qxs_infoLabel;
  std::shared_ptr<views::View> qxs_textView2;
  std::shared_ptr<views::ImageView> qxs_iconIMG2;
  std::shared_ptr<views::Label> qxs_titleLabel2;
  std::shared_ptr<views::Label> qxs_infoLabel2;

 protected:
  void didMoveToSuperview() override;

 private:
  void build();
  void placeBoxes(double greyHeight, double pinkHeight);
  bool built_ = false;
};

// The result's more-tests card: a title and two test tiles; a tap on a tile reports its test.
class Tavrillon_TestResultBottomCell : public views::CollectionViewCell {
 public:
  static constexpr const char* kReuseIdentifier = "Tavrillon_TestResultBottomCell";
  static constexpr int kFirstTileTag = 10;
  static constexpr int kSecondTileTag = 11;

  explicit Tavrillon_TestResultBottomCell(const views::Rect& frame = {});
  const char* className() const override { return "Tavrillon_TestResultBottomCell"; }

  // The title is shown as given. A tile without a type keeps its placeholders.
  void configure(std::vector<Tavrillon_TestType> types, const std::string& title);
  // A tap on either tile.
  void qxs_typeViewClick(views::GestureRecognizer& recognizer);

  std::shared_ptr<views::Label> qxs_titleLabel;
  std::vector<Tavrillon_TestType> qxs_types;
  std::shared_ptr<Tavrillon_TestItemCell> qxs_typeView1;
  std::shared_ptr<Tavrillon_TestItemCell> qxs_typeView2;
  std::function<void(Tavrillon_TestType)> qxs_didSelectBlock;

 protected:
  void didMoveToSuperview() override;

 private:
  void build();
  bool built_ = false;
};
