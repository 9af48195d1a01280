/*
 * Splits a store into one small JSON text and separate files for its large values, and puts the
 * two together again. On a write, writeValues turns a snapshot into text and new value files; once
 * that text has replaced the store's file, releaseValueFiles can remove the files no generation
 * names. On a start, readGeneration follows the references in the text, and sweep clears leftovers
 * by listing the directory. Writing and reading meet in two formats that must change together: the
 * file name, made by valueFileName and parsed by generationOf, and the reference object, made by
 * reference and recognised by asReference.
 */
#include "platform/core/user_defaults_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/core/bounded_json.h"
#include "platform/core/log.h"
#include "platform/core/user_defaults.h"

namespace core::defaults_files {

namespace {

constexpr const char* kFileTag = "$file";
constexpr const char* kBytesTag = "$bytes";

std::filesystem::path directoryOf(const std::filesystem::path& file) {
  return file.has_parent_path() ? file.parent_path() : std::filesystem::path(".");
}

std::string valuePrefix(const std::filesystem::path& store) {
  return store.filename().string() + ".value-";
}

// The generation of "<store>.value-<generation>-<n>.json", or nullopt for any other name.
std::optional<std::uint64_t> generationOf(const std::string& prefix, const std::string& name) {
  constexpr std::string_view kSuffix = ".json";
  if (!name.starts_with(prefix) || !name.ends_with(kSuffix)) return std::nullopt;
  // The prefix ends in a dash and the suffix has none, so the two cannot overlap in a matching
  // name and this length does not wrap below zero.
  const std::string_view rest(name.data() + prefix.size(),
                              name.size() - prefix.size() - kSuffix.size());
  const auto dash = rest.find('-');
  // Both numbers must be there: "12-3" passes, while "-3", "12-" and "12" do not. A second dash,
  // as in "1-2-3", fails the digit test below.
  if (dash == 0 || dash == std::string_view::npos || dash + 1 == rest.size()) return std::nullopt;
  const auto digits = [](std::string_view s) {
    // Eighteen digits fit in 64 bits, so stoull below cannot throw on a long name. Allowing digits
    // alone also keeps path separators out of a name that readGeneration joins to the directory.
    return s.size() <= 18 &&
           std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
  };
  if (!digits(rest.substr(0, dash)) || !digits(rest.substr(dash + 1))) return std::nullopt;
  return std::stoull(std::string(rest.substr(0, dash)));
}

}  // namespace

Value reference(const ValueFile& file) {
  Value v = Value::object();
  v[kFileTag] = file.name;
  v[kBytesTag] = file.bytes;
  return v;
}

std::optional<ValueFile> asReference(const Value& value) {
  // Exactly two members: an object with both tags and a third member is an ordinary value. A
  // negative size is refused below, since it would turn into a huge unsigned count.
  if (!value.is_object() || value.size() != 2) return std::nullopt;
  const auto name = value.find(kFileTag);
  const auto bytes = value.find(kBytesTag);
  if (name == value.end() || bytes == value.end() || !name->is_string() ||
      !bytes->is_number_integer() ||
      (!bytes->is_number_unsigned() && bytes->get<std::int64_t>() < 0))
    return std::nullopt;
  return ValueFile{name->get<std::string>(), bytes->get<std::uint64_t>()};
}

bool ownsFile(const Value& value, const std::string& text) {
  // A value that only looks like a reference survives this way because readValueFile hands back
  // what it parsed without resolving it again. By size, a dump of 4095 bytes stays in the small
  // file and one of 4096 moves out.
  return text.size() >= kOwnFileBytes || asReference(value).has_value();
}

std::string valueFileName(const std::filesystem::path& store, std::uint64_t generation,
                          std::size_t n) {
  return valuePrefix(store) + std::to_string(generation) + "-" + std::to_string(n) + ".json";
}

std::string checkValueFile(const std::filesystem::path& dir, const ValueFile& file) {
  // lstat does not follow a symbolic link, so a link is reported as one instead of passing with
  // its target's type and size.
  struct stat st {};
  if (::lstat((dir / file.name).c_str(), &st) != 0)
    return errno == ENOENT ? "is missing" : std::string("cannot be read: ") + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return "is a symbolic link";
  if (S_ISDIR(st.st_mode)) return "is a directory";
  if (!S_ISREG(st.st_mode)) return "is not a regular file";
  if (static_cast<std::uint64_t>(st.st_size) != file.bytes)
    return "holds " + std::to_string(st.st_size) + " bytes, not " + std::to_string(file.bytes);
  return "";
}

// `out` is assigned only on success, so on any failure the caller's value is still what it was.
std::string readValueFile(const std::filesystem::path& dir, const ValueFile& file, Value& out) {
  std::string text;
  std::string why;
  const ReadStatus read = readRegularFile(dir / file.name, text, kRecordFileLimit, &why);
  if (read == ReadStatus::kMissing) return "is missing";
  if (read != ReadStatus::kOk) return why;
  if (text.size() != file.bytes)
    return "holds " + std::to_string(text.size()) + " bytes, not " + std::to_string(file.bytes);
  JsonReading inner = readJson(text);
  if (!inner.value) return inner.tooDeep() ? "is nested too deep" : "does not parse";
  out = std::move(*inner.value);
  return "";
}

Generation readGeneration(const std::filesystem::path& file, const std::filesystem::path& store,
                          bool lazy) {
  Generation g;
  g.read = readRegularFile(file, g.text, kRecordFileLimit, &g.why);
  if (g.read != ReadStatus::kOk) return g;
  JsonReading parsed = readJson(g.text);
  if (!parsed.value || !parsed.value->is_object()) {
    g.why = parsed.tooDeep() ? "is nested too deep" : "does not parse";
    return g;
  }
  const std::string prefix = valuePrefix(store);
  const auto dir = directoryOf(file);
  for (auto& item : parsed.value->items()) {
    const std::string key = item.key();
    Value& value = item.value();
    const auto named = asReference(value);
    if (!named) continue;
    // Only a value file of this store: a name that leads elsewhere is no file of ours.
    std::string why = generationOf(prefix, named->name) ? "" : "is no value file of it";
    // Without `lazy`, the parsed value overwrites its reference inside the object. `named` is a
    // copy, so it stays usable for the lines below.
    if (why.empty()) why = lazy ? checkValueFile(dir, *named) : readValueFile(dir, *named, value);
    if (!why.empty()) {
      g.damaged = dir / named->name;
      g.why = "names " + named->name + " for " + key + ", which " + why;
      return g;
    }
    g.files.emplace(key, *named);
  }
  // Set last, so one bad value file leaves the whole generation without an object. A caller tells
  // a missing file from a damaged one by `read`: damaged content leaves it at kOk with no value.
  g.value = std::move(parsed.value);
  return g;
}

std::optional<ValueFile> namedFor(const std::filesystem::path& file, const std::string& key) {
  std::string text;
  if (readRegularFile(file, text, kRecordFileLimit) != ReadStatus::kOk) return std::nullopt;
  JsonReading parsed = readJson(text);
  if (!parsed.value || !parsed.value->is_object()) return std::nullopt;
  const auto it = parsed.value->find(key);
  return it == parsed.value->end() ? std::nullopt : asReference(*it);
}

std::set<std::string> namedFiles(const std::filesystem::path& file) {
  std::set<std::string> names;
  std::string text;
  if (readRegularFile(file, text, kRecordFileLimit) != ReadStatus::kOk) return names;
  // A generation of the one-file layout (the first after a move) names none: not parsed.
  if (text.find(std::string("\"") + kFileTag + "\"") == std::string::npos) return names;
  JsonReading parsed = readJson(text);
  if (!parsed.value || !parsed.value->is_object()) return names;
  for (const auto& item : parsed.value->items())
    if (auto named = asReference(item.value())) names.insert(named->name);
  return names;
}

std::uint64_t sweep(const std::filesystem::path& store, const std::set<std::string>& keep) {
  const std::string prefix = valuePrefix(store);
  std::uint64_t highest = 0;
  // Names in `keep` count even if the listing below fails or lacks them, so the answer is never
  // lower than a generation still named.
  for (const auto& name : keep)
    if (auto g = generationOf(prefix, name)) highest = std::max(highest, *g);
  std::error_code ec;
  for (std::filesystem::directory_iterator it(directoryOf(store), ec), end; !ec && it != end;
       it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (!name.starts_with(prefix)) continue;
    // Files kept aside carry the generation of the name they had.
    const auto cut = name.find(".json", prefix.size());
    // "7-2.json.corrupt-5" after the prefix is cut to "7-2.json" and counts as generation 7. A
    // name without ".json" becomes empty and counts for nothing.
    if (auto g = generationOf(prefix, name.substr(0, cut == std::string::npos ? 0 : cut + 5)))
      highest = std::max(highest, *g);
    // The uncut name is tested here, so a file kept aside raises the highest generation but is not
    // removed.
    if (generationOf(prefix, name) && !keep.contains(name)) ::unlink(it->path().c_str());
  }
  return highest;
}

}  // namespace core::defaults_files

