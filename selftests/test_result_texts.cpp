/*
 * Holds the texts of the test results and chooses among them by test type and score. One switch
 * ties each type to its score bands, its advice heading and its list of advice, and the public
 * functions all read from there. testResultText walks the bands in order and returns the first
 * whose bound lies above the score, while pickTestAdvice draws one entry with the caller's random
 * source. The results are views into constant tables, so they stay valid for the whole run and
 * nobody has to free them. A type without content gives empty results.
 */
#include "selftests/test_result_texts.h"

namespace {

// One row of a score table. A table is read from the top and the first match wins, so its bounds
// have to rise from row to row.
struct Band {
  // Exclusive upper end: a score equal to the bound belongs to the next row. The lower end is the
  // bound of the row before, and the first row also takes everything below it.
  double bound;
  std::string_view text;
};

// Shared by the depression and the elderly tables, so a change of wording shows in both.
constexpr std::string_view kGoodMood =
    "Your current mental state is good, please continue to maintain an optimistic mentality to "
    "face life";
// Also used by both of those tables, each time as the second row.
constexpr std::string_view kDepressedTendency =
    "You have a tendency to depressed, you can try some psychological relief skills, such as deep "
    "breathing, meditation and relaxation training. If you still have discomfort, please seek "
    "medical treatment in time.";

// These bounds are compared with the sum divided by 80, not with the sum itself. A sum of 39 gives
// 0.4875 and the first text, 40 gives exactly 0.5 and the second, 48 gives 0.6 and the third, and
// 56 gives 0.7 and the last.
constexpr Band kDepressionBands[] = {
    {0.5, kGoodMood},
    {0.6, kDepressedTendency},
    {0.7,
     "According to your answer, you have a moderate depression; moderate depression is a state of "
     "low emotion, loss of interest and enjoyment. I suggest you seek help from a psychologist as "
     "soon as possible"},
    {100,
     "According to your answers, you have a tendency to severely depression; severe depression is "
     "a more severe and more severe emotional low. It is recommended that you seek the help of a "
     "psychologist as soon as possible."},
};
// Compared with the plain sum: 10 still gets the first text, 11 the second and 21 the third. From
// 31 on no row matches and the result is empty.
constexpr Band kElderlyBands[] = {
    {11, kGoodMood},
    {21, kDepressedTendency},
    {31,
     "According to your answers, you have severe depression, severe depression, and may cause "
     "suicide thoughts or suicide behavior. It is recommended that you seek the help of a "
     "psychologist as soon as possible."},
};
// A sum of 3 gets the first text, 4 to 6 the second and 7 to 99 the third.
constexpr Band kInsomniaBands[] = {
    {4, "Your current sleep quality is good, maintaining good sleep can keep you your body energy"},
    {7,
     "Your current sleep quality is poor. If the problem of insomnia continues or worsen, please "
     "help the doctor in time."},
    {100,
     "Your sleep quality is very poor, and insomnia causes sleeping disorders with tiredness, "
     "inconsistent attention, or emotional fluctuations during the day. Please seek doctor help "
     "in time"},
};
// The first text covers sums up to 47, and the following ones start at 48, 60, 71, 82 and 93. The
// last bound lies far above the others, so the last text takes everything from 93 to 999.
constexpr Band kStressAssessmentBands[] = {
    {48,
     "You have no pressure in your life, or you do not analyze yourself correctly. You'd better "
     "take the initiative to seek more excitement in work, social, entertainment and other "
     "activities."},
    {60,
     "This score means that the current pressure is within the range you can bear, you are a very "
     "relaxed person. Maybe you have not explained them as a threat to all kinds of pressure "
     "device, so you can easily get along with people, you can do nothing without fear, nor do "
     "you lose self -confidence."},
    {71,
     "This score pointed out that the excitement and pressure in your life may be quite moderate. "
     "Occasionally, there will be too much pressure for a while, but you may be able to enjoy the "
     "pressure and return to a calm state quickly, so it will not threaten your health. Doing "
     "some relaxation exercises is still beneficial."},
    {82,
     "The degree of pressure displayed in this score may begin to be unfavorable to health. You "
     "can carefully reflect on how you respond to the pressure device, and learn to control your "
     "muscle tension when the stressor appears to eliminate the physiological activation "
     "response."},
    {93,
     "This score means that you are experiencing too much pressure, which is damaging your health "
     "and making your interpersonal relationship problems. Your behavior will hurt yourself and "
     "may also affect others. Therefore, for you, it is very important to learn how to reduce "
     "your stress."},
    {1000,
     "This score table is indeed hurting your own health with extreme pressure. You need a "
     "professional psychotherapist to give some advice that he can help you reduce your "
     "perception of stress and help you improve the quality of your life."},
};
// Steps of five after the first row: up to 5, 6 to 10, 11 to 15 and 16 to 20.
constexpr Band kStressSelfTestBands[] = {
    {6,
     "Your current pressure is small, and your good mentality is conducive to physical and mental "
     "health"},
    {11,
     "Your current pressure is within the tolerance, but you still need to pay attention to the "
     "source of stress. When you feel that your body is not in time due to excessive pressure, "
     "please take effective measures to adjust in time"},
    {16,
     "You are currently under great pressure and have caused discomfort to your body. Please take "
     "precautions and adjust in time"},
    {21,
     "Your pressure is too great, it is already in a state of severe tension, causing serious "
     "harm to the body, threatening health, it is recommended to seek medical treatment in time"},
};
// A sum of 49 gets the first text and 50 the second; the last row covers 70 to 99.
constexpr Band kAnxietyBands[] = {
    {50, "You are in good condition and have no obvious symptoms of anxiety."},
    {60,
     "You are in a state of mild anxiety. Long -term persistent anxiety may lead to physical "
     "health problems, such as decreased immunity, digestive system disorders, etc."},
    {70,
     "You are in a moderate anxiety. Moderate anxiety may cause certain harm to your daily life "
     "and mental health, and increase the risk of psychological diseases such as depression."},
    {100,
     "You are currently in a state of severe anxiety, and severe anxiety may have serious harm to "
     "personal life and mental health. Please go to the hospital for medical treatment in time."},
};
// The rows cover sums up to 20, 21 to 30, 31 to 50 and 51 to 75.
constexpr Band kSocialBands[] = {
    {21,
     "You have no social anxiety symptoms at present, maintaining positive social networking, can "
     "bring you strength"},
    {31,
     "You currently have mild social anxiety symptoms. In social occasions, you may feel a little "
     "nervous and disturbed."},
    {51,
     "You currently have a moderate social anxiety state. Social occasions will bring you more "
     "obvious anxiety and discomfort. You will often avoid participating in social activities, or "
     "only associate with a few close people."},
    {76,
     "According to the result, you have severe social anxiety, and social occasions are extremely "
     "difficult and painful for you. This anxiety may seriously affect your quality of life and "
     "interpersonal relationships."},
};

// In this and the following lists the commas separate the entries. Neighbouring literals without a
// comma are joined by the compiler, so a lost comma would silently merge two pieces of advice into
// one. The length is taken from the array, so entries can be added or removed without changing any
// other code.
constexpr std::string_view kDepressionAdvice[] = {
    "Establish a support system: It is important to share your feelings and dilemma with friends "
    "and relatives. It is important to seek emotional support. Don't bear the burden brought by "
    "depression alone.",
    "Pay attention to self -care: Depression will consume your energy and emotions, so pay special "
    "attention to self -care. Keep a healthy diet, regular sleep, and moderate exercise.",
    "Pay attention to negative thinking mode: depression often leads to negative thinking mode, "
    "such as self -blame, pessimism, and self -doubt. Strive to recognize these negative thinking "
    "and try to find positive and realistic views.",
};
constexpr std::string_view kElderlyAdvice[] = {
    "Establish a support system: It is important to share your feelings and dilemma with friends "
    "and relatives. It is important to seek emotional support.",
    "Pay attention to self -care: Depression will consume your energy and emotions, so pay special "
    "attention to self -care. Maintain a healthy diet, regular sleep, and moderate exercise, which "
    "can improve mental health.",
    "Pay attention to negative thinking mode: depression often leads to negative thinking mode, "
    "such as self -blame, pessimism, and self -doubt. Strive to recognize these negative thinking "
    "and try to find positive and realistic views",
};
// The longest list, with five entries; the others have three or four. pickTestAdvice asks for the
// length each time, so the lists need not match.
constexpr std::string_view kInsomniaAdvice[] = {
    "Create a comfortable sleeping environment: ensure that the sleep environment is quiet, dark, "
    "cool and comfortable. You can use auxiliary tools such as eye masks, earplugs or air "
    "purifiers.",
    "Avoid stimulating substances: reduce drinking caffeine or irritating drinks, such as coffee, "
    "tea, cola, etc., especially in the evening.",
    "Establish a habit of relaxation before going to bed: You can perform some relaxing "
    "activities before going to bed, such as yoga, meditation, deep breathing, reading, etc., "
    "helping relax your body and mind.",
    "Code exercise: Moderate physical exercise can help improve sleep quality, but be careful not "
    "to perform intense exercise a few hours before going to bed.",
    "Control stress and anxiety: Learning to deal with stress and anxiety, you can try to relax "
    "skills, cognitive behavior therapy or seek psychological consultation.",
};
constexpr std::string_view kStressAssessmentAdvice[] = {
    "Planning and optimizing time management: Formulate reasonable time arrangement and task "
    "allocation, and arrange the time of work and rest reasonably to ensure that there is enough "
    "time to complete the task and relax, and avoid excessive pressure.",
    "Maintain a positive and optimistic attitude: Learn to see the positive and positive aspects "
    "of the problem, and actively think and find methods to solve problems.",
    "Looking for a relaxed and pleasant activity: find your own hobbies, exercise or relaxation "
    "activities to relieve stress and improve emotions.",
    "Before doing things, decompose: Decompire a large task into small, management parts, and "
    "gradually complete, which can reduce stress and improve the efficiency of work or learning.",
};
constexpr std::string_view kStressSelfTestAdvice[] = {
    "Establish a support system: maintain good communication and contact with friends and "
    "relatives, and share your feelings and troubles.",
    "Improve sleep quality: sufficient sleep is essential for physical and mental health. Ensure "
    "that there is sufficient rest time every night to develop good sleep habits.",
    "Maintain a good living habit: reasonably arrange the balance of work and entertainment, and "
    "give yourself some time to relax and enjoy.",
};
constexpr std::string_view kAnxietyAdvice[] = {
    "According to relevant research, when the body lacks certain nutrition, nutritional "
    "imbalances are prone to occur, resulting in anxiety for patients. Therefore, in daily life, "
    "you should pay attention to personal eating habits.",
    "Learning to accept uncertainty is an important way to cope with anxiety. No matter how fully "
    "prepared the future, things that are unpredictable and unprepared will still happen.",
    "Abdominal breathing is another way to relax the body under tension. Keep your shoulders "
    "sagging and relaxing naturally, try to inhale deeply into your stomach, and make your "
    "abdomen protruding when you inhale.",
    "When you have anxiety, self -confidence is a prerequisite for overcoming anxiety. Try to "
    "accept anxiety slowly.",
};
constexpr std::string_view kSocialAdvice[] = {
    "Gradually facing social occasions, you can start with some more comfortable social "
    "activities, and gradually challenge yourself to face more challenging social occasions.",
    "Planning and preparation: There is a clear social plan in advance to help you reduce "
    "uncertainty and anxiety.",
    "Learn some relaxation techniques, such as deep breathing, relaxation and meditation. These "
    "techniques can help you relieve tension during anxiety.",
};

// What the result screen has for each test.
struct ResultContent {
  // The spans only point at the tables above. Those have static storage, so a copy of this struct
  // stays valid after the function that made it returns.
  std::span<const Band> bands;
  std::string_view adviceTitle;
  std::span<const std::string_view> advices;
};

// The result card passes the heading to localized(), so changing the words here also changes what
// is looked up there.
constexpr std::string_view kDepressionHeading = "How to relieve depression?";
// Serves both pressure tests, although their bands and advice differ.
constexpr std::string_view kStressHeading = "What should I do when the pressure is too high?";

// The only place where a type meets its tables. A new test needs a case here with all three parts;
// without one its score text, heading and advice all come back empty.
ResultContent content(Tavrillon_TestType type) {
  switch (type) {
    case Tavrillon_TestType::Depression:
      return {kDepressionBands, kDepressionHeading, kDepressionAdvice};
    case Tavrillon_TestType::Elderly_people:
      return {kElderlyBands, kDepressionHeading, kElderlyAdvice};
    case Tavrillon_TestType::Insomnia_diagnosis:
      return {kInsomniaBands, "How to improve sleep quality?", kInsomniaAdvice};
    case Tavrillon_TestType::PST_Psychological_pressure:
      return {kStressAssessmentBands, kStressHeading, kStressAssessmentAdvice};
    case Tavrillon_TestType::Psychological_pressure:
      return {kStressSelfTestBands, kStressHeading, kStressSelfTestAdvice};
    case Tavrillon_TestType::Anxiety:
      return {kAnxietyBands, "How to relieve anxiety?", kAnxietyAdvice};
    case Tavrillon_TestType::Social_fear:
      return {kSocialBands, "How to ease social anxiety?", kSocialAdvice};
    case Tavrillon_TestType::heart_age:
      break;
  }
  // Value-initialised, so both spans have length zero and the heading is empty. Callers can loop
  // over the bands or test the advice for emptiness without a special case for the type.
  return {};
}

// The depression self-assessment's bounds are shares of its highest sum.
constexpr double kDepressionHighestSum = 80;

}  // namespace

