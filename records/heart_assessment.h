#pragma once

#include <array>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "records/heart_model.h"
#include "records/random_source.h"
#include "records/record_cache.h"

// The heart-health score over the stored heart readings, with its advice text (a key of the
// localisation table).
struct Tavrillon_HeartAssessment_Result {
  int score = 0;
  std::string text;

  friend bool operator==(const Tavrillon_HeartAssessment_Result&,
                         const Tavrillon_HeartAssessment_Result&) = default;
};

// Over the heart records of the standard store. Score 0 and an empty text with fewer than three
// records.
Tavrillon_HeartAssessment_Result heartHealthAssessment(
    records::RandomSource& random = records::RandomSource::shared());

namespace records {

// The three texts, from the best outlook to the worst.
extern const std::array<std::string_view, 3> kHeartAssessmentTexts;

// The assessment over `records`, newest first as the caches give them: it weighs the newest
// three readings marked as taken in the challenge, or the three newest while fewer are marked.
Tavrillon_HeartAssessment_Result heartHealthAssessment(
    const std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>>& records, RandomSource& random);

}  // namespace records
