#pragma once

#include <memory>
#include <utility>

#include "platform/core/dispatch_queue.h"

// Runs `step(object)` on the main queue, unless `weak`'s object is gone by then. The outside
// services answer on queues of their own; what their answers change lives on the main thread.
template <typename T, typename Step>
void onMainWhileAlive(std::weak_ptr<T> weak, Step step) {
  core::DispatchQueue::main()->async([weak = std::move(weak), step = std::move(step)]() mutable {
    if (auto self = weak.lock()) step(*self);
  });
}