namespace core {

// `stored` must come in empty: its size numbers the new files, and a failure unlinks every file it
// lists. `named` is only added to and is not rolled back, so it means nothing after a failure.
int UserDefaults::writeValues(Snapshot snapshot, std::uint64_t generation, std::string& text,
                              std::vector<Stored>& stored, std::set<std::string>& named,
                              const WriteFaultHook& fault) {
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  const auto abandon = [&](int err, const std::string& error) {
    log(std::string("[UserDefaults] ") + error);
    for (const auto& s : stored) ::unlink((dir / s.file.name).c_str());
    stored.clear();
    // A failure that left no errno becomes EIO, since 0 would tell the caller that the write
    // succeeded.
    return err != 0 ? err : EIO;
  };
  // The text dumpJson(store, 2) gives, made one key at a time so that each value is let go as
  // soon as it is written out.
  text = snapshot.empty() ? "{}\n" : "{\n";
  bool first = true;
  for (auto& item : snapshot) {
    std::string dumped;
    // An unchanged value is written as its reference alone; `value` may be null here, as it may
    // never have been read from its file.
    if (item.file) {
      named.insert(item.file->name);
      dumped = dumpJson(defaults_files::reference(*item.file), 2);
    } else {
      dumped = dumpJson(*item.value, 2);
      if (defaults_files::ownsFile(*item.value, dumped)) {
        // Added before the size is taken, so the recorded bytes include the line break and match
        // the length that the readers compare.
        dumped += '\n';
        defaults_files::ValueFile file{
            defaults_files::valueFileName(file_, generation, stored.size() + 1), dumped.size()};
        std::string error;
        // Cleared so that a failure which sets no errno is not reported with one left from an
        // earlier call.
        errno = 0;
        if (!writeNewFile(dir / file.name, dumped, 0600, &error, fault))
          return abandon(errno, error);
        // The name and the reference are taken before `file` is moved into `stored`.
        named.insert(file.name);
        dumped = dumpJson(defaults_files::reference(file), 2);
        stored.push_back({item.key, item.mark, std::move(file)});
      }
    }
    item.value.reset();
    if (!first) text += ",\n";
    first = false;
    text += "  ";
    text += dumpJson(Value(item.key));
    text += ": ";
    // Line breaks inside strings are escaped, so every one in the dump is layout.
    for (char c : dumped) {
      text += c;
      // Moves the value one level deeper: a member its own dump indents by two spaces stands at
      // four in the store's text.
      if (c == '\n') text += "  ";
    }
  }
  if (!snapshot.empty()) text += "\n}\n";
  // The file may name the new ones only once their names are durable too.
  if (!stored.empty()) {
    const int injected = fault ? fault(WriteStep::kSyncDirectory) : 0;
    if (injected != 0 || !syncDirectory(dir)) {
      // Read before the message is built, as later calls may change errno.
      const int err = injected != 0 ? injected : errno;
      return abandon(err, "cannot sync " + dir.string() + ": " + std::strerror(err));
    }
  }
  return 0;
}

void UserDefaults::releaseValueFiles(const std::set<std::string>& before,
                                     const std::set<std::string>& current,
                                     const std::set<std::string>& previous,
                                     const WriteFaultHook& fault) {
  const auto dir = file_.has_parent_path() ? file_.parent_path() : std::filesystem::path(".");
  for (const auto& name : before) {
    // With A and B named before, B and C now and A by the previous generation, nothing goes. After
    // the next write, with B and C in both generations, A is removed.
    if (current.contains(name) || previous.contains(name)) continue;
    // One left behind goes at the next start.
    if (fault && fault(WriteStep::kRemoveValue) != 0) continue;
    ::unlink((dir / name).c_str());
  }
}

}  // namespace core
