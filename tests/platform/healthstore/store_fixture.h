/*
 * Turns the store's callback interface into plain blocking calls for tests. A helper makes an
 * Await, gives its setter to the store inside the callback, and sleeps in get() until the reply,
 * on another thread, delivers the value. All stores opened here and the lazily made Control work
 * on one temporary directory, which is how tests play several applications against the same data.
 */
#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/healthstore/control.h"
#include "platform/healthstore/health_store.h"
#include "platform/healthstore/testing.h"
#include "tests/platform/core/temp_dir.h"

namespace healthstore::testing {

// Waits for a reply that arrives on another thread; a reply that never comes is ended by the
// test's watchdog.
template <typename T>
class Await {
 public:
  // The function holds its own share of the promise, so a late reply can still set it after the
  // Await is gone. A promise cannot be copied but a std::function must be, which also calls for
  // the shared pointer. A second call would throw.
  std::function<void(T)> setter() {
    return [p = promise_](T value) { p->set_value(std::move(value)); };
  }
  // Usable once, as a future gives up its value; arrived() has to be asked before it.
  T get() { return future_.get(); }
  bool arrived(std::chrono::milliseconds within) {
    return future_.wait_for(within) == std::future_status::ready;
  }

 private:
  // Must be declared before future_, whose initializer reads it; members are initialized in order
  // of declaration.
  std::shared_ptr<std::promise<T>> promise_ = std::make_shared<std::promise<T>>();
  std::future<T> future_ = promise_->get_future();
};

// The fields follow the order of the callback's arguments, because the helpers fill them by
// position: set({ok, e}).
struct Outcome {
  bool success = false;
  std::optional<Error> error;
};

struct DeleteOutcome {
  bool success = false;
  std::size_t count = 0;
  std::optional<Error> error;
};

// Queries report no success flag; a missing error is the sign that they worked.
struct SamplesOutcome {
  SampleList samples;
  std::optional<Error> error;
};

struct AnchoredOutcome {
  SampleList samples;
  std::vector<DeletedObject> deleted;
  std::optional<QueryAnchor> anchor;
  std::optional<Error> error;
};

// The identifier must be one that withIdentifier() knows, as the result is dereferenced directly.
inline SampleType type(const char* identifier) {
  return *SampleType::withIdentifier(identifier);
}

inline core::Date at(double secondsSince1970) {
  return core::Date{secondsSince1970};
}

// A store in a temporary data directory with helpers that wait for each reply.
class StoreTest : public ::testing::Test {
 protected:
  static constexpr double kT0 = 1767225600;  // 2026-01-01 00:00:00 UTC

  // Runs while the members still exist: a store held by a derived fixture, the Control and the
  // directory are destroyed afterwards.
  void TearDown() override { reset(); }

  Application app(const std::string& bundle = "com.example.app") const {
    return Application{bundle, "Example " + bundle, "2.1", "iPhone17,1"};
  }
  std::unique_ptr<HealthStore> open(const std::string& bundle = "com.example.app") {
    return std::make_unique<HealthStore>(HealthStore::Options{dir.path(), app(bundle), false});
  }
  std::unique_ptr<HealthStore> openTool() {
    return std::make_unique<HealthStore>(HealthStore::Options{
        dir.path(),
        Application{"org.example.healthtool", "Health Tool", std::nullopt, std::nullopt}, true});
  }

  // Both directions of every given type for `bundle`.
  void grant(const std::string& bundle, const std::vector<const char*>& types,
             AccessStatus write = AccessStatus::authorized,
             AccessStatus read = AccessStatus::authorized) {
    // A failed ASSERT here leaves grant() alone; the test that called it records the failure and
    // carries on.
    for (const char* t : types) ASSERT_TRUE(control().setAccess(bundle, t, write, read));
  }

  // Lets go of the fixture's own handle, so that the file is opened afresh once no store holds it.
  void closeControl() { control_.reset(); }

  // Made on first use and made anew after closeControl(), so a reference obtained before that call
  // must not be used after it.
  Control& control() {
    if (!control_) control_.emplace(dir.path());
    return *control_;
  }

