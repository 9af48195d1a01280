#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "platform/core/time_limit.h"

namespace core {

// Work queues.
//  - main(): runs on the main thread through RunLoop::main() (or inline in VirtualClock::advance).
//  - make(label): a serial queue with its own thread; tasks run one at a time, first in first out.
//    The thread starts with the first task and is joined when the queue is destroyed, after the
//    tasks already queued have run.
//  - global(): a pool of threads; tasks may run concurrently.
//
// sync() runs a block and returns once it has finished:
//  - main: from the main thread it runs inline; from another thread it waits for the main run
//    loop to run it.
//  - serial: from another thread it waits its turn. Calling sync on the serial queue you are
//    already running on is a programming error that would deadlock; it is detected and the block
//    runs inline instead.
//  - global: runs inline on the calling thread.
// A block given to sync must not, directly or through others, wait for the calling queue.
//
// main() and global() are never destroyed. At the end of main, before static objects are
// destroyed, the program calls finishAllBeforeExit(), so that no queue's thread runs a task while
// the process exits.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  enum class Kind { kMain, kSerial, kGlobal };

  static std::shared_ptr<DispatchQueue> main();
  static std::shared_ptr<DispatchQueue> global();
  static std::shared_ptr<DispatchQueue> make(std::string label);

  // The main thread is the one that started the process.
  static bool isMainThread();

  // Tasks queued or running on every serial queue and the global pool (delayed blocks count
  // once they fall due). With the main queue's pending count, what a host waits for to call the
  // process settled.
  static std::size_t outstandingWork();
  // Blocks until outstandingWork() is zero, up to `realSeconds` of real time (by default as
  // long as that takes); answers whether it is. A task is counted until it has run, and what it
  // queues is counted before that, so zero means every queue has drained (the main queue's tasks
  // are not counted).
  static bool waitForNoWork(double realSeconds = kNoTimeLimit);
  // For the end of main: every serial queue and the pool finish the tasks they hold (and those
  // these queue in turn) and their threads are joined; main-queue work keeps running meanwhile,
  // so a task waiting for the main thread can finish. From then on a serial or global queue
  // starts no thread: async drops the block and sync runs it on the calling thread, and delayed
  // work no longer fires. False, with the queue named on stderr, when a queue was still busy after
  // `timeoutSeconds`: its threads are left running, so the caller must leave with std::_Exit
  // instead of destroying static objects under them.
  static bool finishAllBeforeExit(double timeoutSeconds = 10);

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  void async(std::function<void()> block);
  // Delayed by `seconds` on the current clock (negative counts as zero).
  void asyncAfter(double seconds, std::function<void()> block);
  void sync(const std::function<void()>& block);

  const std::string& label() const { return label_; }
  Kind kind() const { return kind_; }
  // True while the calling thread is running a task of this queue (for main: on the main thread).
  bool isCurrent() const;

  struct Worker;

 private:
  struct PassKey {};

 public:
  DispatchQueue(PassKey, Kind kind, std::string label);

 private:
  const Kind kind_;
  const std::string label_;
  std::shared_ptr<Worker> worker_;
};

}  // namespace core
