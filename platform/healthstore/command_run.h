#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/value.h"
#include "platform/healthstore/command.h"
#include "platform/healthstore/control.h"
#include "platform/healthstore/health_store.h"
#include "platform/system/uuid.h"

// What the health tool's command files share: the type names, the output lines, the words taken
// apart, and the run of one command.

namespace healthstore::tool {

constexpr const char* kDefaultSource = "Health Tool";
constexpr const char* kDefaultBundle = "org.example.healthtool";

constexpr const char* kStageNames[] = {"in-bed", "asleep", "awake", "core", "deep", "rem"};

// The tool's name of a type; the identifier itself for one it has no name for.
std::string nameOfType(std::string_view identifier);
// A kind (or, with `members`, also bp-systolic and bp-diastolic) or a type identifier.
std::optional<SampleType> typeNamed(std::string_view word, bool members);

// ---- Output ----

core::Value sampleJson(const Sample& sample);
core::Value tombstoneJson(const Tombstone& stone);
void emit(std::string& out, const core::Value& line);

// ---- Input ----

// A command's words taken apart: positional words, and options with or without values. An
// unknown option, a missing value or an option given twice that may be given once is bad input.
class Arguments {
 public:
  struct OptionRule {
    std::string_view name;  // with the leading "--"
    bool takesValue = true;
    bool repeatable = false;
  };

  Arguments(const std::vector<std::string>& words, std::size_t first,
            std::initializer_list<OptionRule> rules, std::string& error) {
    for (std::size_t i = first; i < words.size() && error.empty(); ++i) {
      const std::string& w = words[i];
      if (w.size() < 3 || w.compare(0, 2, "--") != 0) {
        positional.push_back(w);
        continue;
      }
      const OptionRule* rule = nullptr;
      for (const auto& r : rules) {
        if (r.name == w) rule = &r;
      }
      if (!rule) {
        error = "unknown option " + w;
      } else if (!rule->repeatable && options_.count(w)) {
        error = w + " is given twice";
      } else if (rule->takesValue && i + 1 >= words.size()) {
        error = w + " wants a value";
      } else {
        options_.emplace(w, rule->takesValue ? words[++i] : std::string());
      }
    }
  }

  std::vector<std::string> positional;

  bool has(std::string_view name) const { return options_.count(std::string(name)) > 0; }
  std::optional<std::string> value(std::string_view name) const {
    auto it = options_.find(std::string(name));
    return it == options_.end() ? std::nullopt : std::optional<std::string>(it->second);
  }
  std::vector<std::string> values(std::string_view name) const {
    std::vector<std::string> out;
    auto [a, b] = options_.equal_range(std::string(name));
    for (auto it = a; it != b; ++it) out.push_back(it->second);
    return out;
  }

 private:
  std::multimap<std::string, std::string> options_;
};

std::optional<double> number(std::string_view text);
std::optional<std::int64_t> wholeNumber(std::string_view text);

// What one run needs: the settings, the store's control, and the first piece of bad input.
class Run {
 public:
  explicit Run(const CommandSettings& settings) : settings_(settings) {}

  CommandResult execute(const std::vector<std::string>& words);

 private:
  // Bad input: remembers the first message.
  std::nullopt_t bad(std::string message) {
    if (error_.empty()) error_ = std::move(message);
    return std::nullopt;
  }
  bool failed() const { return !error_.empty(); }
  CommandResult badInput() { return {2, {}, error_}; }
  CommandResult storeFailed(const std::string& description) { return {1, {}, description}; }
  CommandResult done() { return {0, std::move(out_), {}}; }

  Control& control() {
    if (!control_) control_.emplace(settings_.dataDirectory);
    return *control_;
  }
  std::optional<CommandResult> inaccessible() {
    if (control().accessible()) return std::nullopt;
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }

  std::optional<core::Date> time(const std::string& text, const char* what) {
    auto t = parseCommandTime(text, now_);
    if (!t) return bad(std::string(what) + " '" + text + "' is not a time");
    return t;
  }
  // A sample's time: in the years 1900 to 2200 (UTC), as no sample of a person's health lies
  // outside them; far enough out a time cannot even be printed.
  static constexpr double kFirstSampleTime = -2208988800;  // 1900-01-01T00:00Z
  static constexpr double kSampleTimeEnd = 7289654400;     // 2201-01-01T00:00Z
  std::optional<core::Date> sampleTime(const std::string& text, const char* what) {
    auto t = time(text, what);
    if (t && !(t->secondsSince1970 >= kFirstSampleTime && t->secondsSince1970 < kSampleTimeEnd)) {
      return bad(std::string(what) + " '" + text + "' lies outside the years 1900 to 2200");
    }
    return t;
  }
  std::optional<core::Date> timeOption(const Arguments& a, const char* name) {
    auto text = a.value(name);
    if (!text) return std::nullopt;
    return time(*text, name);
  }
  std::optional<SampleType> kind(const std::string& word, bool members) {
    auto type = typeNamed(word, members);
    if (!type) return bad("unknown kind '" + word + "'");
    return type;
  }
  std::optional<std::int64_t> positive(const Arguments& a, const char* name) {
    auto text = a.value(name);
    if (!text) return std::nullopt;
    auto n = wholeNumber(*text);
    if (!n || *n < 1) return bad(std::string(name) + " wants a whole number of at least 1");
    return n;
  }
  std::optional<std::string> uuid(const std::string& text) {
    if (!sys::isUUIDString(text)) {
      return bad("'" + text + "' is not a UUID (upper-case, 8-4-4-4-12 hexadecimal digits)");
    }
    return text;
  }
  ObjectFilter filter(const Arguments& a);
  std::vector<std::string> kinds(const std::vector<std::string>& words);

  CommandResult add(const std::vector<std::string>& words);
  CommandResult list(const std::vector<std::string>& words);
  CommandResult remove(const std::vector<std::string>& words);
  CommandResult query(const std::vector<std::string>& words);
  CommandResult auth(const std::vector<std::string>& words);
  CommandResult fault(const std::vector<std::string>& words);
  CommandResult device(const std::vector<std::string>& words);
  CommandResult seed(const std::vector<std::string>& words);
  CommandResult status(const std::vector<std::string>& words);

  const CommandSettings& settings_;
  const core::Date now_ = core::Date::now();
  std::optional<Control> control_;
  std::string error_;
  std::string out_;
};

}  // namespace healthstore::tool
