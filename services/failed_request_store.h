#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/value.h"

// True when the two bodies hold the same keys with matching values: numbers by value (an
// integer matches the same whole double), texts, booleans and nulls by equality, dictionaries
// and arrays element by element.
bool parametersEqual(const core::Value& a, const core::Value& b);

// The failed calls kept in the outbox file (see OutsideStateFile::outbox): an array, oldest
// first, of one-key dictionaries {path: body}.
//
// Elements this program would not have written (not a one-key dictionary whose value is a
// dictionary) are left where they are and never matched. A file that cannot be used and cannot
// be set aside either cannot be read: nothing is stored over it.
//
// The store holds at most kMaximumEntries. A feedback form is the user's own words and leaves
// only when its server takes it: room for a new call is made by the oldest element that is not a
// form, and when only forms are left nothing more is taken (a new form is told as not stored).
class FailedRequestStore {
 public:
  static constexpr std::size_t kMaximumEntries = 500;
  static constexpr const char* kFeedbackPath = "/dwx/feedback";

  // Reads the store now.
  FailedRequestStore();

  bool readable() const { return readable_; }
  // Every element, oldest first (an empty array when the key is absent or unreadable).
  const core::Value& elements() const { return elements_; }
  std::size_t size() const { return elements_.size(); }

  // The path and body of element `index` when it is a well-formed entry.
  struct Entry {
    std::string path;
    core::Value body;
  };
  std::optional<Entry> entry(std::size_t index) const;

  bool contains(const std::string& path, const core::Value& body) const;
  // Appends {path: body}, making room as above; the paths dropped are logged. False (and nothing
  // changes) when the store could not be read or holds nothing but forms up to the limit.
  bool append(const std::string& path, const core::Value& body);
  // Removes every entry equal to (path, body), newest first, calling `removed` after each one.
  std::size_t removeAll(const std::string& path, const core::Value& body,
                        const std::function<void()>& removed = {});

  // Writes the array back when it changed; on return it is on disk unless the write failed (it is
  // then kept in memory for the next write). Whether it is on disk (true when nothing changed).
  bool save();

 private:
  core::Value elements_ = core::Value::array();
  bool readable_ = true;
  bool changed_ = false;
};
