#include "home/info_web_type.h"

#include "ui/content_site_address.h"

namespace {

struct Article {
  std::string_view image;
  std::string_view title;
  std::string_view summary;
  std::string_view path;
};

// In the order of the raw values. The two fact sheets sit in their own sections: the blood
// pressure one under pressure3, the blood sugar one under sugar3, each beside its section's page.
// The BMI pages are named on the site out of order (bmi1 opens BMI2); they are kept as the site
// names them. "where it can used" is a key of the string table and stays as written there.
constexpr std::array<Article, 12> kArticles = {{
    {"qx_infoWeb_heart1", "What is the heart rate?",
     "The heart rate is the number of times the heart beats in the space of a minute.",
     "/files1.html"},
    {"qx_infoWeb_heart2", "Abnormal heart rhythms",
     "The speed of the heart is not the only factor to bear in mind when considering its health. "
     "The rhythm of the heartbeat is important too. The heart should beat with a steady rhythm, "
     "and there should be a regular gap between beats.",
     "/files2.html"},
    {"qx_infoWeb_heart3", "Are heart rate and blood pressure the same?",
     "Lower your blood pressure. Get your heart rate up. Know your numbers.", "/heartrate_heart3"},
    {"qx_infoWeb_pressure1", "What is blood pressure?",
     "Blood pressure is a measure of the force that your heart uses to pump blood around your "
     "body.",
     "/files3.html"},
    {"qx_infoWeb_pressure2", "More about Blood Pressure",
     "Blood pressure is the force of your blood as it flows through the arteries in your body. "
     "Arteries are blood vessels that carry blood from your heart to the rest of your body.",
     "/files4.html"},
    {"qx_infoWeb_pressure3", "How to Manage Blood Pressure Fact Sheet",
     "Make smart choices and swaps to build an overall healthy eating style.",
     "/heartrate_pressure3"},
    {"qx_infoWeb_sugar1", "What does blood sugar level means？",
     "We all need sugar in our blood to provide cells with energy. The hormone insulin allows "
     "sugar (glucose) in your bloodstream to enter your cells, where it can used for energy.",
     "/files5.html"},
    {"qx_infoWeb_sugar2", "Facts About Diabetes",
     "Diabetes occurs when your body does not process food as energy properly.", "/files6.html"},
    {"qx_infoWeb_sugar3", "How to Manage Blood Sugar Fact Sheet",
     "The first step to managing your blood sugar is to understand what makes blood sugar levels "
     "rise.",
     "/heartrate_sugar3"},
    {"qx_infoWeb_bmi1", "Body mass index (BMI)",
     "Body mass index (BMI) is an approximate measure of your best weight for health. It is "
     "calculated by dividing your weight in kilograms by your height in metres squared (m2).",
     "/heartrate_BMI2.html"},
    {"qx_infoWeb_bmi2", "Obesity", "Obesity increases the risk of many diseases.",
     "/heartrate_BMI3.html"},
    {"qx_infoWeb_bmi3", "Balancing energy in and energy out",
     "Achieving or maintaining a healthy weight is all about balancing the energy we take in with "
     "the energy we burn (energy out).",
     "/heartrate_BMI1.html"},
}};

const Article& article(Tavrillon_InfoWebType type) {
  return kArticles[static_cast<std::size_t>(type)];
}

}  // namespace

std::string_view articleTitle(Tavrillon_InfoWebType type) {
  return article(type).title;
}

std::string_view articleSummary(Tavrillon_InfoWebType type) {
  return article(type).summary;
}

std::string_view articlePagePath(Tavrillon_InfoWebType type) {
  return article(type).path;
}

std::string pageURL(Tavrillon_InfoWebType type) {
  return contentSiteAddress(articlePagePath(type));
}

std::string_view imageName(Tavrillon_InfoWebType type) {
  return article(type).image;
}
