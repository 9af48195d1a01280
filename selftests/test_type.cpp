/*
 * Holds the wording and points of every self-test as constant tables and builds question lists
 * from them on request. Tests whose questions share one set of answers pair a list of texts with a
 * scale, while the others use a table in which each question names its own answers. A type selects
 * its table in questions() and its title in testTitle(), and testTypeFromNumber() turns a plain
 * number into such a type first. The lists handed out are views into these tables, so no text is
 * copied and nothing here changes at run time.
 */
#include "selftests/test_type.h"

#include <string_view>

namespace {

using Answer = Tavrillon_TestAnswer;
using Answers = std::span<const Answer>;

// Shared scales. The stress assessment's scale scores by position, not by how often the word
// says, and the band tables are cut for exactly these sums.
constexpr Answer kScaleD[] = {{"Occasionally", 1}, {"Rare", 2}, {"often", 3}, {"continued", 4}};
// Points equal the position in the list, so "often" gives 1 and "rare" gives 3. Reordering the
// answers without moving their points would break that link.
constexpr Answer kScaleP[] = {
    {"Never", 0}, {"often", 1}, {"sometimes", 2}, {"rare", 3}, {"always", 4}};
// With the twenty questions of the stress self-test the sum is simply the number of "yes" answers,
// 0 to 20.
constexpr Answer kScaleYesNo[] = {{"yes", 1}, {"no", 0}};
// Starts at 1, not 0, so a test on this scale can never sum to zero: twenty questions give 20 to
// 80.
constexpr Answer kScaleA[] = {{"No or very little time", 1},
                              {"Small part of time is", 2},
                              {"Quite a lot of time", 3},
                              {"Most or all time are available", 4}};
// Agreement raises the score from 1 to 5. One question of the social test swaps this list for the
// reversed one below.
constexpr Answer kScaleS[] = {{"incompatible", 1},
                              {"A little consistent", 2},
                              {"Medium degree", 3},
                              {"Very much in line", 4},
                              {"It is in line with", 5}};
// Same words in the same order as kScaleS, with each value turned into 6 minus itself: "Very much
// in line" gives 2 instead of 4. The person sees identical choices, so a change to the wording of
// one list belongs in the other too.
constexpr Answer kScaleSReversed[] = {{"incompatible", 5},
                                      {"A little consistent", 4},
                                      {"Medium degree", 3},
                                      {"Very much in line", 2},
                                      {"It is in line with", 1}};

// Twenty questions at 1 to 4 points give sums from 20 to 80. Adding or removing a question shifts
// that range, and the result text for this test is chosen by the sum's share of 80.
constexpr std::string_view kDepression[] = {
    "1. I feel emotional and frustrated",
    "2. I feel like crying or cry easily",
    "3. I have trouble sleeping at night",
    "4. I eat less than I used to",
    "5. I have lost interest in things I used to enjoy",
    "6. I am losing weight without trying",
    "7. I am troubled by constipation",
    "8. My heart beats faster than usual",
    "9. I get tired for no reason",
    "10. My mind is not as clear as it used to be",
    "11. I find it hard to do the things I used to do",
    "12. I feel restless and cannot keep still",
    "13. I feel hopeless about the future",
    "14. I am more irritable than usual",
    "15. I find it hard to make decisions",
    "16. I feel that I am not useful or needed",
    "17. I feel that my life is empty",
    "18. I feel that I am a burden to others",
    "19. I find it hard to concentrate on reading or television",
    "20. I feel down and sad most of the day",
};

// Fifty questions at 0 to 4 points, so sums run from 0 to 200. Each number is part of the text and
// of its localisation key, so moving a question means changing its key as well.
constexpr std::string_view kStressAssessment[] = {
    "1. I suffer from back pain",
    "2. I have headaches",
    "3. My neck and shoulders feel tense",
    "4. I grind my teeth or clench my jaw",
    "5. I have trouble falling asleep",
    "6. I wake up during the night and cannot get back to sleep",
    "7. I feel tired even after a night's sleep",
    "8. I have an upset stomach or indigestion",
    "9. I lose my appetite",
    "10. I eat more than usual when I am under pressure",
    "11. My heart races or pounds",
    "12. I sweat when I am not hot",
    "13. My hands shake",
    "14. I feel short of breath",
    "15. I catch colds easily",
    "16. I feel dizzy",
    "17. I bite my nails or fidget",
    "18. I forget things I should remember",
    "19. I find it hard to concentrate",
    "20. I make careless mistakes",
    "21. I find it hard to make decisions",
    "22. I feel irritable",
    "23. I lose my temper easily",
    "24. I feel nervous or on edge",
    "25. I worry about things I cannot change",
    "26. I feel overwhelmed by what I have to do",
    "27. I feel that I have no time for myself",
    "28. I feel that I cannot cope",
    "29. I feel that things are out of my control",
    "30. I feel sad or low",
    "31. I cry more easily than before",
    "32. I feel lonely",
    "33. I avoid meeting people",
    "34. I argue with people close to me",
    "35. I feel that others do not understand me",
    "36. I have lost interest in my hobbies",
    "37. I drink more coffee or tea than usual",
    "38. I drink more alcohol than usual",
    "39. I smoke more than usual",
    "40. I rush through my meals",
    "41. I take work home",
    "42. I think about work when I should be resting",
    "43. I find it hard to relax",
    "44. I feel guilty when I rest",
    "45. I feel that I must do everything perfectly",
    "46. I feel pressed for time",
    "47. I feel restless",
    "48. I have skin problems such as rashes or itching",
    "49. I feel that my life lacks meaning",
    "50. I feel tense when I wake up",
};

// Every question here is worded so that "yes" describes a complaint, which is why one yes/no scale
// fits them all without a reversed variant.
constexpr std::string_view kStressSelfTest[] = {
    "1. I feel dizzy when standing.",
    "2. I often have headaches.",
    "3. My shoulders and neck are stiff.",
    "4. I have trouble falling asleep.",
    "5. I wake up tired in the morning.",
    "6. I have lost my appetite.",
    "7. My stomach is often upset.",
    "8. My heart sometimes races for no reason.",
    "9. I get tired easily.",
    "10. I find it hard to concentrate.",
    "11. I forget things more often than before.",
    "12. I get irritated over small things.",
    "13. I feel anxious without knowing why.",
    "14. I do not want to meet people.",
    "15. I have lost interest in things I used to enjoy.",
    "16. I find it hard to relax.",
    "17. I feel that I have too much to do.",
    "18. I catch colds easily.",
    "19. I often feel short of breath.",
    "20. I feel that nobody understands me.",
};

// All twenty statements describe complaints, so they share kScaleA unreversed. Answering each with
// the second choice gives 20 × 2 = 40.
constexpr std::string_view kAnxiety[] = {
    "1. I think it is easier to be nervous and anxious than usual",
    "2. I feel afraid for no reason at all",
    "3. I get upset easily or feel panicky",
    "4. I feel like I am falling apart",
    "5. I feel that something bad is going to happen",
    "6. My arms and legs shake and tremble",
    "7. I am bothered by headaches, neck and back pain",
    "8. I feel weak and get tired easily",
    "9. I find it hard to sit still",
    "10. I can feel my heart beating fast",
    "11. I am bothered by dizzy spells",
    "12. I feel as if I might faint",
    "13. I find it hard to breathe",
    "14. I get numbness and tingling in my fingers and toes",
    "15. I am bothered by stomach aches or indigestion",
    "16. I have to empty my bladder often",
    "17. My hands are often sweaty",
    "18. My face gets hot and flushed",
    "19. I find it hard to fall asleep",
    "20. I have nightmares",
};

// The fourteenth question is scored with the reversed scale.
constexpr std::size_t kSocialReversedIndex = 13;
// The index counts from 0 while the texts count from 1, so index 13 is the question that begins
// with "14.". Inserting or moving a question before it means moving the index too. Picking the
// last choice throughout gives 14 × 5 + 1 = 71, and the highest possible sum, 75, needs the first
// choice at question 14.
constexpr std::string_view kSocialFear[] = {
    "1. Even at informal gatherings, I often feel nervous",
    "2. I feel uncomfortable in a group of people I do not know",
    "3. I am nervous when I have to talk to a stranger",
    "4. I worry about being watched when I eat or drink in public",
    "5. I avoid speaking up in meetings or classes",
    "6. I blush or sweat when people look at me",
    "7. I am afraid of saying something foolish in front of others",
    "8. I find it hard to start a conversation",
    "9. I avoid parties and social events",
    "10. I worry about what others think of me",
    "11. I feel tense when I meet someone for the first time",
    "12. I find it hard to call someone I do not know",
    "13. I am afraid of being the centre of attention",
    "14. I feel nervous when talking to authoritative people",
    "15. I feel relieved when a social event is over",
};

// Each question with its own answers: the older adults' test ("yes" then "no"), insomnia and
// heart age.
struct OwnQuestion {
  // A view of a string literal, which lives as long as the program, so copies of it stay valid.
  std::string_view text;
  // A view of one of the answer arrays, not a copy. Those arrays must stay at namespace scope,
  // because questions handed to callers keep pointing at them.
  Answers answers;
};

// For questions where "yes" names a complaint, such as feeling that life is empty.
constexpr Answer kYesScores[] = {{"yes", 1}, {"no", 0}};
// For questions where "yes" names something good, such as being satisfied with life; there "no"
// earns the point. The answer order stays "yes" then "no", so the reversal shows only in the
// points.
constexpr Answer kNoScores[] = {{"yes", 0}, {"no", 1}};
// Thirty questions at one point each, so sums run from 0 to 30. Ten use kNoScores and twenty use
// kYesScores: answering "yes" throughout gives 20 and "no" throughout gives 10. A new question
// needs the list that matches its wording, or its answer counts the wrong way round.
constexpr OwnQuestion kElderly[] = {
    {"1. Are you basically satisfied with life?", kNoScores},
    {"2. Have you given up many activities and interests?", kYesScores},
    {"3. Do you think life is empty?", kYesScores},
    {"4. Do you often feel tired?", kYesScores},
    {"5. Do you think there is hope in the future?", kNoScores},
    {"6. Do you worry about some thoughts in your mind?", kYesScores},
    {"7. Are you full of energy most of your time?", kNoScores},
    {"8. Are you afraid that there will be unfortunate things to fall on your head?", kYesScores},
    {"9. Do you feel happy most of the time?", kNoScores},
    {"10. Do you often feel isolated?", kYesScores},
    {"11. Do you often sit up restless and upset?", kYesScores},
    {"12. Do you want to stay at home and do not want to do something new?", kYesScores},
    {"13. Do you often worry about the future?", kYesScores},
    {"14. Do you think memory is worse than before?", kYesScores},
    {"15. Do you think it's very comfortable now?", kNoScores},
    {"16. Do you often feel heavy and depressed?", kYesScores},
    {"17. Do you think it is meaningless to live like it now?", kYesScores},
    {"18. Do you always worry about past things?", kYesScores},
    {"19. Do you think life is exciting?", kNoScores},
    {"20. Is it difficult to start a new job?", kYesScores},
    {"21. Do you think life is full of vitality?", kNoScores},
    {"22. Do you think your situation has no hope?", kYesScores},
    {"23. Do you think most people are much stronger than you?", kYesScores},
    {"24. Do you often be sad for some small things?", kYesScores},
    {"25. Do you often feel like crying?", kYesScores},
    {"26. Are you difficult for you to concentrate?", kYesScores},
    {"27. Do you get up in the morning?", kNoScores},
    {"28. Do you want to avoid the party?", kYesScores},
    {"29. Is it easy for you to make a decision?", kNoScores},
    {"30. Is your mind as clear as usual?", kNoScores},
};

// In each insomnia list the points rise from 0 to 3 with the severity, so the lists differ in
// wording but weigh the same.
constexpr Answer kInsomnia1[] = {{"No problem (less than 10 minutes)", 0},
                                 {"Mild (10-30 minutes)", 1},
                                 {"Obviously (30-60 minutes)", 2},
                                 {"Significantly or basically not sleep (greater than 1 hour)", 3}};
constexpr Answer kInsomnia2[] = {{"Less than once", 0},
                                 {"Less than 2", 1},
                                 {"Less than 4 times", 2},
                                 {"Significant or basically not sleep (4 times) (4 times)", 3}};
constexpr Answer kInsomnia3[] = {
    {"Not appear", 0}, {"slight", 1}, {"obvious", 2}, {"Obvious or basically not sleeping", 3}};
// Used by both the sleep time and the sleep quality question, so a change of wording or points
// affects the two together.
constexpr Answer kInsomniaQuality[] = {{"no problem", 0},
                                       {"Mild", 1},
                                       {"Obvious shortcomings", 2},
                                       {"Obvious or basically not sleeping", 3}};
// Shared by the two questions about daytime emotions and daytime function.
constexpr Answer kInsomniaImpact[] = {
    {"no effect", 0}, {"Slight influence", 1}, {"Obvious impact", 2}, {"Significant impact", 3}};
constexpr Answer kInsomnia8[] = {{"Unpleasant", 0}, {"slight", 1}, {"obvious", 2}, {"strong", 3}};
// Eight questions at 0 to 3 points give sums from 0 to 24. Choosing the second answer throughout
// gives 8.
constexpr OwnQuestion kInsomnia[] = {
    {"1. Delay in falling asleep (time after turning off the lights to falling asleep)",
     kInsomnia1},
    {"2. Number of sleep interruptions at night (the number of wakes every night)", kInsomnia2},
    {"3. Wake up early", kInsomnia3},
    {"4. Sleep time", kInsomniaQuality},
    {"5. Evaluation of overall sleep quality (regardless of sleep time)", kInsomniaQuality},
    {"6. Impact on daytime emotions", kInsomniaImpact},
    {"7. Impact on daytime function (physical and psychological)", kInsomniaImpact},
    {"8. Difficulty during the day", kInsomnia8},
};

// Both answers are ordinary choices here, but they still carry different points, 3 and 0.
constexpr Answer kGender[] = {{"Male", 3}, {"Female", 0}};
// The number in the name is what "Yes" adds; "No" adds nothing. The capitalised words are
// different strings from the lower-case "yes" and "no" of the other tests, and so different
// localisation keys.
constexpr Answer kYes1[] = {{"Yes", 1}, {"No", 0}};
constexpr Answer kYes2[] = {{"Yes", 2}, {"No", 0}};
constexpr Answer kYes3[] = {{"Yes", 3}, {"No", 0}};
constexpr Answer kYes4[] = {{"Yes", 4}, {"No", 0}};
constexpr Answer kYes5[] = {{"Yes", 5}, {"No", 0}};
// The one list with negative points: a "Yes" lowers the sum. Code that adds up this test must
// therefore accept a sum below zero.
constexpr Answer kYesMinus3[] = {{"Yes", -3}, {"No", 0}};
// Weights differ per question, so the sum is not a count of answers. It reaches 30 with "Male",
// "Yes" to the next eight and "No" to the last question, and falls to -3 with "Female", "No" to
// those eight and "Yes" to the last. Unlike in the other tests, the texts carry no number.
constexpr OwnQuestion kHeartAge[] = {
    {"What is your gender?", kGender},
    {"Do you have high blood pressure?", kYes5},
    {"Do you smoke?", kYes4},
    {"Do you have a family history of heart disease?", kYes1},
    {"Do you like to eat meat?", kYes3},
    {"Do you like to eat heavy food?", kYes2},
    {"Do you like to stay up late?", kYes4},
    {"Are you used to sitting for a long time?", kYes4},
    {"Are you obese?", kYes4},
    {"Exercise for more than 30 minutes a day?", kYesMinus3},
};

// Gives every question the same view of one answer list. Both arguments must refer to data that
// outlives the result, which holds for the constant tables passed here.
std::vector<Tavrillon_TestQuestion> onOneScale(std::span<const std::string_view> texts,
                                               Answers scale) {
  std::vector<Tavrillon_TestQuestion> list;
  // The final size is known, so the list is allocated once instead of growing in steps.
  list.reserve(texts.size());
  for (auto text : texts) list.push_back({text, scale});
  return list;
}

// Counterpart of onOneScale for tables where each row brings its own answers; row order becomes
// the order of asking. The rows are copied as two views each, so the table itself is not touched.
std::vector<Tavrillon_TestQuestion> eachOwn(std::span<const OwnQuestion> table) {
  std::vector<Tavrillon_TestQuestion> list;
  list.reserve(table.size());
  for (const auto& q : table) list.push_back({q.text, q.answers});
  return list;
}

}  // namespace

