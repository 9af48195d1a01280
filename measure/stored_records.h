#pragma once

#include <memory>
#include <vector>

#include "measure/bmi_model.h"
#include "measure/heart_model.h"
#include "measure/pressure_model.h"
#include "measure/sugar_model.h"

// The stored records of one kind as the typed settings keys read them, newest first; empty for
// an absent or unreadable cache.
std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> storedHeartRecords();
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> storedPressureRecords();
std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> storedSugarRecords();
std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> storedBmiRecords();
