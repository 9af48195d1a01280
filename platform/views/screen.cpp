#include "platform/views/screen.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

#include "platform/views/device_profile.h"

namespace views {
namespace {

struct BrightnessStore {
  std::mutex mutex;
  std::function<double()> get;
  std::function<void(double)> set;
  // A phone is usually left about half bright.
  std::atomic<double> own{0.5};
};

BrightnessStore& store() {
  static BrightnessStore s;
  return s;
}

}  // namespace

Screen& Screen::main() {
  static Screen screen;
  return screen;
}

Rect Screen::bounds() const {
  return DeviceProfile::current().screenBounds();
}

double Screen::scale() const {
  return DeviceProfile::current().scale;
}

Rect Screen::nativeBounds() const {
  Size s = DeviceProfile::current().screenSize;
  double k = scale();
  return {0, 0, s.width * k, s.height * k};
}

EdgeInsets Screen::safeAreaInsets() const {
  return DeviceProfile::current().safeAreaInsets;
}

double Screen::statusBarHeight() const {
  return DeviceProfile::current().statusBarHeight;
}

double Screen::brightness() const {
  BrightnessStore& s = store();
  std::function<double()> get;
  {
    std::lock_guard lock(s.mutex);
    get = s.get;
  }
  return get ? get() : s.own.load();
}

void Screen::setBrightness(double value) {
  if (std::isnan(value)) return;
  value = std::clamp(value, 0.0, 1.0);
  BrightnessStore& s = store();
  std::function<void(double)> set;
  {
    std::lock_guard lock(s.mutex);
    set = s.set;
  }
  if (set)
    set(value);
  else
    s.own.store(value);
}

void Screen::setBrightnessStore(std::function<double()> get, std::function<void(double)> set) {
  BrightnessStore& s = store();
  std::lock_guard lock(s.mutex);
  if (get && set) {
    s.get = std::move(get);
    s.set = std::move(set);
  } else {
    s.get = nullptr;
    s.set = nullptr;
  }
}

}  // namespace views
