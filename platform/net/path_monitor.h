#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace core {
class DispatchQueue;
}

namespace net {

struct NetworkPath {
  enum class Status { kSatisfied, kUnsatisfied, kRequiresConnection };

  Status status = Status::kUnsatisfied;
  // The usable interfaces (up, not loopback, holding a default route), sorted by name.
  std::vector<std::string> interfaces;

  friend bool operator==(const NetworkPath&, const NetworkPath&) = default;
};

// Network availability: a path is satisfied while some interface other than loopback is up and
// holds a default route. A started monitor reports the current path once, then every change,
// through its update handler on the queue it was started on. Changes are watched through a
// netlink socket (or, where none can be opened, by polling every few seconds).
class PathMonitor : public std::enable_shared_from_this<PathMonitor> {
 public:
  using UpdateHandler = std::function<void(const NetworkPath&)>;

  static std::shared_ptr<PathMonitor> make();

  PathMonitor() = default;
  ~PathMonitor();
  PathMonitor(const PathMonitor&) = delete;
  PathMonitor& operator=(const PathMonitor&) = delete;

  // Set before start().
  void setPathUpdateHandler(UpdateHandler handler);
  // Once; later calls do nothing.
  void start(std::shared_ptr<core::DispatchQueue> queue);
  // No update is delivered once cancel() returns... except one already running on its queue.
  void cancel();
  // The last path this monitor saw; unsatisfied before start().
  NetworkPath currentPath() const;

  // The system's path now.
  static NetworkPath systemPath();

  // The pieces systemPath() reads, open for tests on fixed text.
  // Interfaces with an IPv4 default route, from /proc/net/route.
  static std::vector<std::string> defaultRouteInterfacesIPv4(std::string_view procNetRoute);
  // Interfaces with an IPv6 default route, from /proc/net/ipv6_route.
  static std::vector<std::string> defaultRouteInterfacesIPv6(std::string_view procNetIpv6Route);
  // One address of an interface as getifaddrs lists it: the interface's name and its IFF_ flags.
  struct InterfaceAddress {
    std::string name;
    unsigned flags = 0;
  };
  // The interfaces that are up and running and not loopback, sorted, each once.
  static std::vector<std::string> liveInterfaces(const std::vector<InterfaceAddress>& addresses);

  // While alive, monitors started in its lifetime watch the played paths instead of the
  // system; play() delivers a path to each of them, changed or not. Scopes do not nest.
  class TestingScope {
   public:
    explicit TestingScope(NetworkPath initial = {});
    ~TestingScope();
    TestingScope(const TestingScope&) = delete;
    TestingScope& operator=(const TestingScope&) = delete;

    void play(NetworkPath path);
    // A satisfied path on one interface ("eth0"), or an unsatisfied one.
    void playSatisfied(bool satisfied);
  };

  // Used by the system watcher and the testing scope.
  void receive(const NetworkPath& path, bool always);

 private:
  mutable std::mutex mutex_;
  UpdateHandler handler_;
  std::shared_ptr<core::DispatchQueue> queue_;
  std::optional<NetworkPath> last_;
  bool started_ = false;
  bool cancelled_ = false;
};

}  // namespace net
