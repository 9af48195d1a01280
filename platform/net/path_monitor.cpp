#include "platform/net/path_monitor.h"

#include <ifaddrs.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/core/dispatch_queue.h"

namespace net {

namespace {

constexpr unsigned kRouteUp = 0x0001;      // RTF_UP
constexpr unsigned kRouteReject = 0x0200;  // RTF_REJECT
// Without netlink the system is looked at this often; with it, now and then all the same.
constexpr int kPollMilliseconds = 3000;
constexpr int kRecheckMilliseconds = 30000;

std::string readWhole(const char* path) {
  std::ifstream in(path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::optional<unsigned> hex(const std::string& text) {
  try {
    std::size_t used = 0;
    const unsigned long v = std::stoul(text, &used, 16);
    if (used != text.size()) return std::nullopt;
    return static_cast<unsigned>(v);
  } catch (...) {
    return std::nullopt;
  }
}

std::vector<std::string> sortedUnique(std::vector<std::string> names) {
  std::sort(names.begin(), names.end());
  names.erase(std::unique(names.begin(), names.end()), names.end());
  return names;
}

std::vector<PathMonitor::InterfaceAddress> interfaceAddresses() {
  std::vector<PathMonitor::InterfaceAddress> addresses;
  ifaddrs* list = nullptr;
  if (getifaddrs(&list) != 0) return addresses;
  for (ifaddrs* a = list; a; a = a->ifa_next) {
    if (a->ifa_name) addresses.push_back({a->ifa_name, a->ifa_flags});
  }
  freeifaddrs(list);
  return addresses;
}

struct Registry {
  std::mutex mutex;
  std::vector<std::weak_ptr<PathMonitor>> systemMonitors;
  std::vector<std::weak_ptr<PathMonitor>> testingMonitors;
  bool testing = false;
  NetworkPath testingPath;

  std::thread watcher;
  int wakeFd = -1;
  bool stopping = false;

  ~Registry() {
    {
      std::lock_guard lock(mutex);
      stopping = true;
    }
    if (wakeFd >= 0) {
      const std::uint64_t one = 1;
      [[maybe_unused]] auto n = ::write(wakeFd, &one, sizeof one);
    }
    if (watcher.joinable()) watcher.join();
    if (wakeFd >= 0) ::close(wakeFd);
  }

  static std::vector<std::shared_ptr<PathMonitor>> live(
      std::vector<std::weak_ptr<PathMonitor>>& list) {
    std::erase_if(list, [](const std::weak_ptr<PathMonitor>& w) { return w.expired(); });
    std::vector<std::shared_ptr<PathMonitor>> out;
    for (auto& w : list) {
      if (auto m = w.lock()) out.push_back(std::move(m));
    }
    return out;
  }

  // Caller holds `mutex`.
  void ensureWatcher() {
    if (watcher.joinable()) return;
    wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    watcher = std::thread([this] { watch(); });
  }

  void watch() {
    int sock = ::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC | SOCK_NONBLOCK, NETLINK_ROUTE);
    if (sock >= 0) {
      sockaddr_nl addr{};
      addr.nl_family = AF_NETLINK;
      addr.nl_groups = RTMGRP_LINK | RTMGRP_IPV4_IFADDR | RTMGRP_IPV6_IFADDR | RTMGRP_IPV4_ROUTE |
                       RTMGRP_IPV6_ROUTE;
      if (::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(sock);
        sock = -1;
      }
    }
    const int timeout = sock >= 0 ? kRecheckMilliseconds : kPollMilliseconds;
    for (;;) {
      pollfd fds[2] = {{wakeFd, POLLIN, 0}, {sock, POLLIN, 0}};
      ::poll(fds, sock >= 0 ? 2 : 1, timeout);
      {
        std::lock_guard lock(mutex);
        if (stopping) break;
      }
      if (sock >= 0 && (fds[1].revents & POLLIN)) {
        char buffer[8192];
        while (::recv(sock, buffer, sizeof buffer, 0) > 0) {
        }
      }
      const NetworkPath path = PathMonitor::systemPath();
      std::vector<std::shared_ptr<PathMonitor>> monitors;
      {
        std::lock_guard lock(mutex);
        monitors = live(systemMonitors);
      }
      for (auto& m : monitors) m->receive(path, false);
    }
    if (sock >= 0) ::close(sock);
  }
};

Registry& registry() {
  static Registry r;
  return r;
}

}  // namespace

std::shared_ptr<PathMonitor> PathMonitor::make() {
  return std::make_shared<PathMonitor>();
}

PathMonitor::~PathMonitor() = default;

void PathMonitor::setPathUpdateHandler(UpdateHandler handler) {
  std::lock_guard lock(mutex_);
  handler_ = std::move(handler);
}

void PathMonitor::start(std::shared_ptr<core::DispatchQueue> queue) {
  {
    std::lock_guard lock(mutex_);
    if (started_ || cancelled_) return;
    started_ = true;
    queue_ = std::move(queue);
  }
  Registry& r = registry();
  std::optional<NetworkPath> first;
  {
    std::lock_guard lock(r.mutex);
    if (r.testing) {
      r.testingMonitors.push_back(weak_from_this());
      first = r.testingPath;
    } else {
      r.systemMonitors.push_back(weak_from_this());
      r.ensureWatcher();
    }
  }
  receive(first ? *first : systemPath(), true);
}

void PathMonitor::cancel() {
  std::lock_guard lock(mutex_);
  cancelled_ = true;
  handler_ = nullptr;
}

NetworkPath PathMonitor::currentPath() const {
  std::lock_guard lock(mutex_);
  return last_.value_or(NetworkPath{});
}

void PathMonitor::receive(const NetworkPath& path, bool always) {
  std::shared_ptr<core::DispatchQueue> queue;
  {
    std::lock_guard lock(mutex_);
    if (!started_ || cancelled_) return;
    if (!always && last_ && *last_ == path) return;
    last_ = path;
    queue = queue_;
  }
  if (!queue) return;
  queue->async([weak = weak_from_this(), path] {
    auto self = weak.lock();
    if (!self) return;
    UpdateHandler handler;
    {
      std::lock_guard lock(self->mutex_);
      if (self->cancelled_) return;
      handler = self->handler_;
    }
    if (handler) handler(path);
  });
}

NetworkPath PathMonitor::systemPath() {
  std::vector<std::string> routed = defaultRouteInterfacesIPv4(readWhole("/proc/net/route"));
  auto v6 = defaultRouteInterfacesIPv6(readWhole("/proc/net/ipv6_route"));
  routed.insert(routed.end(), v6.begin(), v6.end());
  const std::vector<std::string> up = liveInterfaces(interfaceAddresses());
  NetworkPath path;
  for (auto& name : sortedUnique(std::move(routed))) {
    if (std::binary_search(up.begin(), up.end(), name)) path.interfaces.push_back(name);
  }
  path.status =
      path.interfaces.empty() ? NetworkPath::Status::kUnsatisfied : NetworkPath::Status::kSatisfied;
  return path;
}

std::vector<std::string> PathMonitor::liveInterfaces(
    const std::vector<InterfaceAddress>& addresses) {
  std::vector<std::string> names;
  for (const InterfaceAddress& a : addresses) {
    if ((a.flags & IFF_UP) && (a.flags & IFF_RUNNING) && !(a.flags & IFF_LOOPBACK)) {
      names.push_back(a.name);
    }
  }
  return sortedUnique(std::move(names));
}

std::vector<std::string> PathMonitor::defaultRouteInterfacesIPv4(std::string_view text) {
  std::vector<std::string> names;
  std::istringstream lines{std::string(text)};
  std::string line;
  std::getline(lines, line);  // column titles
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string iface, destination, gateway, flags, refcnt, use, metric, mask;
    if (!(fields >> iface >> destination >> gateway >> flags >> refcnt >> use >> metric >> mask)) {
      continue;
    }
    const auto f = hex(flags);
    if (destination == "00000000" && mask == "00000000" && f && (*f & kRouteUp) &&
        !(*f & kRouteReject)) {
      names.push_back(iface);
    }
  }
  return sortedUnique(std::move(names));
}

std::vector<std::string> PathMonitor::defaultRouteInterfacesIPv6(std::string_view text) {
  std::vector<std::string> names;
  std::istringstream lines{std::string(text)};
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string destination, prefix, source, sourcePrefix, nextHop, metric, refcnt, use, flags,
        iface;
    if (!(fields >> destination >> prefix >> source >> sourcePrefix >> nextHop >> metric >>
          refcnt >> use >> flags >> iface)) {
      continue;
    }
    const auto f = hex(flags);
    if (destination == std::string(32, '0') && prefix == "00" && f && (*f & kRouteUp) &&
        !(*f & kRouteReject)) {
      names.push_back(iface);
    }
  }
  return sortedUnique(std::move(names));
}

