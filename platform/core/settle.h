#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

namespace core {

// Work that threads of their own do on the main thread's behalf, which a host running on the
// virtual clock lets finish before it moves time on: without that, how far such work gets in one
// step of virtual time depends on how busy the machine is. A layer that hands work to a queue of
// its own (the camera's frame delivery, a capture session's start and stop) registers a hook
// that waits for what it has queued so far. Queues that wait on real time (the network's, the
// health store's) register none. Hooks are run on the main thread, in the order they were added.
class SettleHooks {
 public:
  // Blocks until the work queued so far has run. It must not wait for the main thread.
  using Hook = std::function<void()>;

  // Keeps its hook registered while alive.
  class Registration {
   public:
    Registration() = default;
    ~Registration() { reset(); }
    Registration(Registration&& other) noexcept : id_(other.id_) { other.id_ = 0; }
    Registration& operator=(Registration&& other) noexcept;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    void reset();
    bool isActive() const { return id_ != 0; }

   private:
    friend class SettleHooks;
    explicit Registration(std::uint64_t id) : id_(id) {}
    std::uint64_t id_ = 0;
  };

  [[nodiscard]] static Registration add(Hook hook);
  // Runs every registered hook once; answers how many there were.
  static std::size_t runAll();
  static std::size_t count();
};

}  // namespace core
