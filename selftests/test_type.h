#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

// The self-tests: which exist, what each is called and its questions with the points of every
// answer. The texts are English and are the keys of the localisation; events that name a test
// carry its title as it stands here.
enum class Tavrillon_TestType : int {
  Depression = 0,
  Elderly_people = 1,
  Insomnia_diagnosis = 2,
  PST_Psychological_pressure = 3,
  Psychological_pressure = 4,
  Anxiety = 5,
  Social_fear = 6,
  heart_age = 7,
};

inline constexpr std::array<Tavrillon_TestType, 8> kAllTestTypes = {
    Tavrillon_TestType::Depression,
    Tavrillon_TestType::Elderly_people,
    Tavrillon_TestType::Insomnia_diagnosis,
    Tavrillon_TestType::PST_Psychological_pressure,
    Tavrillon_TestType::Psychological_pressure,
    Tavrillon_TestType::Anxiety,
    Tavrillon_TestType::Social_fear,
    Tavrillon_TestType::heart_age,
};

// Screens pass a test type as its number; none for a number without a case.
std::optional<Tavrillon_TestType> testTypeFromNumber(int number);
inline int number(Tavrillon_TestType type) {
  return static_cast<int>(type);
}

struct Tavrillon_TestAnswer {
  std::string_view text;
  int points = 0;
};

// The answers are shown in their order; a question has at most six.
struct Tavrillon_TestQuestion {
  std::string_view text;
  std::span<const Tavrillon_TestAnswer> answers;
};

// The test's questions in the order they are asked. The texts and answer lists are constants of
// the program; each call builds only the outer list, so callers ask again whenever they need a
// count, a question or an answer's points, and keep no copy.
std::vector<Tavrillon_TestQuestion> questions(Tavrillon_TestType type);

// The title every screen and event uses; empty for heart_age.
std::string_view testTitle(Tavrillon_TestType type);
