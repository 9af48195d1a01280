#pragma once

#include <memory>
#include <string>

#include "platform/views/label.h"
#include "platform/views/view.h"

// A heading and a short text under it, laid out from `top` down the left of `root`: the whole
// content of the screens that show little else yet. Texts are passed already localised.
struct Tavrillon_TitledPage {
  std::shared_ptr<views::Label> title;
  std::shared_ptr<views::Label> text;

  static Tavrillon_TitledPage add(views::View& root, const std::string& title,
                                  const std::string& text, double top);
};

#include "ui/base_view_controller.h"

// A base screen whose content is one titled page, for screens that show little else yet. On a
// pushed screen the title goes into the navigation bar and the page starts below it.
class Tavrillon_TitledViewController : public Tavrillon_BaseViewController {
 public:
  void viewDidLoad() override;

  Tavrillon_TitledPage page;

 protected:
  // English texts, looked up through the localisation.
  virtual const char* pageTitle() const = 0;
  virtual const char* pageText() const = 0;
};
