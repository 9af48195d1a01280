#include "platform/system/keyed_archiver.h"

#include <string>
#include <string_view>

namespace sys {

namespace {

constexpr const char* kArchiverKey = "$archiver";
constexpr const char* kArchiverName = "KeyedArchiver";
constexpr const char* kVersionKey = "$version";
constexpr int kVersion = 1;
constexpr const char* kTopKey = "$top";
constexpr const char* kRootKey = "root";

}  // namespace

core::Data archivedData(const core::Value& root) {
  const core::Value archive{
      {kArchiverKey, kArchiverName}, {kVersionKey, kVersion}, {kTopKey, {{kRootKey, root}}}};
  const std::string text = core::dumpJson(archive);
  return core::Data(text.begin(), text.end());
}

std::optional<core::Value> unarchivedObject(const core::Data& data) {
  auto parsed =
      core::parseJson(std::string_view(reinterpret_cast<const char*>(data.data()), data.size()));
  if (!parsed || !parsed->is_object()) return std::nullopt;
  auto archiver = parsed->find(kArchiverKey);
  auto version = parsed->find(kVersionKey);
  auto top = parsed->find(kTopKey);
  if (archiver == parsed->end() || *archiver != kArchiverName || version == parsed->end() ||
      *version != kVersion || top == parsed->end() || !top->is_object()) {
    return std::nullopt;
  }
  auto root = top->find(kRootKey);
  if (root == top->end()) return std::nullopt;
  return *root;
}

}  // namespace sys
