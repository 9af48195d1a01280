#include "platform/core/dispatch_queue.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/never_destroyed.h"
#include "platform/core/run_loop.h"

namespace core {

namespace {

// Initialised during static initialisation, which runs on the thread that starts the process.
const std::thread::id gMainThread = std::this_thread::get_id();

thread_local const DispatchQueue::Worker* tCurrentWorker = nullptr;

// Tasks pushed to a worker and not yet finished, over all workers.
std::atomic<std::size_t> gOutstanding{0};

// Told when gOutstanding falls to zero, for waitForNoWork().
struct NoWork {
  std::mutex mutex;
  std::condition_variable reached;
};
NoWork& noWork() {
  static NeverDestroyed<NoWork> n;
  return *n;
}

// A task is done: counted down only after it has run, so what it queued is counted first.
void finishedOne() {
  if (gOutstanding.fetch_sub(1) != 1) return;
  std::lock_guard lock(noWork().mutex);
  noWork().reached.notify_all();
}

// Signals the end of one block handed to another thread by sync().
struct Completion {
  std::mutex mutex;
  std::condition_variable cv;
  bool done = false;

  void finish() {
    std::lock_guard lock(mutex);
    done = true;
    cv.notify_all();
  }
  void wait() {
    std::unique_lock lock(mutex);
    cv.wait(lock, [&] { return done; });
  }
};

}  // namespace

struct DispatchQueue::Worker {
  std::mutex mutex;
  std::condition_variable wake;
  std::condition_variable finished;  // the last running thread has left the loop
  std::deque<std::function<void()>> tasks;
  std::vector<std::thread> threads;
  std::size_t threadCount = 1;
  std::size_t idle = 0;     // threads waiting for a task
  std::size_t running = 0;  // threads inside the loop
  bool stopping = false;
  std::string label;

  // Runs on each of the queue's threads. Holds the worker alive while it drains.
  static void loop(std::shared_ptr<Worker> self) {
    tCurrentWorker = self.get();
    std::unique_lock lock(self->mutex);
    for (;;) {
      if (!self->stopping && self->tasks.empty()) {
        ++self->idle;
        self->wake.wait(lock, [&] { return self->stopping || !self->tasks.empty(); });
        --self->idle;
      }
      if (self->tasks.empty()) break;
      std::function<void()> task = std::move(self->tasks.front());
      self->tasks.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      finishedOne();
      lock.lock();
    }
    // Counted down under the lock that push() takes, so a task pushed after the last thread has
    // gone is never left waiting for a thread that will not come.
    if (--self->running == 0) self->finished.notify_all();
    tCurrentWorker = nullptr;
  }

  // False once the queue has stopped and no thread is left to run anything.
  bool accepting() {
    std::lock_guard lock(mutex);
    return !stopping || running > 0;
  }

  void push(const std::shared_ptr<Worker>& self, std::function<void()> task) {
    bool notify;
    gOutstanding.fetch_add(1);
    {
      std::unique_lock lock(mutex);
      if (stopping && running == 0) {
        // Nothing will run it: dropped, outside the lock, since its captures may own queues.
        lock.unlock();
        task = nullptr;
        finishedOne();
        return;
      }
      tasks.push_back(std::move(task));
      // Every queued task beyond the waiting threads needs a thread of its own while the queue
      // may start more: a busy thread may stay busy for as long as it waits for this very task.
      if (!stopping && threads.size() < threadCount && tasks.size() > idle) {
        threads.emplace_back(&Worker::loop, self);
        ++running;
      }
      // A waiting thread is woken per pending task only while there are more waiting threads
      // than tasks; the rest are picked up by threads that are already awake, which keeps a burst
      // of small tasks from paying for a wake-up each.
      notify = idle > 0 && tasks.size() <= idle;
    }
    if (notify) wake.notify_one();
  }

  // Lets the threads finish what is queued and leave; a stopped queue starts no thread again.
  void requestStop() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    wake.notify_all();
  }

  // Waits up to `seconds` for the threads to leave the loop.
  bool waitFinished(double seconds) {
    std::unique_lock lock(mutex);
    return finished.wait_for(lock, std::chrono::duration<double>(seconds),
                             [&] { return running == 0; });
  }

