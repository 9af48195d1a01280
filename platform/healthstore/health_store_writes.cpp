/*
 * Carries out saves and deletions on the database queue. Availability, injected faults and write
 * access are checked in that order, and the database is changed only once all have passed. Results
 * go back through the reply gate and are dropped when the store is gone.
 */
#include "platform/healthstore/health_store.h"

#include <mutex>
#include <variant>

#include "platform/healthstore/health_store_state.h"

// Saves and deletions of this application's objects.

namespace healthstore {

namespace {

using detail::Database;

}  // namespace

// A null object is not caught here: it travels as a batch of one and is refused on the queue.
void HealthStore::save(std::shared_ptr<const Sample> object, Completion completion) {
  save(std::vector<std::shared_ptr<const Sample>>{std::move(object)}, std::move(completion));
}

void HealthStore::save(std::vector<std::shared_ptr<const Sample>> objects, Completion completion) {
  state_->onQueue([objects = std::move(objects), completion = std::move(completion)](State& s) {
    auto fail = [&](std::optional<Error> error) {
      s.reply(Operation::save, [completion, error] { completion(false, error); });
    };
    if (auto error = s.unavailable()) return fail(error);
    if (objects.empty()) return fail(Error::invalidArgument("no objects to save"));
    std::vector<std::string> types;
    // One null object refuses the whole batch. This has to come before the fault lookup, which
    // needs the type of each object.
    for (const auto& object : objects) {
      if (!object) return fail(Error::invalidArgument("no object"));
      types.push_back(object->sampleType().identifier());
    }
    if (auto f = s.fault(Operation::save, types)) return fail(*f);
    // Access is checked for all objects first, so a batch with one forbidden type writes nothing.
    for (const auto& object : objects) {
      if (auto error = s.writeAccess(object->sampleType())) return fail(error);
    }
    auto result = s.db->save(s.client, objects);
    if (auto* error = std::get_if<Error>(&result)) return fail(*error);
    const auto& saved = std::get<Database::SaveResult>(result);
    // Ignored objects do not make the save fail; they are only put on record for the test hooks.
    if (!saved.ignored.empty()) {
      std::lock_guard lock(registers().mutex);
      registers().ignored.insert(registers().ignored.end(), saved.ignored.begin(),
                                 saved.ignored.end());
    }
    s.reply(Operation::save, [completion] { completion(true, std::nullopt); });
  });
}

void HealthStore::deleteObject(std::shared_ptr<const Sample> object, Completion completion) {
  // Refused by way of the queue and the reply gate, so the caller gets this error in the same way
  // as the others.
  if (!object) {
    state_->onQueue([completion = std::move(completion)](State& s) {
      s.reply(Operation::remove,
              [completion] { completion(false, Error::invalidArgument("no object")); });
    });
    return;
  }
  // The number of removed objects is not passed on: any count, zero included, is reported as
  // success.
  deleteObjects(
      object->sampleType(), Predicate::objectWithUUID(object->uuid()),
      [completion = std::move(completion)](bool success, std::size_t, std::optional<Error> error) {
        completion(success, std::move(error));
      });
}

void HealthStore::deleteObjects(const SampleType& type, std::optional<Predicate> predicate,
                                DeleteCompletion completion) {
  state_->onQueue(
      [type, predicate = std::move(predicate), completion = std::move(completion)](State& s) {
        auto fail = [&](std::optional<Error> error) {
          s.reply(Operation::remove, [completion, error] { completion(false, 0, error); });
        };
        if (auto error = s.unavailable()) return fail(error);
        if (auto f = s.fault(Operation::remove, {type.identifier()})) return fail(*f);
        if (auto error = s.writeAccess(type)) return fail(error);
        auto result = s.db->remove(s.client, type, predicate);
        if (auto* error = std::get_if<Error>(&result)) return fail(*error);
        const std::size_t count = std::get<std::size_t>(result);
        s.reply(Operation::remove, [completion, count] { completion(true, count, std::nullopt); });
      });
}

}  // namespace healthstore
