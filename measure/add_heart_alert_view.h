#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/views/image_view.h"
#include "platform/views/label.h"
#include "platform/views/view.h"

// One card of the status question: a picture over its title on a rounded grey ground.
class Tavrillon_AddHeartAlertItemView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_AddHeartAlertItemView> make(const std::string& imageName,
                                                               const std::string& title,
                                                               const views::Rect& frame = {});
  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_AddHeartAlertItemView;
  };
  Tavrillon_AddHeartAlertItemView(PassKey, const views::Rect& frame);
  const char* className() const override { return "Tavrillon_AddHeartAlertItemView"; }

  std::shared_ptr<views::ImageView> qxs_iconIMG;
  std::shared_ptr<views::Label> qxs_titleLabel;

  // The one picture drawn wide and low; every other sits in an 80-point square.
  static constexpr const char* kWidePicture = "qxs_addheart_status_exercise";

 private:
  void build(const std::string& imageName, const std::string& title);
};

// The bottom sheet that asks, after a measurement, whether the user had exercised or was at
// rest. A tap on a card reports its choice through qxs_clickActionBlock: 0 for "Exercise", 1 for
// "Resting". The sheet stores nothing, sends no event, has no way to close and never removes
// itself; its owner does that. Main thread only.
class Tavrillon_AddHeartAlertView : public views::View {
 public:
  static std::shared_ptr<Tavrillon_AddHeartAlertView> make(const views::Rect& frame);
  struct PassKey {
   private:
    PassKey() = default;
    friend class Tavrillon_AddHeartAlertView;
  };
  Tavrillon_AddHeartAlertView(PassKey, const views::Rect& frame);
  const char* className() const override { return "Tavrillon_AddHeartAlertView"; }

  std::shared_ptr<views::View> qxs_myContenView;
  // The owner's choice handler; owners capture themselves weakly in it.
  std::function<void(int)> qxs_clickActionBlock;
  std::shared_ptr<Tavrillon_AddHeartAlertItemView> qxs_itemSubView1;
  std::shared_ptr<Tavrillon_AddHeartAlertItemView> qxs_itemSubView2;

  static constexpr int kExerciseChoice = 0;
  static constexpr int kRestingChoice = 1;
  static constexpr const char* kHeaderPicture = "qxs_addheart_status";
  static constexpr const char* kRestingPicture = "qxs_addheart_status_resting";

 private:
  void build();
  void report(int choice);
};
