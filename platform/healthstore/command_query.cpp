/*
 * Turns the words of a query command into a sample query or an anchored query, runs it on a
 * HealthStore of its own and prints a line for each result. The words are checked first, and bad
 * input ends the command before the HealthStore is built. The query's callback hands its reply to
 * a Waiter on which the calling thread blocks, so that the query reads like a plain call. An
 * anchored run prints samples, then deletions, then the next anchor, which a later run can pass
 * back with --anchor.
 */
#include <condition_variable>
#include <memory>
#include <mutex>

#include "platform/healthstore/command_run.h"

// The query command: a sample or anchored query run through a store, as an application runs it.

namespace healthstore::tool {

namespace {

// Runs a query on the store and waits for its one reply.
template <typename Result>
class Waiter {
 public:
  void set(Result result) {
    std::lock_guard lock(mutex_);
    result_ = std::move(result);
    cv_.notify_all();
  }
  Result wait() {
    std::unique_lock lock(mutex_);
    // The predicate covers a reply that came before the wait began as well as a wakeup without
    // one. There is no time limit: only a reply ends the wait.
    cv_.wait(lock, [&] { return result_.has_value(); });
    // The result is moved out while the optional stays filled, so this is for one call per Waiter.
    return std::move(*result_);
  }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
  std::optional<Result> result_;
};

}  // namespace

CommandResult Run::query(const std::vector<std::string>& words) {
  const bool anchored = words.size() > 1 && words[1] == "anchored";
  if (words.size() < 2 || (!anchored && words[1] != "samples")) {
    bad("query wants samples or anchored");
    return badInput();
  }
  // Each form has its own rules, so --to or --sort with anchored, or --anchor with samples, is
  // refused as an unknown option.
  Arguments a =
      anchored ? Arguments(words, 2, {{"--app"}, {"--anchor"}, {"--from"}, {"--limit"}}, error_)
               : Arguments(words, 2,
                           {{"--app"},
                            {"--from"},
                            {"--to"},
                            {"--strict-start", false},
                            {"--strict-end", false},
                            {"--sort"},
                            {"--limit"}},
                           error_);
  if (failed()) return badInput();
  if (a.positional.size() != 1) {
    bad(std::string("query ") + words[1] + " wants one KIND");
    return badInput();
  }
  // From here on bad input is noted and the checks run on; bad() keeps the first message. The
  // failed() check further down must come before *type is used, as type is empty for an unknown
  // kind.
  auto type = kind(a.positional.front(), true);
  auto from = timeOption(a, "--from");
  auto to = timeOption(a, "--to");
  const auto limit = positive(a, "--limit");
  if (a.has("--strict-start") && a.has("--strict-end")) {
    bad("--strict-start and --strict-end exclude each other");
  }
  std::vector<SortDescriptor> sort;
  if (auto key = a.value("--sort")) {
    if (*key == "start" || *key == "-start") {
      // The flag is true for the plain word and false for the one with a leading minus.
      sort.push_back({SortKey::startDate, *key == "start"});
    } else if (*key == "end" || *key == "-end") {
      sort.push_back({SortKey::endDate, *key == "end"});
    } else {
      bad("--sort wants start, -start, end or -end");
    }
  }
  std::optional<QueryAnchor> anchor;
  if (auto text = a.value("--anchor")) {
    // Text that is not base64 and bytes that are no archived anchor both leave `anchor` empty, so
    // one message serves for both.
    auto data = core::base64Decode(*text);
    if (data) anchor = QueryAnchor::fromArchivedData(*data);
    if (!anchor) bad("--anchor '" + *text + "' is not an anchor");
  }
  if (failed()) return badInput();
  if (auto failure = inaccessible()) return *failure;

  HealthStore::Options options;
  options.dataDirectory = settings_.dataDirectory;
  if (auto app = a.value("--app")) {
    // The one word given serves as both bundle and source name, and asTool is left at its default.
    options.application = Application{*app, *app, std::nullopt, std::nullopt};
  } else {
    options.application = Application{kDefaultBundle, kDefaultSource, std::nullopt, std::nullopt};
    options.asTool = true;
  }
  HealthStore store(options);
  std::optional<Predicate> predicate;
  if (from || to) {
    const unsigned strict = a.has("--strict-start") ? kQueryOptionStrictStartDate
                            : a.has("--strict-end") ? kQueryOptionStrictEndDate
                                                    : kQueryOptionNone;
    // Either bound may be empty. For an anchored query `to` is, as its rules have no --to.
    predicate = Predicate::samplesWithDates(from, to, strict);
  }
  const std::size_t max = limit ? static_cast<std::size_t>(*limit) : kObjectQueryNoLimit;
  if (!anchored) {
    // Shared with the callback, so that the mutex and the condition variable outlive a set() that
    // is still returning when wait() is done.
    auto waiter = std::make_shared<Waiter<std::pair<SampleList, std::optional<Error>>>>();
    store.execute(std::make_shared<SampleQuery>(
        *type, predicate, max, sort,
        [waiter](std::shared_ptr<SampleQuery>, SampleList samples, std::optional<Error> error) {
          waiter->set({std::move(samples), std::move(error)});
        }));
    auto [samples, error] = waiter->wait();
    if (error) return storeFailed(error->localizedDescription);
    for (const auto& s : samples) emit(out_, sampleJson(*s));
    return done();
  }
  struct Anchored {
    SampleList samples;
    std::vector<DeletedObject> deleted;
    std::optional<QueryAnchor> anchor;
    std::optional<Error> error;
  };
  auto waiter = std::make_shared<Waiter<Anchored>>();
  store.execute(std::make_shared<AnchoredObjectQuery>(
      *type, predicate, anchor, max,
      [waiter](std::shared_ptr<AnchoredObjectQuery>, SampleList samples,
               std::vector<DeletedObject> deleted, std::optional<QueryAnchor> next,
               std::optional<Error> error) {
        waiter->set({std::move(samples), std::move(deleted), std::move(next), std::move(error)});
      }));
  Anchored found = waiter->wait();
  if (found.error) return storeFailed(found.error->localizedDescription);
  for (const auto& s : found.samples) emit(out_, sampleJson(*s));
  for (const auto& d : found.deleted) {
    core::Value line = core::Value::object();
    line["deleted"] = d.uuid;
    emit(out_, line);
  }
  if (found.anchor) {
    core::Value line = core::Value::object();
    line["anchor"] = core::base64Encode(found.anchor->archivedData());
    emit(out_, line);
  }
  return done();
}

}  // namespace healthstore::tool
