/*
 * Turns a health state and a level number into what is shown for it: an icon, a colour, a title
 * and one piece of advice drawn at random. The wording sits in constant tables, four to a state,
 * and kTables gathers them into one row per state. Both makeLevelInfo and the accessors at the end
 * reach a row through tablesOf, which takes the state's numeric value as the row number. Within a
 * state the four tables run in parallel, so one level number must pick matching entries in each of
 * them.
 */
#include "records/level_info.h"

namespace records {

namespace {

// clang-format off
// Resting
constexpr std::array kRestingIcons = {std::string_view{"\u2755"}, std::string_view{"\U0001F4A1"}, std::string_view{"\u26A1\uFE0F"}};
// The position is the level, and it has to agree with heartLevel in the heart model: for a resting
// record 59 bpm gives 0 (Slow), 60 and 100 give 1 (Normal), and 101 gives 2 (Fast). The elements
// are spelled as std::string_view because the array type is deduced from them; bare literals would
// deduce const char*, and such an array does not convert to the span that StateTables holds.
constexpr std::array kRestingTitles = {std::string_view{"Slow"}, std::string_view{"Normal"}, std::string_view{"Fast"}};
// One colour for each title above, in the same order. The second entry, {0, 180, 42}, is also the
// level 1 colour of the other six states.
constexpr std::array kRestingColors = {LevelColor{62, 116, 254}, LevelColor{0, 180, 42}, LevelColor{255, 84, 95}};
// The outer position is the level and the inner one is just an alternative: the three texts of a
// list say different things about the same level, and makeLevelInfo shows one of them. Reordering
// texts inside a list is harmless to the meaning, while moving a whole list would attach its
// advice to another title.
constexpr std::array kRestingAdvice = {
    AdviceList{
        "If you often experience dizziness, fatigue, inattention, etc., and your resting heart rate is low, it is recommended that you reduce high-intensity exercise and undergo professional examinations as soon as possible to assess whether there are any abnormalities in heart function.",
        "A low heart rate is sometimes related to physical condition or exercise habits, but if you often experience symptoms such as fatigue and cold limbs, it is recommended to increase aerobic activity and nutritional intake, and regularly monitor the trend of heart rate changes.",
        "A low heart rate may affect the efficiency of blood oxygen supply. It is recommended to maintain a balanced diet and regular work and rest schedule. If there are long-term abnormalities, a physical examination is required to confirm whether there are potential physiological problems.",
    },
    AdviceList{
        "A normal heart rate indicates that the body's metabolism and heart pumping ability are in good condition. It is recommended to continue to maintain a stable schedule and regular aerobic exercise, such as walking, cycling, etc.",
        "Your heart rate is stable, which is one of the signs of good health. It is recommended that you continue to maintain a low-pressure environment, avoid overwork, and pay attention to other indicators such as blood pressure and sleep.",
        "A normal heart rate helps improve brain oxygen supply and body recovery ability. It is recommended to check your heart rate regularly to ensure that stress, exercise and eating habits are at a reasonable level.",
    },
    AdviceList{
        "A high resting heart rate may indicate that the body is in a state of tension or stress. It is recommended to reduce the intake of stimulants such as coffee and strong tea, and to do more deep breathing and light exercise to adjust.",
        "If you maintain a high heart rate for a long time, it may increase the burden on your heart. It is recommended to increase the time for meditation or yoga training to reduce mental stress and avoid long-term emotional tension.",
        "A high heart rate may be related to factors such as lack of sleep and anxiety. It is recommended to improve sleep quality, adjust daily rhythm, and reduce the time spent using electronic products.",
    },
};
// Exercise
constexpr std::array kExerciseIcons = {std::string_view{"\u2755"}, std::string_view{"\U0001F4A1"}, std::string_view{"\u26A1\uFE0F"}};
// For an exercise record heartLevel moves the limits up: 119 bpm is level 0 (Warm up), 120 to 150
// is level 1 (Aerobic), and 151 is level 2 (Anaerobic). The same 110 bpm is therefore Fast at rest
// but Warm up here, which is why the state has to travel with the level number.
constexpr std::array kExerciseTitles = {std::string_view{"Warm up"}, std::string_view{"Aerobic"}, std::string_view{"Anaerobic"}};
// The same three colours as at rest, kept as a table of its own so that either state can be
// changed without touching the other.
constexpr std::array kExerciseColors = {LevelColor{62, 116, 254}, LevelColor{0, 180, 42}, LevelColor{255, 84, 95}};
// The lists follow the training zones of the titles, so the first talks about warming up, the
// second about aerobic work and the third about anaerobic work.
constexpr std::array kExerciseAdvice = {
    AdviceList{
        "The heart rate range during warm-up helps to increase muscle temperature and flexibility. It is recommended to walk slowly and stretch for 5 to 10 minutes before exercise to reduce the chance of injury and activate the body.",
        "Entering the warm-up zone before exercise can effectively awaken the cardiopulmonary function and prepare the body for a more intense training phase. It is an important step that cannot be ignored before all exercise.",
        "Performing low-intensity activities such as marching in place and gymnastics while warming up can help promote blood circulation and improve joint mobility. It is recommended to warm up thoroughly before each training.",
    },
    AdviceList{
        "The aerobic heart rate range is the most efficient stage for fat burning. It is recommended to exercise in this range for more than 30 minutes, such as jogging and swimming, which helps improve cardiopulmonary function.",
        "Maintaining an aerobic heart rate range can help control weight and improve metabolism. It is recommended to exercise 3 to 5 times a week, and pay attention to replenishing water and electrolytes to improve endurance.",
        "Moderate aerobic training can enhance blood vessel elasticity and reduce the risk of chronic diseases. Long-term persistence can effectively improve the body's basal metabolic level and is also beneficial for controlling blood sugar.",
    },
    AdviceList{
        "When the heart rate enters the anaerobic zone, the body mainly relies on glycogen for energy, which is suitable for short-term high-intensity training. It is recommended to cooperate with sufficient recovery period to avoid excessive fatigue.",
        "A high heart rate helps improve explosive power and muscle endurance, but it also easily accumulates fatigue. It is recommended to control the time to 10 to 15 minutes, and pay attention to stretching and relaxation after training.",
        "Anaerobic heart rate training can improve neuromuscular response and metabolic capacity, but it is not recommended to be performed every day. It is recommended to combine it with aerobic training to improve overall physical fitness.",
    },
};
// Stress
constexpr std::array kStressIcons = {std::string_view{"\u26A1\uFE0F"}, std::string_view{"\U0001F4A1"}, std::string_view{"\u2755"}};
// This table starts at High because a lower stress value means more stress. The heart model gives
// level 0 up to 20, level 1 up to 50 and level 2 above that, so a stress value of 15 reads High,
// 35.5 reads Medium and 50.5 reads Low. Sorting the titles from Low to High would turn the result
// round.
constexpr std::array kStressTitles = {std::string_view{"High"}, std::string_view{"Medium"}, std::string_view{"Low"}};
// The order is the reverse of the resting colours, in step with the titles: {255, 84, 95} belongs
// to High at level 0 and {62, 116, 254} to Low at level 2.
constexpr std::array kStressColors = {LevelColor{255, 84, 95}, LevelColor{0, 180, 42}, LevelColor{62, 116, 254}};
// These lists also run from high stress to low, so the first holds the relaxation advice and the
// last the advice for too little challenge.
constexpr std::array kStressAdvice = {
    AdviceList{
        "When stress is high, it may cause sleep disorders and mood swings. It is recommended to try relaxation methods such as deep breathing, meditation, and yoga to relieve the body and mind.",
        "It is recommended to reduce excessive dependence on mobile phones and computers and create a quiet environment to help relieve anxiety and improve sleep.",
        "Excessive stress can affect immune function. It is recommended to release emotions and stress in a timely manner through exercise, interest development or communication with relatives and friends.",
    },
    AdviceList{
        "When stress is within a normal range, both the body and mind are in a state of balance. It is recommended to continue to maintain a good work and rest schedule and exercise regularly to maintain health.",
        "Maintaining appropriate social activities and hobbies can help relieve daily stress and promote mental and emotional stability.",
        "Good time management and reasonable rest arrangements can effectively prevent stress accumulation and improve quality of life and work efficiency.",
    },
    AdviceList{
        "Low stress levels may indicate a lack of motivation or purpose in life. It is recommended to set small, phased goals to gradually increase self-motivation and sense of accomplishment.",
        "Appropriate stress can promote personal growth and concentration. It is recommended to adjust the difficulty of tasks in a timely manner and maintain a positive attitude towards life.",
        "When you feel under-stressed, try taking part in new challenges and activities to unleash your inner potential and enrich your life experience.",
    },
};
// HRV
constexpr std::array kHRVIcons = {std::string_view{"\u2755"}, std::string_view{"\U0001F4A1"}, std::string_view{"\u26A1\uFE0F"}};
// HRV shares the limits 20 and 50 with stress but reads the other way: a value of 15 is level 0 in
// both, titled Low here and High there. 50 is still Medium and 51 is High. A stored value of 0
// also lands on level 0, so the heart model's HRV info reads Low for a record whose field was not
// filled.
constexpr std::array kHRVTitles = {std::string_view{"Low"}, std::string_view{"Medium"}, std::string_view{"High"}};
// Levels 1 and 2 share one colour, so a colour does not identify an HRV level; use the index or
// the title to tell Medium from High.
constexpr std::array kHRVColors = {LevelColor{255, 84, 95}, LevelColor{0, 180, 42}, LevelColor{0, 180, 42}};
// The lists rise with the value, unlike the stress ones: fatigue and rest come first, good
// recovery last.
constexpr std::array kHRVAdvice = {
    AdviceList{
        "Low HRV may indicate that the body is in a state of fatigue or stress. It is recommended to increase rest time, improve sleep quality, and avoid excessive exercise.",
        "Long-term low HRV may lead to decreased immunity and mental health problems. It is recommended to pay attention to mental and physical health and seek professional support as appropriate.",
        "Improving low HRV can help the body recover through regular exercise, psychological adjustment and a balanced diet.",
    },
    AdviceList{
        "A moderate HRV indicates that the body is in a general recovery state. It is recommended to avoid overtraining and maintain a balance between exercise and rest.",
        "Paying attention to HRV changes in a timely manner and adopting healthy lifestyle habits can help prevent overwork and psychological stress.",
        "HRV can be improved by adjusting your sleep schedule, increasing deep sleep, and performing relaxation exercises, such as deep breathing and progressive muscle relaxation.",
    },
    AdviceList{
        "A high HRV usually means good autonomic nervous function and stronger body recovery ability. It is recommended to maintain a regular schedule and a balanced diet.",
        "The body has strong adaptability when HRV is high, so it is recommended to increase exercise intensity appropriately and challenge higher health goals.",
        "Maintaining a high HRV helps reduce stress and improve sleep quality. It is recommended to do more aerobic exercise and meditation training.",
    },
};
// Pressure
constexpr std::array kPressureIcons = {std::string_view{"\U0001F397\uFE0F"}, std::string_view{"\U0001F4A1"}, std::string_view{"\U0001F9EC"}, std::string_view{"\U0001F9EA"}, std::string_view{"\U0001F48A"}, std::string_view{"\U0001F321\uFE0F"}};
// Six levels, the longest scale here, so valid numbers run from 0 to 5. makeLevelInfo treats a 6
// as level 0, which would show Hypotension; code that works out a pressure level has to stay
// within this list.
constexpr std::array kPressureTitles = {std::string_view{"Hypotension"}, std::string_view{"Normal"}, std::string_view{"Elevated"}, std::string_view{"Hypertension Stage 1"}, std::string_view{"Hypertension Stage 2"}, std::string_view{"Hypertensive"}};
// Six different colours, one for each title. {255, 125, 0} stands at level 3 here but at level 2
// for sugar and BMI, so a colour says nothing about the level unless the state is known.
constexpr std::array kPressureColors = {LevelColor{62, 116, 254}, LevelColor{0, 180, 42}, LevelColor{254, 62, 216}, LevelColor{255, 125, 0}, LevelColor{200, 62, 254}, LevelColor{255, 84, 95}};
// Six lists to match the six titles. The last one tells the reader to stop and go to the hospital,
// so a list added or dropped in the middle would put that urgent text on the wrong level, or leave
// a level with no list to read.
constexpr std::array kPressureAdvice = {
    AdviceList{
        "Low blood pressure may cause dizziness, fatigue, black spots and other problems. It is recommended to maintain a regular diet, drink plenty of water, and move slowly when getting up or changing positions.",
        "People with low blood pressure can increase their intake of salt-containing foods appropriately, but should avoid overeating. Maintaining a light diet and a good work and rest schedule will help improve the state of the circulatory system.",
        "It is recommended to check blood pressure regularly and record daily fluctuations. If it remains low and accompanied by physical discomfort, the health of the heart and endocrine system should be further evaluated.",
    },
    AdviceList{
        "Normal blood pressure indicates that the heart and blood vessel regulatory abilities are in good condition. It is recommended to maintain moderate exercise, a low-salt diet, and stay away from bad habits such as high stress and staying up late.",
        "In daily life, we should adhere to a low-fat, low-salt, high-fiber diet, which will help maintain blood pressure within a normal range for a long time and reduce the risk of chronic diseases.",
        "Regular exercise such as brisk walking, cycling, and Tai Chi can effectively maintain normal blood pressure levels. It is recommended to exercise for more than 150 minutes per week and monitor blood pressure trends regularly.",
    },
    AdviceList{
        "If your blood pressure is slightly elevated, it may be related to excessive stress, a salty diet, or lack of exercise. It is recommended that you first adjust your lifestyle habits and avoid sitting or standing for long periods of time.",
        "It is recommended to reduce the intake of pickled and processed foods, increase the intake of potassium-rich foods such as bananas, spinach, etc. At the same time, control weight and insist on exercise to help stabilize blood pressure.",
        "A slight increase in blood pressure is often difficult to detect. It is recommended to measure blood pressure at fixed times in the early morning or after meals to understand the individual's changing rhythm and to detect problems in a timely manner.",
    },
    AdviceList{
        "If persistent high blood pressure occurs, you should immediately adjust your work and rest schedule, reduce high-intensity work or staying up late, and increase aerobic exercise to improve cardiovascular health.",
        "Interventions should be strengthened in stress management, such as reducing mobile phone use, improving sleep, and arranging reasonable rest time. These behaviors can help lower blood pressure.",
        "Please note that long-term high blood pressure may increase the risk of cardiovascular and cerebrovascular diseases. It is recommended to manage weight, diet, mood and sleep at the same time to build a healthy lifestyle.",
    },
    AdviceList{
        "Those with significantly elevated blood pressure should actively develop a daily record-keeping habit, measure blood pressure in the morning, and observe blood pressure trends in conjunction with diet and exercise to assist in self-management.",
        "It is recommended to reduce the number of times you eat out, make your own light meals, and maintain 6 to 8 hours of sleep a day, which will help regulate the burden on the body's endocrine and circulatory systems.",
        "If hypertension is ignored for a long time, it may cause serious heart and brain diseases. It is recommended to increase nutritional balance, reduce dietary irritants, and actively repair blood vessel function.",
    },
    AdviceList{
        "In an emergency, if you experience symptoms such as severe headache, vomiting, confusion, etc., please stop activities immediately and go to the hospital to avoid delaying rescue.",
        "When your blood pressure is severely high, do not adjust your exercise on your own. You should stay quiet and rest, monitor indicator fluctuations in a timely manner, and avoid increasing the pressure on your heart or blood vessels.",
        "This type of blood pressure crisis is sudden and dangerous. In daily life, you should avoid drastic emotional fluctuations, maintain emotional stability, and prevent recurrence or complications.",
    },
};
// Sugar
constexpr std::array kSugarIcons = {std::string_view{"\u2755"}, std::string_view{"\U0001F4A1"}, std::string_view{"\U0001F489\uFE0F"}, std::string_view{"\u203C\uFE0F\uFE0F\uFE0F"}};
// Four levels, 0 to 3. The number 3 is valid here and for pressure and BMI, but out of range for
// the three-level states, where makeLevelInfo turns it into 0.
constexpr std::array kSugarTitles = {std::string_view{"Hypoglycemia"}, std::string_view{"Normal"}, std::string_view{"Pre-diabets"}, std::string_view{"Diabetes"}};
// Level 0 is the low end of the scale and not the best result; the normal colour is at level 1, as
// with pressure and BMI.
constexpr std::array kSugarColors = {LevelColor{62, 116, 254}, LevelColor{0, 180, 42}, LevelColor{255, 125, 0}, LevelColor{255, 84, 95}};
// The quotation marks inside the third list are escaped and belong to the text itself; the commas
// between them do not separate entries, so that list too holds three texts.
constexpr std::array kSugarAdvice = {
    AdviceList{
        "When blood sugar is too low, reactions such as sweating, trembling, and fatigue may occur. It is recommended to carry a small amount of sugar supplements with you, such as fruits, sugary biscuits, etc., to avoid aggravating the symptoms.",
        "When hypoglycemia occurs, it is recommended to rest immediately and quickly consume carbohydrates, such as bananas, bread, etc., which will help restore blood sugar levels in a short time.",
        "To prevent hypoglycemia, you should maintain a regular three-meal schedule and increase small meals with high nutrient density. Avoid strenuous exercise on an empty stomach and go without food for a long time.",
    },
    AdviceList{
        "Normal blood sugar indicates that the body maintains good metabolism under the regulation of insulin. It is recommended to maintain a light diet, get enough sleep, and control the frequency of sweets intake.",
        "It is recommended to balance the intake structure of carbohydrates and protein, and choose low-GI foods such as oats and brown rice, which will help stabilize blood sugar after meals and prevent rapid fluctuations.",
        "People with normal blood sugar levels should still pay attention to factors such as stress, work and rest, and weight changes, as these may affect pancreatic function and blood sugar levels, and should maintain healthy habits over the long term.",
    },
    AdviceList{
        "High blood sugar levels but not reaching the diabetes standard are considered reversible. It is recommended to immediately control the intake of refined sugar and fat in the diet and gradually increase the duration of daily exercise.",
        "During this stage, you should focus on monitoring fasting blood sugar and 2 hours after meals, create a healthy diet diary and plan weekly exercise to help the body re-establish sugar metabolism balance.",
        "A sugar-controlled diet, such as \"small, frequent meals\" and \"low-carb breakfast\", combined with drinking plenty of water and brisk walking for 30 minutes a day, can help improve blood sugar.",
    },
    AdviceList{
        "If you have entered the diabetic state, lifestyle management is even more important. You need to monitor your diet and exercise responses every day, control your weight, and reduce the risk of cardiovascular complications.",
        "People with diabetes are advised to eat on time, control the total amount of staple food, reduce sugary drinks and processed snacks, avoid large fluctuations in blood sugar, and improve their quality of life.",
        "Strengthening blood sugar management not only helps control the current condition, but also effectively prevents common complications such as retinopathy and renal damage.",
    },
};
// BMI
constexpr std::array kBMIIcons = {std::string_view{"\u303D\uFE0F"}, std::string_view{"\U0001F4A1"}, std::string_view{"\U0001F31F"}, std::string_view{"\U0001F53A\uFE0F"}};
// Four levels rising with weight, from Thin at 0 to Obesity at 3. Normal is 1, so a fallback to
// level 0 reads as Thin and not as a neutral result.
constexpr std::array kBMITitles = {std::string_view{"Thin"}, std::string_view{"Normal"}, std::string_view{"Overweight"}, std::string_view{"Obesity"}};
// The same four colours in the same order as for sugar, so the two scales look alike level by
// level.
constexpr std::array kBMIColors = {LevelColor{62, 116, 254}, LevelColor{0, 180, 42}, LevelColor{255, 125, 0}, LevelColor{255, 84, 95}};
// One list for each of the four titles, in their order; a new BMI level needs an entry in all four
// BMI tables at the same position.
constexpr std::array kBMIAdvice = {
    AdviceList{
        "Being underweight may lead to decreased immunity and physical weakness. It is recommended to increase the intake of high-quality protein and complex carbohydrates, and combine it with moderate strength training to promote muscle growth.",
        "If you are underweight for a long time, you may have malnutrition or digestion and absorption problems. It is recommended to eat regularly, increase the variety of food, and take appropriate vitamin supplements.",
        "When you are underweight, you should avoid excessive dieting, maintain three meals a day and healthy snacks to promote body metabolism and normal organ function.",
    },
    AdviceList{
        "The normal weight range indicates that the body metabolism and fat ratio are at a healthy level. It is recommended to continue to maintain a balanced diet and moderate exercise to prevent weight fluctuations.",
        "Ideal weight helps reduce the risk of cardiovascular and cerebrovascular diseases. It is recommended to maintain a reasonable diet structure and reduce the intake of high-sugar and high-fat foods.",
        "Maintain a normal BMI while paying attention to body composition. It is recommended to combine strength training to increase muscle proportion and enhance the body's basal metabolism.",
    },
    AdviceList{
        "Being overweight increases the risk of various chronic diseases. It is recommended to control dietary calorie intake, reduce fried and sweet foods, and increase daily exercise.",
        "Reasonable diet planning, reducing high-calorie snacks, increasing dietary fiber appropriately, and combining aerobic exercises such as brisk walking and swimming can help effectively control weight.",
        "Overweight people are advised to develop a sustainable weight loss plan, gradually change their lifestyle, avoid short-term extreme dieting, and promote healthy fat loss.",
    },
    AdviceList{
        "Obesity will significantly increase the risk of diabetes, hypertension, and heart disease. It is recommended to establish scientific eating habits and gradually increase exercise time and intensity.",
        "High-sugar, high-fat diets should be avoided, and the intake of vegetables, fruits and whole grains should be increased. At the same time, aerobic and strength training should be combined to improve physical fitness.",
        "Obesity may affect sleep quality and mental health. It is recommended to maintain a positive attitude, seek professional nutritional guidance, and set reasonable goals.",
    },
};
// clang-format on

struct StateTables {
  // Spans carry their length at run time, which lets states with three, four and six levels share
  // one row type. They own nothing and point at the constant arrays above, which live as long as
  // the program.
  std::span<const std::string_view> icons;
  // Its length is the number of levels of the state: makeLevelInfo checks the level against this
  // table alone, so the other three must be at least as long. The type is the same as that of the
  // icons, so swapping the two in a row would still compile.
  std::span<const std::string_view> titles;
  // Read with the level already checked against the titles.
  std::span<const LevelColor> colors;
  // Indexed by level first; each element is itself a list, from which one text is drawn.
  std::span<const AdviceList> advice;
};

// The row order is a contract with the enum: a state's numeric value is its row, so inserting or
// reordering enumerators means moving rows in step. The fixed size of 7 makes an eighth row a
// compile error, but a row left out would be filled with empty spans and still compile, leaving
// even level 0 without an entry. Each row is filled by position: icons, titles, colours, advice.
constexpr std::array<StateTables, 7> kTables = {{
    {kRestingIcons, kRestingTitles, kRestingColors, kRestingAdvice},
    {kExerciseIcons, kExerciseTitles, kExerciseColors, kExerciseAdvice},
    {kStressIcons, kStressTitles, kStressColors, kStressAdvice},
    {kHRVIcons, kHRVTitles, kHRVColors, kHRVAdvice},
    {kPressureIcons, kPressureTitles, kPressureColors, kPressureAdvice},
    {kSugarIcons, kSugarTitles, kSugarColors, kSugarAdvice},
    {kBMIIcons, kBMITitles, kBMIColors, kBMIAdvice},
}};

// The returned reference points into the constant kTables, so it stays valid for the whole run and
// callers may keep it or the spans in it.
const StateTables& tablesOf(Tavrillon_StatusModel_HealthType_QX state) {
  // The cast is the whole lookup and no range check follows it, so the state has to be one of the
  // enumerators numbered 0 to 6. With the rows as they stand, 0 gives the resting tables and 6 the
  // BMI tables.
  return kTables[static_cast<std::size_t>(state)];
}

}  // namespace

// Builds a self-contained description of one level. An index outside the state's levels falls back
// to level 0, and the advice is drawn anew on each call, so two calls with the same state and
// index may differ in their text. A caller that wants steady wording has to keep the result, as
// the heart model does for its level infos.
Tavrillon_LevelInfo_QX makeLevelInfo(Tavrillon_StatusModel_HealthType_QX state, int index,
                                     RandomSource& random) {
  // Taken as a reference, so the row is read in place; the spans in it already know their own
  // lengths.
  const StateTables& t = tablesOf(state);
  // The negative case is tested first, so the cast to an unsigned type is made only for values
  // that it keeps unchanged. For a resting state -1 and 3 both become 0, while 3 stays 3 for
  // sugar, which has four titles.
  if (index < 0 || static_cast<std::size_t>(index) >= t.titles.size()) index = 0;
  // Made after the correction above, so this unsigned copy is a valid position in the titles and,
  // since the tables are parallel, in the icons, colours and advice too.
  const auto level = static_cast<std::size_t>(index);
  // The level is fixed from here on; the random draw chooses only among the texts written for it
  // and cannot change the title or colour.
  const AdviceList& advice = t.advice[level];
  // Takes one number from the source on each call, even when the index was corrected, so a source
  // with a set sequence moves on by one. The lists hold three texts, so the bound passed is 3 and
  // the picks used are 0, 1 and 2.
  int pick = random.uniformBelow(static_cast<int>(advice.size()));
  // Keeps the lookup below within the list whatever the source returns: with three texts, a pick
  // of 3 or -1 becomes 0, the first text.
  if (pick < 0 || static_cast<std::size_t>(pick) >= advice.size()) pick = 0;
  // The index stored is the corrected one, so it agrees with the title and colour beside it:
  // asking for level 9 of BMI returns index 0 and Thin. The texts are copied into strings, which
  // the result owns; std::string does not convert from a string_view by itself, hence the explicit
  // construction. Designated initialisers must keep the order in which the struct declares its
  // fields.
  return Tavrillon_LevelInfo_QX{
      .index = index,
      .icon = std::string(t.icons[level]),
      .color = t.colors[level],
      .title = std::string(t.titles[level]),
      .idea_string = std::string(advice[static_cast<std::size_t>(pick)]),
  };
}

}  // namespace records

