#include "services/failed_request_store.h"

#include <cmath>
#include <cstdint>
#include <functional>

#include "platform/core/log.h"
#include "services/outside_state_file.h"

namespace {

// Whole numbers compare exactly, whatever their stored kind (signed, unsigned or a whole double).
bool numbersEqual(const core::Value& a, const core::Value& b) {
  if (a.is_number_integer() && b.is_number_integer()) {
    const bool au = a.is_number_unsigned();
    const bool bu = b.is_number_unsigned();
    if (au == bu) {
      return au ? a.get<std::uint64_t>() == b.get<std::uint64_t>()
                : a.get<std::int64_t>() == b.get<std::int64_t>();
    }
    const std::int64_t s = (au ? b : a).get<std::int64_t>();
    return s >= 0 && static_cast<std::uint64_t>(s) == (au ? a : b).get<std::uint64_t>();
  }
  if (a.is_number_float() && b.is_number_float()) return a.get<double>() == b.get<double>();
  const core::Value& whole = a.is_number_float() ? b : a;
  const double d = (a.is_number_float() ? a : b).get<double>();
  if (!std::isfinite(d) || std::trunc(d) != d) return false;
  if (whole.is_number_unsigned()) {
    return d >= 0 && d < 18446744073709551616.0 &&
           static_cast<std::uint64_t>(d) == whole.get<std::uint64_t>();
  }
  return d >= -9223372036854775808.0 && d < 9223372036854775808.0 &&
         static_cast<std::int64_t>(d) == whole.get<std::int64_t>();
}

}  // namespace

bool parametersEqual(const core::Value& a, const core::Value& b) {
  if (a.is_number() && b.is_number()) return numbersEqual(a, b);
  if (a.type() != b.type()) return false;
  if (a.is_object()) {
    if (a.size() != b.size()) return false;
    for (auto it = a.begin(); it != a.end(); ++it) {
      auto other = b.find(it.key());
      if (other == b.end() || !parametersEqual(it.value(), *other)) return false;
    }
    return true;
  }
  if (a.is_array()) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
      if (!parametersEqual(a[i], b[i])) return false;
    }
    return true;
  }
  // Texts, booleans, nulls (and binary, which JSON files never hold).
  return a == b;
}

FailedRequestStore::FailedRequestStore() {
  auto stored = services::OutsideStateFile::outbox().read();
  if (!stored.usable) {
    readable_ = false;
    return;
  }
  // Only a value moved in from the older defaults can be of another kind: read as empty.
  if (stored.value && stored.value->is_array()) elements_ = std::move(*stored.value);
}

std::optional<FailedRequestStore::Entry> FailedRequestStore::entry(std::size_t index) const {
  if (index >= elements_.size()) return std::nullopt;
  const core::Value& element = elements_[index];
  if (!element.is_object() || element.size() != 1) return std::nullopt;
  auto it = element.begin();
  if (!it.value().is_object()) return std::nullopt;
  return Entry{it.key(), it.value()};
}

bool FailedRequestStore::contains(const std::string& path, const core::Value& body) const {
  for (std::size_t i = 0; i < elements_.size(); ++i) {
    auto e = entry(i);
    if (e && e->path == path && parametersEqual(e->body, body)) return true;
  }
  return false;
}

bool FailedRequestStore::append(const std::string& path, const core::Value& body) {
  if (!readable_) return false;
  const auto isForm = [this](std::size_t i) {
    const auto e = entry(i);
    return e && e->path == kFeedbackPath;
  };
  while (elements_.size() >= kMaximumEntries) {
    std::size_t oldest = 0;
    while (oldest < elements_.size() && isForm(oldest)) ++oldest;
    if (oldest == elements_.size()) {
      core::log("[QXS_Network] Faild -Drop- api:" + path +
                " (store full of forms: " + std::to_string(elements_.size()) + " entries)");
      return false;
    }
    const auto dropped = entry(oldest);
    core::log("[QXS_Network] Faild -Drop- api:" + (dropped ? dropped->path : std::string("?")) +
              " (store full: " + std::to_string(kMaximumEntries) + " entries)");
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(oldest));
    changed_ = true;
  }
  core::Value element = core::Value::object();
  element[path] = body;
  elements_.push_back(std::move(element));
  changed_ = true;
  return true;
}

std::size_t FailedRequestStore::removeAll(const std::string& path, const core::Value& body,
                                          const std::function<void()>& removed) {
  std::size_t count = 0;
  for (std::size_t i = elements_.size(); i-- > 0;) {
    auto e = entry(i);
    if (!e || e->path != path || !parametersEqual(e->body, body)) continue;
    elements_.erase(elements_.begin() + static_cast<std::ptrdiff_t>(i));
    changed_ = true;
    ++count;
    if (removed) removed();
  }
  return count;
}

bool FailedRequestStore::save() {
  if (!readable_) return false;
  if (!changed_) return true;
  changed_ = false;
  return services::OutsideStateFile::outbox().write(elements_);
}
