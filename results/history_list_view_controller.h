#pragma once

#include "app/health_vocabulary.h"
#include "app/titled_page.h"

// The history list of one record kind. For now it says what it will list; `qxs_type` names the
// kind, set by the opener before pushing it.
class Tavrillon_HistoryListViewController : public Tavrillon_TitledViewController {
 public:
  const char* className() const override { return "Tavrillon_HistoryListViewController"; }

  Tavrillon_HealthResultType qxs_type = Tavrillon_HealthResultType::heart;

 protected:
  const char* pageTitle() const override { return "Histroy"; }
  const char* pageText() const override {
    return "Every stored record of this kind will be listed here, newest first.";
  }
};