std::optional<Tavrillon_TestType> testTypeFromNumber(int number) {
  // Both ends are checked while the number is still signed, since -1 cast to size_t would become a
  // huge index. 7 gives heart_age, while -1 and 8 give none.
  if (number < 0 || number >= static_cast<int>(kAllTestTypes.size())) return std::nullopt;
  // Relies on kAllTestTypes listing the cases in the order of their numbers, without gaps. A new
  // case put elsewhere in that array would make number() and this function disagree.
  return kAllTestTypes[static_cast<std::size_t>(number)];
}

// Builds a new list on each call, so a caller may change its own without affecting others. A new
// test needs a case here and in testTitle(); without one it falls through to an empty list.
std::vector<Tavrillon_TestQuestion> questions(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
      return onOneScale(kDepression, kScaleD);
    case Tavrillon_TestType::Elderly_people:
      return eachOwn(kElderly);
    case Tavrillon_TestType::Insomnia_diagnosis:
      return eachOwn(kInsomnia);
    case Tavrillon_TestType::PST_Psychological_pressure:
      return onOneScale(kStressAssessment, kScaleP);
    case Tavrillon_TestType::Psychological_pressure:
      return onOneScale(kStressSelfTest, kScaleYesNo);
    case Tavrillon_TestType::Anxiety:
      return onOneScale(kAnxiety, kScaleA);
    case Tavrillon_TestType::Social_fear: {
      auto list = onOneScale(kSocialFear, kScaleS);
      // Replaces the answers in this fresh list only; kScaleS stays as it is for the other
      // fourteen questions. The index is not checked by operator[], so kSocialFear must keep at
      // least fourteen entries.
      list[kSocialReversedIndex].answers = kScaleSReversed;
      return list;
    }
    case Tavrillon_TestType::heart_age:
      return eachOwn(kHeartAge);
  }
  // Reached by a value outside the enum's cases, for example one made by a plain cast.
  return {};
}

// The returned views point at literals and stay valid for good. The same string serves as
// localisation key and as the name in events, so rewording a title changes both.
std::string_view testTitle(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
      return "Depression Self-Assessment";
    case Tavrillon_TestType::Elderly_people:
      return "Depression Self-Test for Older Adults";
    case Tavrillon_TestType::Insomnia_diagnosis:
      return "Insomnia diagnosis";
    case Tavrillon_TestType::PST_Psychological_pressure:
      return "Stress Assessment";
    case Tavrillon_TestType::Psychological_pressure:
      return "Stress Self-Test";
    case Tavrillon_TestType::Anxiety:
      return "Self-Rating Anxiety Scale (SAS)";
    case Tavrillon_TestType::Social_fear:
      return "Social Anxiety Self-Test";
    case Tavrillon_TestType::heart_age:
      // An empty title is a regular result, so callers must cope with it; the result screen skips
      // localisation for it.
      return "";
  }
  return "";
}
