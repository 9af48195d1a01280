#include "records/heart_assessment.h"

namespace records {

namespace {

constexpr std::size_t kChallengeReadings = 3;

}  // namespace

const std::array<std::string_view, 3> kHeartAssessmentTexts = {
    "Your heart health looks good. Continue with healthy routines, schedule regular check-ups, "
    "and manage stress to maintain strong heart function.",
    "Early warning signs of heart risk are present. Keep track of your health, maintain a "
    "nutritious diet, stay physically active, and cut unhealthy habits to protect your heart.",
    "Your heart health is at risk. Please seek medical guidance soon and make lifestyle "
    "changes\u2014focus on a balanced diet, consistent exercise, stress management, and adequate "
    "rest.",
};

Tavrillon_HeartAssessment_Result heartHealthAssessment(
    const std::vector<std::shared_ptr<Tavrillon_HeartModel_QX>>& records, RandomSource& random) {
  if (records.size() < kChallengeReadings) return {};
  // The challenge's readings are the newest marked ones: a plain measurement taken afterwards
  // does not move the score. A challenge taken before readings were marked leaves fewer than
  // three marks; its readings are then the newest.
  std::vector<const Tavrillon_HeartModel_QX*> rated;
  for (const auto& r : records) {
    if (rated.size() == kChallengeReadings) break;
    if (r->qxs_isScoreReading) rated.push_back(r.get());
  }
  if (rated.size() < kChallengeReadings) {
    rated.clear();
    for (std::size_t i = 0; i < kChallengeReadings; ++i) rated.push_back(records[i].get());
  }
  double sum = 0;
  for (const auto* r : rated) sum += r->qxs_heart_value;

  double x = sum - 200;
  if (x < 0) x = 1 + random.uniformBelow(45);
  x /= 3;

  // Band 0 is the best outlook; the two worst bands share the most urgent text.
  if (x >= 0 && x < 6) return {70 + random.uniformBelow(10), std::string(kHeartAssessmentTexts[0])};
  if (x >= 6 && x < 9) return {60 + random.uniformBelow(9), std::string(kHeartAssessmentTexts[1])};
  if (x >= 9 && x < 12) return {50 + random.uniformBelow(9), std::string(kHeartAssessmentTexts[2])};
  return {40 + random.uniformBelow(9), std::string(kHeartAssessmentTexts[2])};
}

}  // namespace records

Tavrillon_HeartAssessment_Result heartHealthAssessment(records::RandomSource& random) {
  return records::heartHealthAssessment(records::RecordCache::standard().heartRecords(), random);
}
