/*
 * Picks the method for a command by its first word and holds the conversions those methods share:
 * type names, numbers and time filters. runCommand builds a new Run for each command, and a method
 * reports unusable words through bad() and returns badInput(). One table serves both directions,
 * so the names printed in output are the names read from input. splitCommandWords works apart from
 * Run and yields words in the form runCommand takes.
 */
#include "platform/healthstore/command.h"

#include <charconv>
#include <cmath>

#include "platform/healthstore/command_run.h"

// The tool's names of types, its input taken apart, the commands' dispatch, and the script
// line's words.

namespace healthstore {

namespace tool {

namespace {

// The names the tool gives the store's types: the kinds it adds, and the two members of a
// blood-pressure reading.
struct Name {
  const char* name;
  const char* type;
  bool isKind;
};
// Searched from the top in both directions. The two blood-pressure members are not kinds, so a
// caller that wants whole readings cannot name half of one.
constexpr Name kNames[] = {
    {"heart-rate", kHeartRate, true},
    {"bp-systolic", kBloodPressureSystolic, false},
    {"bp-diastolic", kBloodPressureDiastolic, false},
    {"blood-glucose", kBloodGlucose, true},
    {"hrv", kHeartRateVariabilitySDNN, true},
    {"steps", kStepCount, true},
    {"active-energy", kActiveEnergyBurned, true},
    {"sleep", kSleepAnalysis, true},
    {"blood-pressure", kBloodPressure, true},
};

}  // namespace

std::string nameOfType(std::string_view identifier) {
  for (const auto& n : kNames) {
    if (identifier == n.type) return n.name;
  }
  return std::string(identifier);
}

// A kind (or, with `members`, also bp-systolic and bp-diastolic) or a type identifier.
std::optional<SampleType> typeNamed(std::string_view word, bool members) {
  for (const auto& n : kNames) {
    if (word == n.name && (n.isKind || members)) return SampleType::withIdentifier(n.type);
  }
  auto type = SampleType::withIdentifier(word);
  // The loop skips the members' short names but not their identifiers, which withIdentifier
  // accepts, so they are turned away here as well.
  if (type && !members &&
      (type->identifier() == kBloodPressureSystolic ||
       type->identifier() == kBloodPressureDiastolic)) {
    return std::nullopt;
  }
  return type;
}

std::optional<double> number(std::string_view text) {
  double value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be used up: "72bpm" stops at the "b" and gives none. from_chars also reads
  // "inf" and "nan", which isfinite rejects.
  if (ec != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

std::optional<std::int64_t> wholeNumber(std::string_view text) {
  std::int64_t value = 0;
  auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // "12.5" stops at the point and an overflowing number sets ec, so both give none. A minus sign
  // is accepted; callers check the range themselves.
  if (ec != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::vector<std::string> Run::kinds(const std::vector<std::string>& words) {
  std::vector<std::string> out;
  for (const auto& w : words) {
    // A word that kind() refuses adds nothing, so the result can be shorter than the input. Order
    // and duplicates are kept.
    if (auto type = kind(w, false)) out.push_back(type->identifier());
  }
  return out;
}

ObjectFilter Run::filter(const Arguments& a) {
  ObjectFilter f;
  if (auto from = timeOption(a, "--from")) f.startFrom = from->secondsSince1970;
  if (auto to = timeOption(a, "--to")) f.startBefore = to->secondsSince1970;
  f.sourceName = a.value("--source");
  f.bundle = a.value("--bundle");
  return f;
}

CommandResult Run::execute(const std::vector<std::string>& words) {
  if (words.empty()) {
    bad("wants a command: add, list, delete, query, auth, fault, device, seed or status");
    return badInput();
  }
  // The methods get all the words, this one included, so a verb such as "list" in "auth list" is
  // at index 1.
  const std::string& c = words.front();
  if (c == "add") return add(words);
  if (c == "list") return list(words);
  if (c == "delete") return remove(words);
  if (c == "query") return query(words);
  if (c == "auth") return auth(words);
  if (c == "fault") return fault(words);
  if (c == "device") return device(words);
  if (c == "seed") return seed(words);
  if (c == "status") return status(words);
  bad("unknown command '" + c + "'");
  return badInput();
}

}  // namespace tool

CommandResult runCommand(const std::vector<std::string>& words, const CommandSettings& settings) {
  return tool::Run(settings).execute(words);
}

std::optional<std::vector<std::string>> splitCommandWords(std::string_view text) {
  std::vector<std::string> out;
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // Tested after the blanks are skipped, so trailing blanks add no empty word, while a quoted ""
    // still does.
    if (i == text.size()) return out;
    std::string word;
    bool quoted = false;
    for (; i < text.size(); ++i) {
      const char c = text[i];
      if (!quoted && (c == ' ' || c == '\t')) break;
      // A quote toggles the state without ending the word: a"b c"d is the single word ab cd.
      if (c == '"') {
        quoted = !quoted;
      } else if (c == '\\' && quoted && i + 1 < text.size() &&
                 (text[i + 1] == '"' || text[i + 1] == '\\')) {
        // Steps onto the escaped character and keeps just that. Outside quotes, or before another
        // character, a backslash is ordinary text.
        word += text[++i];
      } else {
        word += c;
      }
    }
    if (quoted) return std::nullopt;
    out.push_back(std::move(word));
  }
}

}  // namespace healthstore