// Gives the icons of all levels of a state, for callers that show the whole scale and not one
// result. The length depends on the state, 3, 4 or 6, so loop over the span's size and not a fixed
// count.
std::span<const std::string_view> levelIcons(Tavrillon_StatusModel_HealthType_QX state) {
  // The lookup sits in the unnamed namespace inside records, so code outside records, as here,
  // names it through records.
  return records::tablesOf(state).icons;
}

// Entry i belongs to the same level as entry i of the icons, colours and advice of that state, so
// the four spans can be walked together with one counter.
std::span<const std::string_view> levelTitles(Tavrillon_StatusModel_HealthType_QX state) {
  // Nothing is copied; the view refers to the constant table and does not expire.
  return records::tablesOf(state).titles;
}

// Two levels may share a colour, as HRV Medium and High do, so a legend should take its labels
// from levelTitles at the same position.
std::span<const records::LevelColor> levelColors(Tavrillon_StatusModel_HealthType_QX state) {
  // The state has to meet the same condition as in tablesOf, since it is passed on unchecked.
  return records::tablesOf(state).colors;
}

// Gives every alternative text of each level, with no random draw: the first position is the
// level, the second the text. A text that makeLevelInfo returned for a state is therefore found in
// the list at that result's index.
std::span<const records::AdviceList> adviceTexts(Tavrillon_StatusModel_HealthType_QX state) {
  // Unlike makeLevelInfo, there is no fallback to level 0 here, so a caller must check its level
  // against the span's size before indexing.
  return records::tablesOf(state).advice;
}
