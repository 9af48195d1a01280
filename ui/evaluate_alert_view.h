#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/views/button.h"
#include "platform/views/view.h"

// Where the rating prompt is shown and where a low rating leads. The application supplies both
// at launch (window 0 of its window list, and the feedback screen pushed on its root navigation
// controller): the interface kit knows neither its windows nor the feedback screen.
struct Tavrillon_Evaluate_Routes {
  // The window the show helper puts the prompt on; null while there is none.
  std::function<std::shared_ptr<views::View>()> firstWindow;
  std::function<void()> openFeedback;
};
void setRatingPromptRoutes(Tavrillon_Evaluate_Routes routes);

// The five-star rating prompt: a dim over the screen with a white sheet at the bottom. One to
// three stars lead to the feedback screen, four or five to the system's review request. Lives
// on its window until one of its three actions removes it. Main thread only.
class Tavrillon_Evaluate_AlertView : public views::View {
  struct PassKey {};

 public:
  static std::shared_ptr<Tavrillon_Evaluate_AlertView> make(const views::Rect& frame);
  Tavrillon_Evaluate_AlertView(PassKey, const views::Rect& frame) : views::View(frame) {}
  const char* className() const override { return "Tavrillon_Evaluate_AlertView"; }

  std::shared_ptr<views::View> qxs_alertContentView;
  std::shared_ptr<views::Button> qxs_mainBtn;
  std::vector<std::shared_ptr<views::Button>> qxs_star_buttons;
  // Called with 0 after a tap outside the sheet closed the prompt.
  std::function<void(int)> complete;

  virtual void setupUI();
  virtual void qxs_mainBtnClick();
  virtual void qxs_star_buttonClick(views::Button& sender);
  void qxs_closeClearViewClick();
};

// Puts the prompt up unless the server configuration switched rating off or the user has
// already rated; shows nothing while there is no window.
void showRatingPrompt();