  // A negative end stands for "same as start": leaving it out gives an instant, while kT0 + 60
  // gives a minute. The unit text must be one that Unit::fromString() can parse.
  static std::shared_ptr<const QuantitySample> quantity(const char* typeId, double value,
                                                        const char* unit, double start,
                                                        double end = -1, Metadata metadata = {}) {
    return QuantitySample::make(type(typeId), Quantity(*Unit::fromString(unit), value), at(start),
                                at(end < 0 ? start : end), std::nullopt, std::move(metadata));
  }
  static std::shared_ptr<const QuantitySample> heartRate(double bpm, double start,
                                                         Metadata metadata = {}) {
    return quantity(kHeartRate, bpm, "count/min", start, start, std::move(metadata));
  }
  // Systolic comes first and diastolic second, and tests index objects() by that. The metadata
  // goes to the correlation, not to its members.
  static std::shared_ptr<const Correlation> bloodPressure(double systolic, double diastolic,
                                                          double when, Metadata metadata = {}) {
    return Correlation::make(type(kBloodPressure), at(when), at(when),
                             {quantity(kBloodPressureSystolic, systolic, "mmHg", when),
                              quantity(kBloodPressureDiastolic, diastolic, "mmHg", when)},
                             std::nullopt, std::move(metadata));
  }

  static Outcome save(HealthStore& store, std::vector<std::shared_ptr<const Sample>> objects) {
    Await<Outcome> reply;
    auto set = reply.setter();
    store.save(std::move(objects), [set](bool ok, std::optional<Error> e) { set({ok, e}); });
    return reply.get();
  }
  static Outcome save(HealthStore& store, std::shared_ptr<const Sample> object) {
    // The vector is spelled out so that the call goes to the batch overload above and not back to
    // this one.
    return save(store, std::vector<std::shared_ptr<const Sample>>{std::move(object)});
  }

  // An absent predicate is passed on as it is.
  static DeleteOutcome remove(HealthStore& store, const char* typeId,
                              std::optional<Predicate> predicate) {
    Await<DeleteOutcome> reply;
    auto set = reply.setter();
    store.deleteObjects(type(typeId), std::move(predicate),
                        [set](bool ok, std::size_t n, std::optional<Error> e) {
                          set({ok, n, e});
                        });
    return reply.get();
  }

  static SamplesOutcome samples(HealthStore& store, const char* typeId,
                                std::optional<Predicate> predicate = std::nullopt,
                                std::vector<SortDescriptor> sort = {}, std::size_t limit = 0) {
    Await<SamplesOutcome> reply;
    auto set = reply.setter();
    // SampleQuery takes the limit before the sort order, the reverse of this helper's parameters.
    store.execute(std::make_shared<SampleQuery>(
        type(typeId), std::move(predicate), limit, std::move(sort),
        [set](std::shared_ptr<SampleQuery>, SampleList list, std::optional<Error> e) {
          set({std::move(list), e});
        }));
    return reply.get();
  }

  static AnchoredOutcome anchored(HealthStore& store, const char* typeId,
                                  std::optional<QueryAnchor> anchor,
                                  std::optional<Predicate> predicate = std::nullopt,
                                  std::size_t limit = 0) {
    Await<AnchoredOutcome> reply;
    auto set = reply.setter();
    // Here predicate and anchor change places: the helper takes the anchor first, the query the
    // predicate.
    store.execute(std::make_shared<AnchoredObjectQuery>(
        type(typeId), std::move(predicate), std::move(anchor), limit,
        [set](std::shared_ptr<AnchoredObjectQuery>, SampleList list,
              std::vector<DeletedObject> deleted, std::optional<QueryAnchor> next,
              std::optional<Error> e) {
          set({std::move(list), std::move(deleted), next, e});
        }));
    return reply.get();
  }

  // Keeps the order of the list, so comparing the result with a vector also checks the order.
  static std::vector<std::string> uuids(const SampleList& list) {
    std::vector<std::string> out;
    for (const auto& s : list) out.push_back(s->uuid());
    return out;
  }

  // Declared ahead of control_, so it is destroyed after it.
  core::testing::TempDir dir;

 private:
  std::optional<Control> control_;
};

}  // namespace healthstore::testing
