#pragma once

#include <memory>
#include <vector>

#include "records/bmi_model.h"
#include "records/heart_model.h"
#include "records/pressure_model.h"
#include "records/sugar_model.h"

// The stored records of one kind as the typed settings keys read them, newest first; empty for
// an absent or unreadable cache.
std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>> storedHeartRecords();
std::vector<std::shared_ptr<Tavrillon_PressureModel_QX>> storedPressureRecords();
std::vector<std::shared_ptr<Tavrillon_SugarModel_QX>> storedSugarRecords();
std::vector<std::shared_ptr<Tavrillon_BMIModel_QX>> storedBmiRecords();
