/*
 * Shows and changes an application's read and write access type by type, and turns access names
 * into sets of type identifiers. The auth method settles the verb, options, application and names
 * before it opens the way to the store with inaccessible(), so bad input changes nothing. Its
 * listing, the meaning of "all" and the writing loop run over the same ordered table.
 * accessSelection needs no Run: it reports through its error argument, for which auth passes its
 * own error text.
 */
#include "platform/healthstore/command.h"

#include "platform/healthstore/command_run.h"

// The auth command and the access names it takes.

namespace healthstore {

namespace tool {

namespace {

// The access types in the order auth list shows them.
constexpr const char* kAccessOrder[] = {kHeartRate,
                                        kBloodPressureSystolic,
                                        kBloodPressureDiastolic,
                                        kBloodGlucose,
                                        kHeartRateVariabilitySDNN,
                                        kStepCount,
                                        kActiveEnergyBurned,
                                        kSleepAnalysis};

// notDetermined leaves the switch and shares the final return, which also covers a value outside
// the enumeration.
std::string_view statusName(AccessStatus status) {
  switch (status) {
    case AccessStatus::authorized:
      return "authorized";
    case AccessStatus::denied:
      return "denied";
    case AccessStatus::notDetermined:
      break;
  }
  return "notDetermined";
}

}  // namespace

CommandResult Run::auth(const std::vector<std::string>& words) {
  // A missing verb becomes empty text and gets the same message as an unknown one.
  const std::string verb = words.size() > 1 ? words[1] : "";
  if (verb != "list" && verb != "allow" && verb != "deny" && verb != "reset") {
    bad("auth wants list, allow, deny or reset");
    return badInput();
  }
  Arguments a(words, 2, {{"--app"}}, error_);
  if (failed()) return badInput();
  // The default replaces only a missing --app. If the result is empty, there is nobody to act for
  // and the command stops.
  const std::string app = a.value("--app").value_or(settings_.defaultApplication);
  if (app.empty()) {
    bad("auth wants --app ID (there is no application of its own)");
    return badInput();
  }
  if (verb == "list") {
    if (!a.positional.empty()) {
      bad("auth list takes no names");
      return badInput();
    }
    if (auto failure = inaccessible()) return *failure;
    for (const char* type : kAccessOrder) {
      auto status = control().access(app, type);
      // No status at all means the store could not answer, which differs from the valid answer
      // notDetermined.
      if (!status)
        return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
      core::Value line = core::Value::object();
      line["app"] = app;
      line["type"] = type;
      line["name"] = nameOfType(type);
      line["write"] = statusName(status->first);
      line["read"] = statusName(status->second);
      emit(out_, line);
    }
    return done();
  }
  // A bare allow, deny or reset is refused, not taken as "all".
  if (a.positional.empty()) {
    bad("auth " + verb + " wants all or NAME...");
    return badInput();
  }
  std::optional<AccessSelection> selection;
  // "all" has its meaning only as the sole word; next to other names it is looked up as a type
  // name.
  if (a.positional.size() == 1 && a.positional.front() == "all") {
    selection.emplace();
    for (const char* type : kAccessOrder) {
      selection->write.insert(type);
      selection->read.insert(type);
    }
  } else {
    selection = accessSelection(a.positional, error_);
  }
  if (!selection) return badInput();
  if (auto failure = inaccessible()) return *failure;
  const AccessStatus status = verb == "allow"  ? AccessStatus::authorized
                              : verb == "deny" ? AccessStatus::denied
                                               : AccessStatus::notDetermined;
  // Walks the table and not the selection, so a type must be listed in kAccessOrder for auth to
  // reach it.
  for (const char* type : kAccessOrder) {
    const bool write = selection->write.count(type) > 0;
    const bool read = selection->read.count(type) > 0;
    if (!write && !read) continue;
    // An empty optional marks a direction that was not selected: "auth deny read:steps" passes
    // none for writing and denied for reading.
    if (!control().setAccess(app, type, write ? std::optional(status) : std::nullopt,
                             read ? std::optional(status) : std::nullopt)) {
      return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
    }
  }
  return done();
}

}  // namespace tool

std::string accessTypeName(std::string_view identifier) {
  return tool::nameOfType(identifier);
}

std::optional<AccessSelection> accessSelection(const std::vector<std::string>& names,
                                               std::string& error) {
  AccessSelection out;
  for (const auto& name : names) {
    std::string_view word = name;
    bool write = true, read = true;
    // rfind from position 0 matches only at the start. One prefix is removed at most, so
    // "read:write:steps" is looked up as "write:steps" with reading selected.
    if (word.rfind("read:", 0) == 0) {
      write = false;
      word.remove_prefix(5);
    } else if (word.rfind("write:", 0) == 0) {
      read = false;
      word.remove_prefix(6);
    }
    auto type = tool::typeNamed(word, true);
    if (!type) {
      error = "unknown type name '" + name + "'";
      return std::nullopt;
    }
    // Access is kept per member, so blood-pressure adds two identifiers. The sets merge repeats,
    // and "read:steps write:steps" selects the same as "steps".
    for (const auto& t : type->accessTypes()) {
      if (write) out.write.insert(t.identifier());
      if (read) out.read.insert(t.identifier());
    }
  }
  return out;
}

}  // namespace healthstore
