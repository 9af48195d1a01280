#include "basics/screen_metrics.h"

#include <algorithm>
#include <mutex>

#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/screen.h"

namespace {

constexpr double kDesignWidth = 402;
constexpr double kBarContentHeight = 44;
constexpr double kNotchMinimumSide = 812;

struct SharedMetrics {
  std::mutex mutex;
  Tavrillon_ScreenMetrics metrics;
  bool measured = false;
};

SharedMetrics& sharedMetrics() {
  static SharedMetrics s;
  return s;
}

}  // namespace

Tavrillon_ScreenMetrics Tavrillon_ScreenMetrics::measure() {
  Tavrillon_ScreenMetrics m;
  const gfx::Rect bounds = views::Screen::main().bounds();
  m.screenWidth = bounds.width();
  m.screenHeight = bounds.height();
  m.screenMaxSide = std::max(m.screenWidth, m.screenHeight);
  m.screenBounds = gfx::Rect(0, 0, m.screenWidth, m.screenHeight);
  // A screen without width (no display configured) keeps the design scale instead of dividing by 0.
  m.layoutScale = m.screenWidth > 0 ? kDesignWidth / m.screenWidth : 1;
  const auto scenes = views::Application::shared().connectedScenes();
  if (!scenes.empty() && scenes.front() && scenes.front()->isWindowScene()) {
    const auto& scene = static_cast<const views::WindowScene&>(*scenes.front());
    if (const auto* bar = scene.statusBarManager())
      m.statusBarHeight = bar->statusBarFrame().height();
  }
  m.navigationBarHeight = m.statusBarHeight + kBarContentHeight;
  m.isPhone = views::DeviceProfile::current().idiom == views::UserInterfaceIdiom::phone;
  m.isNotchPhone = m.isPhone && m.screenMaxSide >= kNotchMinimumSide;
  return m;
}

const Tavrillon_ScreenMetrics& Tavrillon_ScreenMetrics::shared() {
  auto& s = sharedMetrics();
  std::lock_guard lock(s.mutex);
  if (!s.measured) {
    s.metrics = measure();
    s.measured = true;
  }
  return s.metrics;
}

void Tavrillon_ScreenMetrics::resetShared() {
  auto& s = sharedMetrics();
  std::lock_guard lock(s.mutex);
  s.measured = false;
}