  // Joins the threads that have left, or detaches them when `join` is false or when one of them
  // is the calling thread.
  void release(bool join) {
    std::vector<std::thread> leaving;
    {
      std::lock_guard lock(mutex);
      leaving.swap(threads);
    }
    for (auto& t : leaving) {
      // The last owner may let go from inside one of the queue's own tasks; that thread cannot
      // join itself, and it finishes the queue's remaining tasks on its own.
      if (!join || t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }

  void stopAndJoin() {
    requestStop();
    release(true);
  }
};

namespace {

// Every queue's worker, so that the process can stop them all before it exits. Never destroyed:
// queues are made and let go until the very end.
struct WorkerRegistry {
  std::mutex mutex;
  std::vector<std::weak_ptr<DispatchQueue::Worker>> workers;
  std::size_t pruneAt = 64;
  bool exiting = false;

  static WorkerRegistry& shared() {
    static NeverDestroyed<WorkerRegistry> registry;
    return *registry;
  }

  // False once the process has begun to exit: the worker is then born stopped.
  bool add(const std::shared_ptr<DispatchQueue::Worker>& worker) {
    std::lock_guard lock(mutex);
    if (exiting) return false;
    if (workers.size() >= pruneAt) {
      std::erase_if(workers, [](const auto& w) { return w.expired(); });
      pruneAt = std::max<std::size_t>(64, workers.size() * 2);
    }
    workers.push_back(worker);
    return true;
  }

  std::vector<std::shared_ptr<DispatchQueue::Worker>> closeForExit() {
    std::lock_guard lock(mutex);
    exiting = true;
    std::vector<std::shared_ptr<DispatchQueue::Worker>> live;
    for (const auto& w : workers) {
      if (auto worker = w.lock()) live.push_back(std::move(worker));
    }
    workers.clear();
    return live;
  }
};

}  // namespace

DispatchQueue::DispatchQueue(PassKey, Kind kind, std::string label)
    : kind_(kind), label_(std::move(label)) {
  if (kind_ == Kind::kMain) return;
  worker_ = std::make_shared<Worker>();
  worker_->label = label_;
  if (kind_ == Kind::kGlobal) {
    worker_->threadCount = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  }
  if (!WorkerRegistry::shared().add(worker_)) worker_->stopping = true;
}

DispatchQueue::~DispatchQueue() {
  if (worker_) worker_->stopAndJoin();
}

// The process-wide queues are never destroyed: work still running on another thread while the
// process exits may post to them.
std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  static NeverDestroyed<std::shared_ptr<DispatchQueue>> queue(
      std::make_shared<DispatchQueue>(PassKey{}, Kind::kMain, "main"));
  return *queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static NeverDestroyed<std::shared_ptr<DispatchQueue>> queue(
      std::make_shared<DispatchQueue>(PassKey{}, Kind::kGlobal, "global"));
  return *queue;
}

bool DispatchQueue::finishAllBeforeExit(double timeoutSeconds) {
  std::vector<std::shared_ptr<Worker>> workers = WorkerRegistry::shared().closeForExit();
  // Delayed work not yet due is dropped: it would only reach queues that no longer run.
  detail::stopRealScheduler();
  for (const auto& worker : workers) worker->requestStop();
  const double deadline = Clock::real().now() + std::max(0.0, timeoutSeconds);
  bool allFinished = true;
  for (const auto& worker : workers) {
    for (;;) {
      // A task may be waiting for the main thread (main()->sync), so the main loop keeps running.
      if (isMainThread()) RunLoop::main().runPending();
      if (worker->waitFinished(0.002)) break;
      if (Clock::real().now() >= deadline) {
        std::fprintf(stderr, "dispatch queue \"%s\" still busy at exit\n", worker->label.c_str());
        allFinished = false;
        break;
      }
    }
  }
  for (const auto& worker : workers) worker->release(allFinished);
  return allFinished;
}

std::shared_ptr<DispatchQueue> DispatchQueue::make(std::string label) {
  return std::make_shared<DispatchQueue>(PassKey{}, Kind::kSerial, std::move(label));
}

bool DispatchQueue::isMainThread() {
  return std::this_thread::get_id() == gMainThread;
}

std::size_t DispatchQueue::outstandingWork() {
  return gOutstanding.load();
}

bool DispatchQueue::waitForNoWork(double realSeconds) {
  std::unique_lock lock(noWork().mutex);
  return waitAtMost(noWork().reached, lock, realSeconds, [] { return gOutstanding.load() == 0; });
}

bool DispatchQueue::isCurrent() const {
  if (kind_ == Kind::kMain) return isMainThread();
  return tCurrentWorker == worker_.get();
}

void DispatchQueue::async(std::function<void()> block) {
  if (kind_ == Kind::kMain) {
    RunLoop::main().perform(std::move(block));
  } else {
    worker_->push(worker_, std::move(block));
  }
}

void DispatchQueue::asyncAfter(double seconds, std::function<void()> block) {
  detail::scheduleAfter(seconds, shared_from_this(), std::move(block));
}

void DispatchQueue::sync(const std::function<void()>& block) {
  // A serial queue that has stopped for the process's exit runs nothing more: the caller runs
  // the block itself rather than wait for ever.
  if (kind_ == Kind::kGlobal || isCurrent() || (worker_ && !worker_->accepting())) {
    block();
    return;
  }
  auto completion = std::make_shared<Completion>();
  async([&block, completion] {
    block();
    completion->finish();
  });
  completion->wait();
}

}  // namespace core
