#include "platform/core/dispatch_queue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/core/clock.h"
#include "platform/core/run_loop.h"

namespace core {

namespace {

// Initialised during static initialisation, which runs on the thread that starts the process.
const std::thread::id gMainThread = std::this_thread::get_id();

thread_local const DispatchQueue::Worker* tCurrentWorker = nullptr;

// Tasks pushed to a worker and not yet finished, over all workers.
std::atomic<std::size_t> gOutstanding{0};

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
  std::deque<std::function<void()>> tasks;
  std::vector<std::thread> threads;
  std::size_t threadCount = 1;
  std::size_t idle = 0;  // threads waiting for a task
  bool stopping = false;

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
      gOutstanding.fetch_sub(1);
      lock.lock();
    }
    tCurrentWorker = nullptr;
  }

  void push(const std::shared_ptr<Worker>& self, std::function<void()> task) {
    bool notify;
    gOutstanding.fetch_add(1);
    {
      std::lock_guard lock(mutex);
      tasks.push_back(std::move(task));
      if (threads.size() < threadCount && (threads.empty() || tasks.size() > 1)) {
        threads.emplace_back(&Worker::loop, self);
      }
      // A waiting thread is woken per pending task only while there are more waiting threads
      // than tasks; the rest are picked up by threads that are already awake, which keeps a burst
      // of small tasks from paying for a wake-up each.
      notify = idle > 0 && tasks.size() <= idle;
    }
    if (notify) wake.notify_one();
  }

  void stopAndJoin() {
    std::vector<std::thread> joining;
    {
      std::lock_guard lock(mutex);
      stopping = true;
      joining.swap(threads);
    }
    wake.notify_all();
    for (auto& t : joining) {
      // The last owner may let go from inside one of the queue's own tasks; that thread cannot
      // join itself, and it finishes the queue's remaining tasks on its own.
      if (t.get_id() == std::this_thread::get_id()) {
        t.detach();
      } else {
        t.join();
      }
    }
  }
};

DispatchQueue::DispatchQueue(PassKey, Kind kind, std::string label)
    : kind_(kind), label_(std::move(label)) {
  if (kind_ == Kind::kMain) return;
  worker_ = std::make_shared<Worker>();
  if (kind_ == Kind::kGlobal) {
    worker_->threadCount = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, 8);
  }
}

DispatchQueue::~DispatchQueue() {
  if (worker_) worker_->stopAndJoin();
}

std::shared_ptr<DispatchQueue> DispatchQueue::main() {
  // The run loop it posts to is made first, so it is destroyed after the queue.
  static const auto queue =
      (RunLoop::main(), std::make_shared<DispatchQueue>(PassKey{}, Kind::kMain, "main"));
  return queue;
}

std::shared_ptr<DispatchQueue> DispatchQueue::global() {
  static const auto queue = std::make_shared<DispatchQueue>(PassKey{}, Kind::kGlobal, "global");
  return queue;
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
  if (kind_ == Kind::kGlobal || isCurrent()) {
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
