#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace views {

// Views set aside for reuse, by reuse identifier; the most recently parked comes back first.
template <class T>
class ReuseQueue {
 public:
  void park(const std::string& identifier, std::shared_ptr<T> view) {
    queues_[identifier].push_back(std::move(view));
  }
  std::shared_ptr<T> take(const std::string& identifier) {
    auto it = queues_.find(identifier);
    if (it == queues_.end() || it->second.empty()) return nullptr;
    std::shared_ptr<T> v = std::move(it->second.back());
    it->second.pop_back();
    return v;
  }
  std::size_t size(const std::string& identifier) const {
    auto it = queues_.find(identifier);
    return it == queues_.end() ? 0 : it->second.size();
  }
  void clear() { queues_.clear(); }

 private:
  std::map<std::string, std::vector<std::shared_ptr<T>>> queues_;
};

}  // namespace views