PathMonitor::TestingScope::TestingScope(NetworkPath initial) {
  Registry& r = registry();
  std::lock_guard lock(r.mutex);
  r.testing = true;
  r.testingPath = std::move(initial);
  r.testingMonitors.clear();
}

PathMonitor::TestingScope::~TestingScope() {
  Registry& r = registry();
  std::vector<std::shared_ptr<PathMonitor>> monitors;
  {
    std::lock_guard lock(r.mutex);
    r.testing = false;
    monitors = Registry::live(r.testingMonitors);
    r.testingMonitors.clear();
  }
  // A monitor made for the scope must not start hearing the real system afterwards.
  for (auto& m : monitors) m->cancel();
}

void PathMonitor::TestingScope::play(NetworkPath path) {
  Registry& r = registry();
  std::vector<std::shared_ptr<PathMonitor>> monitors;
  {
    std::lock_guard lock(r.mutex);
    r.testingPath = path;
    monitors = Registry::live(r.testingMonitors);
  }
  for (auto& m : monitors) m->receive(path, true);
}

void PathMonitor::TestingScope::playSatisfied(bool satisfied) {
  NetworkPath path;
  if (satisfied) {
    path.status = NetworkPath::Status::kSatisfied;
    path.interfaces = {"eth0"};
  }
  play(std::move(path));
}

}  // namespace net
