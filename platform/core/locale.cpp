#include "platform/core/locale.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>

namespace core {

namespace {

struct Override {
  std::optional<std::vector<std::string>> languages;
  std::optional<std::string> region;
};

std::mutex& overrideMutex() {
  static std::mutex m;
  return m;
}

Override& overrideSlot() {
  static Override o;
  return o;
}

std::string env(const char* name) {
  const char* v = std::getenv(name);
  return v ? v : "";
}

std::vector<std::string_view> split(std::string_view text, char sep) {
  std::vector<std::string_view> parts;
  while (true) {
    auto at = text.find(sep);
    parts.push_back(text.substr(0, at));
    if (at == std::string_view::npos) break;
    text.remove_prefix(at + 1);
  }
  return parts;
}

bool allAlpha(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalpha(c); });
}

bool allDigits(std::string_view s) {
  return std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

std::string cased(std::string_view s, bool upperFirst, bool upperRest) {
  std::string out(s);
  for (std::size_t i = 0; i < out.size(); ++i) {
    const bool upper = i == 0 ? upperFirst : upperRest;
    out[i] = static_cast<char>(upper ? std::toupper(static_cast<unsigned char>(out[i]))
                                     : std::tolower(static_cast<unsigned char>(out[i])));
  }
  return out;
}

// The region of a POSIX locale name, if it carries one.
std::string regionOfPosix(const std::string& name) {
  return Locale::regionOf(Locale::toLanguageTag(name));
}

}  // namespace

std::string Locale::toLanguageTag(std::string_view name) {
  name = name.substr(0, name.find('@'));
  name = name.substr(0, name.find('.'));
  if (name.empty()) return "";
  if (name == "C" || name == "POSIX") return "en";
  std::vector<std::string_view> parts;
  for (auto p : split(name, '_')) {
    for (auto q : split(p, '-')) parts.push_back(q);
  }
  if (parts[0].size() < 2 || parts[0].size() > 3 || !allAlpha(parts[0])) return "";
  std::string tag = cased(parts[0], false, false);
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto p = parts[i];
    if (p.size() == 4 && allAlpha(p)) {
      tag += '-';
      tag += cased(p, true, false);  // script
    } else if ((p.size() == 2 && allAlpha(p)) || (p.size() == 3 && allDigits(p))) {
      tag += '-';
      tag += cased(p, true, true);  // region
    } else {
      break;
    }
  }
  return tag;
}

std::string Locale::regionOf(std::string_view tag) {
  auto parts = split(tag, '-');
  for (std::size_t i = 1; i < parts.size(); ++i) {
    const auto p = parts[i];
    if ((p.size() == 2 && allAlpha(p)) || (p.size() == 3 && allDigits(p))) return std::string(p);
  }
  return "";
}

std::vector<std::string> Locale::preferredLanguages() {
  std::vector<std::string> raw;
  {
    std::lock_guard lock(overrideMutex());
    if (overrideSlot().languages) raw = *overrideSlot().languages;
  }
  const bool overridden = !raw.empty();
  if (!overridden) {
    if (auto list = env("LANGUAGE"); !list.empty()) {
      for (auto p : split(list, ':')) raw.emplace_back(p);
    } else if (auto all = env("LC_ALL"); !all.empty()) {
      raw.push_back(all);
    } else {
      raw.push_back(env("LANG"));
    }
  }
  std::vector<std::string> tags;
  for (const auto& r : raw) {
    std::string tag = toLanguageTag(r);
    if (!tag.empty() && std::find(tags.begin(), tags.end(), tag) == tags.end()) {
      tags.push_back(std::move(tag));
    }
  }
  if (tags.empty()) tags.push_back("en");
  return tags;
}

std::string Locale::currentRegion() {
  {
    std::lock_guard lock(overrideMutex());
    if (overrideSlot().region && !overrideSlot().region->empty()) {
      return cased(*overrideSlot().region, true, true);
    }
    if (overrideSlot().languages) {
      for (const auto& l : *overrideSlot().languages) {
        if (auto r = regionOf(toLanguageTag(l)); !r.empty()) return r;
      }
      return "US";
    }
  }
  for (const char* name : {"LC_ALL", "LANG"}) {
    if (auto r = regionOfPosix(env(name)); !r.empty()) return r;
  }
  for (const auto& l : preferredLanguages()) {
    if (auto r = regionOf(l); !r.empty()) return r;
  }
  return "US";
}

std::string Locale::currentIdentifier() {
  const std::string first = preferredLanguages().front();
  std::string id = first.substr(0, first.find('-'));
  auto parts = split(first, '-');
  if (parts.size() > 1 && parts[1].size() == 4) {
    id += '-';
    id.append(parts[1]);
  }
  id += '-';
  id += currentRegion();
  return id;
}

void Locale::setOverride(std::optional<std::vector<std::string>> languages,
                         std::optional<std::string> region) {
  std::lock_guard lock(overrideMutex());
  overrideSlot() = Override{std::move(languages), std::move(region)};
}

}  // namespace core
