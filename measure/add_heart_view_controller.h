#pragma once

#include <string>

#include "app/titled_page.h"

// The camera measuring screen. For now it only says where the measurement will take place;
// `qxs_source` names where the measurement was started.
class Tavrillon_AddHeartViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_AddHeartViewController"; }

  std::string qxs_source = "home";

 protected:
  const char* pageTitle() const override { return "Heart Rate"; }
  const char* pageText() const override {
    return "Cover the rear camera and its flash with your fingertip. The measurement will take "
           "place here.";
  }
};
