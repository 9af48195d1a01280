/*
 * Checks how network state is derived and how it is delivered. The first tests feed literal
 * routing tables and interface flags to static PathMonitor functions, so they don't depend on the
 * machine's network. The later ones play paths through a TestingScope to a started monitor and
 * collect what its handler receives on a dispatch queue. Since delivery is asynchronous, they
 * drain the queue with an empty sync before looking at the results.
 */
#include "platform/net/path_monitor.h"

#include <gtest/gtest.h>
#include <net/if.h>

#include <string>
#include <vector>

#include "platform/core/dispatch_queue.h"

namespace net {
namespace {

using Status = NetworkPath::Status;

TEST(PathMonitorTest, DefaultRoutesAreReadFromTheKernelsIPv4Table) {
  // A default route has a zero destination and a zero mask. Flags are hexadecimal: 0001 is up,
  // 0002 gateway and 0200 reject, so 0003 qualifies and 0201 does not.
  const char* table =
      "Iface\tDestination\tGateway \tFlags\tRefCnt\tUse\tMetric\tMask\t\tMTU\tWindow\tIRTT\n"
      "wlan0\t00000000\t0101A8C0\t0003\t0\t0\t600\t00000000\t0\t0\t0\n"
      "wlan0\t0001A8C0\t00000000\t0001\t0\t0\t600\t00FFFFFF\t0\t0\t0\n"
      "eth1\t0000000A\t00000000\t0001\t0\t0\t0\t000000FF\t0\t0\t0\n"
      "eth2\t00000000\t0101A8C0\t0002\t0\t0\t0\t00000000\t0\t0\t0\n"
      "tun0\t00000000\t00000000\t0201\t0\t0\t0\t00000000\t0\t0\t0\n"
      "eth0\t00000000\t0100000A\t0003\t0\t0\t100\t00000000\t0\t0\t0\n"
      "broken line\n";
  // eth1: not a default route; eth2: route down; tun0: a reject route.
  EXPECT_EQ(PathMonitor::defaultRouteInterfacesIPv4(table),
            (std::vector<std::string>{"eth0", "wlan0"}));
  // An empty table gives no interfaces and is not an error.
  EXPECT_TRUE(PathMonitor::defaultRouteInterfacesIPv4("").empty());
}

TEST(PathMonitorTest, DefaultRoutesAreReadFromTheKernelsIPv6Table) {
  // An IPv6 address is written as 32 hex digits without colons, so this is the all-zero address;
  // with prefix length 00 it means the default route.
  const std::string zero(32, '0');
  const std::string table =
      zero + " 00 " + zero + " 00 fe800000000000000000000000000001 00000400 00000001 00000000 " +
      "00000003     eth0\n" + "fe800000000000000000000000000000 40 " + zero + " 00 " + zero +
      " 00000100 00000001 00000000 00000001     eth0\n" + zero + " 00 " + zero + " 00 " + zero +
      " ffffffff 00000001 00000000 00200200       lo\n" + "garbage\n";
  // The fe80 route has prefix 40, which is 64 in hex, and so is not a default. The lo route is
  // one, but its flags 00200200 contain the reject bit 0200 and lack the up bit.
  EXPECT_EQ(PathMonitor::defaultRouteInterfacesIPv6(table), (std::vector<std::string>{"eth0"}));
}

TEST(PathMonitorTest, OnlyInterfacesThatAreUpRunningAndNotLoopbackAreLive) {
  using Address = PathMonitor::InterfaceAddress;
  struct Case {
    const char* name;
    std::vector<Address> addresses;
    std::vector<std::string> live;
  };
  // Both bits are required: an interface can be up without a carrier, and then it is not running.
  const unsigned live = IFF_UP | IFF_RUNNING;
  const Case cases[] = {
      {"none listed", {}, {}},
      {"up and running", {{"eth0", live}}, {"eth0"}},
      {"up, no carrier", {{"eth0", IFF_UP}}, {}},
      {"running but down", {{"eth0", IFF_RUNNING}}, {}},
      {"loopback", {{"lo", live | IFF_LOOPBACK}}, {}},
      {"other flags do not matter", {{"wlan0", live | IFF_BROADCAST | IFF_MULTICAST}}, {"wlan0"}},
      {"an interface of several addresses counts once, in name order",
       {{"wlan0", live}, {"eth0", live}, {"wlan0", live}, {"lo", live | IFF_LOOPBACK}},
       {"eth0", "wlan0"}},
  };
  for (const Case& c : cases) EXPECT_EQ(PathMonitor::liveInterfaces(c.addresses), c.live) << c.name;
}

TEST(PathMonitorTest, AStartedMonitorReportsTheCurrentPathThenEveryPlayedOneOnItsQueue) {
  PathMonitor::TestingScope scope;
  auto queue = core::DispatchQueue::make("test.path");
  auto monitor = PathMonitor::make();
  std::vector<NetworkPath> seen;
  bool allOnQueue = true;
  monitor->setPathUpdateHandler([&](const NetworkPath& p) {
    allOnQueue = allOnQueue && queue->isCurrent();
    seen.push_back(p);
  });

  scope.playSatisfied(true);  // before start: not delivered
  // The empty block runs after whatever was queued before it, so a wrongly delivered path would
  // already be in seen.
  queue->sync([] {});
  EXPECT_TRUE(seen.empty());

  monitor->start(queue);
  scope.playSatisfied(false);
  scope.playSatisfied(true);
  scope.playSatisfied(true);  // the same path again still arrives (a change of network)
  queue->sync([] {});
  // One report for the start itself plus the three paths played after it.
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].status, Status::kSatisfied);  // current at start
  EXPECT_EQ(seen[1].status, Status::kUnsatisfied);
  EXPECT_EQ(seen[2].status, Status::kSatisfied);
  EXPECT_EQ(seen[2].interfaces, std::vector<std::string>{"eth0"});
  EXPECT_TRUE(allOnQueue);
  EXPECT_EQ(monitor->currentPath().status, Status::kSatisfied);

  monitor->cancel();
  // A cancelled monitor ignores later paths, so the count below stays at four.
  scope.playSatisfied(false);
  queue->sync([] {});
  EXPECT_EQ(seen.size(), 4u);
}

TEST(PathMonitorTest, AMonitorThatIsGoneGetsNothingAndHurtsNothing) {
  PathMonitor::TestingScope scope(NetworkPath{Status::kSatisfied, {"wlan0"}});
  auto queue = core::DispatchQueue::make("test.path");
  int calls = 0;
  {
    auto monitor = PathMonitor::make();
    monitor->setPathUpdateHandler([&](const NetworkPath&) { ++calls; });
    monitor->start(queue);
    // Lets the report made at start arrive while the monitor still exists; without this wait the
    // expected single call would depend on timing.
    queue->sync([] {});
  }
  // The monitor is destroyed by now but the scope still plays a path, which must not reach the old
  // handler.
  scope.playSatisfied(false);
  queue->sync([] {});
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace net
