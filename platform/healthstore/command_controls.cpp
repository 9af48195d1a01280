/*
 * Arms, lists and clears faults, switches the device's availability and reports the store's state,
 * all through control(). Each method checks its words first, then calls inaccessible(), and only
 * then reads or writes. Unusable words end in badInput() and a failing store in storeFailed(),
 * while results go to out_ as JSON lines before done(). Clearing a fault by ID is the one case
 * where bad input shows only after the store has been asked.
 */
#include "platform/healthstore/command_run.h"

// The commands that set and show the store itself: fault, device and status.

namespace healthstore::tool {

namespace {

std::string_view frequencyName(BackgroundFrequency frequency) {
  switch (frequency) {
    case BackgroundFrequency::immediate:
      return "immediate";
    case BackgroundFrequency::hourly:
      return "hourly";
    case BackgroundFrequency::daily:
      return "daily";
    case BackgroundFrequency::weekly:
      return "weekly";
  }
  // Reached only for a value outside the enumeration, since each case returns.
  return "hourly";
}

}  // namespace

CommandResult Run::fault(const std::vector<std::string>& words) {
  const std::string verb = words.size() > 1 ? words[1] : "";
  if (verb == "list" || verb == "clear") {
    // The count includes "fault" and the verb: "fault list" is two words and "fault clear 3" is
    // three.
    if (words.size() > (verb == "list" ? 2u : 3u)) {
      bad("fault " + verb + " takes " + (verb == "list" ? "nothing more" : "at most one ID"));
      return badInput();
    }
    // Stays empty for list and for a clear without an ID.
    std::optional<std::int64_t> id;
    if (words.size() == 3) {
      id = wholeNumber(words[2]);
      if (!id) {
        bad("'" + words[2] + "' is not a fault ID");
        return badInput();
      }
    }
    if (auto failure = inaccessible()) return *failure;
    if (verb == "clear") {
      if (!control().clearFaults(id)) {
        // A false result is read in two ways. With an ID it means that no such fault is armed,
        // which is bad input; without one there is nothing to mismatch, so the store failed.
        if (id) {
          bad("no fault " + words[2] + " is armed");
          return badInput();
        }
        return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
      }
      return done();
    }
    for (const auto& f : control().faults()) {
      core::Value line = core::Value::object();
      line["fault"] = f.id;
      line["operation"] = operationName(f.operation);
      if (f.type) line["type"] = *f.type;
      if (f.application) line["app"] = *f.application;
      // A fault that stays until cleared has 0 here, and its line leaves the field out.
      if (f.times > 0) line["times"] = f.times;
      // A fault without a code prints the same word that --code takes for it.
      line["code"] = f.code ? std::string(faultCodeName(*f.code)) : std::string("not-completed");
      emit(out_, line);
    }
    return done();
  }
  if (verb != "add") {
    bad("fault wants add, list or clear");
    return badInput();
  }
  Arguments a(words, 2, {{"--type"}, {"--app"}, {"--times"}, {"--code"}}, error_);
  if (failed()) return badInput();
  if (a.positional.size() != 1) {
    bad("fault add wants one OPERATION (authorize, save, delete, samples, anchored, observer or "
        "background)");
    return badInput();
  }
  // The checks from here on do not return one by one; the failed() test after the last option
  // stops the command before the store is touched.
  Fault f;
  if (auto op = operationFromName(a.positional.front())) {
    f.operation = *op;
  } else {
    bad("unknown operation '" + a.positional.front() + "'");
  }
  if (auto name = a.value("--type")) {
    // Members are allowed, so a fault can be tied to bp-systolic alone.
    if (auto type = kind(*name, true)) f.type = type->identifier();
  }
  f.application = a.value("--app");
  // 0, like leaving the option out, arms a fault that stays until it is cleared.
  if (auto text = a.value("--times")) {
    const auto times = wholeNumber(*text);
    // wholeNumber lets negative numbers through, so "-1" is caught here and gets the same message
    // as "2.5".
    if (times && *times >= 0) {
      f.times = *times;
    } else {
      bad("--times wants a whole number of at least 0 (0: until cleared)");
    }
  }
  // Set before --code is read, so an empty code can come only from an explicit not-completed.
  f.code = ErrorCode::databaseInaccessible;
  if (auto code = a.value("--code")) {
    if (*code == "not-completed") {
      f.code.reset();
      // Relies on the operation having been read above, so that step must stay ahead of the
      // options.
      if (f.operation != Operation::authorize) bad("not-completed is for authorize only");
    } else if (auto known = faultCodeFromName(*code)) {
      f.code = *known;
    } else {
      bad("unknown code '" + *code + "'");
    }
  }
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;
  auto id = control().addFault(f);
  if (!id) return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  core::Value line = core::Value::object();
  // This is the ID that "fault clear" takes.
  line["fault"] = *id;
  emit(out_, line);
  return done();
}

CommandResult Run::device(const std::vector<std::string>& words) {
  // The exact count also protects the access to words[1], since the size is tested first.
  if (words.size() != 2 || (words[1] != "available" && words[1] != "unavailable")) {
    bad("device wants available or unavailable");
    return badInput();
  }
  if (auto failure = inaccessible()) return *failure;
  if (!control().setDeviceAvailable(words[1] == "available")) {
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }
  return done();
}

// ---- status ----

CommandResult Run::status(const std::vector<std::string>& words) {
  if (words.size() != 1) {
    bad("status takes nothing more");
    return badInput();
  }
  if (auto failure = inaccessible()) return *failure;
  auto counts = control().counts();
  auto sequence = control().sequence();
  auto available = control().deviceAvailable();
  // All three answers are needed before the line is built, so a failed read never prints a partial
  // status.
  if (!counts || !sequence || !available) {
    return storeFailed(Error::make(ErrorCode::databaseInaccessible).localizedDescription);
  }
  core::Value line = core::Value::object();
  line["objects"] = counts->first;
  line["tombstones"] = counts->second;
  line["sequence"] = *sequence;
  line["available"] = *available;
  line["faults"] = control().faults().size();
  // Filled from the registered deliveries and added even when empty, so readers find the key in
  // each status line.
  core::Value deliveries = core::Value::array();
  for (const auto& b : control().backgroundDeliveries()) {
    core::Value d = core::Value::object();
    d["app"] = b.app;
    d["type"] = b.type;
    d["frequency"] = frequencyName(b.frequency);
    d["missed"] = b.missed;
    deliveries.push_back(d);
  }
  line["backgroundDelivery"] = deliveries;
  emit(out_, line);
  return done();
}

}  // namespace healthstore::tool