// The sum is the raw total of the answers. It is not checked against a range: a negative one gets
// the first text, as each table starts with a positive bound.
std::string_view testResultText(Tavrillon_TestType type, int sum) {
  // Both branches give a double, so one comparison serves shares and plain sums. The cast comes
  // before the division and keeps the fraction.
  const double value = type == Tavrillon_TestType::Depression
                           ? static_cast<double>(sum) / kDepressionHighestSum
                           : static_cast<double>(sum);
  // The reference to the bands member keeps the temporary struct alive for the whole loop. The
  // comparison is strict, which is what makes the bounds exclusive.
  for (const auto& band : content(type).bands)
    if (band.bound > value) return band.text;
  // Reached when the type has no bands or the value is at or above the last bound, such as an
  // anxiety sum of 100. Callers have to be ready for an empty text.
  return {};
}

std::string_view testAdviceTitle(Tavrillon_TestType type) {
  return content(type).adviceTitle;
}

// The span borrows the constant table; it may be kept, but its entries cannot be changed through
// it.
std::span<const std::string_view> testAdvices(Tavrillon_TestType type) {
  return content(type).advices;
}

// The caller supplies the random source, so it also decides whether the choice can be repeated.
// Nothing is remembered between calls, and the same advice may come up twice in a row.
std::string_view pickTestAdvice(Tavrillon_TestType type, records::RandomSource& random) {
  // For a type without advice the return below comes before the draw, so the random source is left
  // as it was.
  const auto advices = testAdvices(type);
  // An empty list must not be indexed, although the source answers 0 for it.
  if (advices.empty()) return {};
  const int index = random.uniformBelow(static_cast<int>(advices.size()));
  // Guards the indexing against a source that answers outside the range: with three entries, 0 to
  // 2 pass, while -1 or 3 gives the first entry. The negative test has to come first, because the
  // cast would turn -1 into a huge number.
  if (index < 0 || static_cast<std::size_t>(index) >= advices.size()) return advices.front();
  return advices[static_cast<std::size_t>(index)];
}
