#include "platform/views/screen.h"

#include <algorithm>
#include <cmath>

#include "platform/views/device_profile.h"
#include "platform/views/host_store.h"

namespace views {
namespace {

// A phone is usually left about half bright.
detail::HostStore<double>& store() {
  static detail::HostStore<double> s(0.5);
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
  return store().get();
}

void Screen::setBrightness(double value) {
  if (std::isnan(value)) return;
  store().set(std::clamp(value, 0.0, 1.0));
}

void Screen::setBrightnessStore(std::function<double()> get, std::function<void(double)> set) {
  store().replace(std::move(get), std::move(set));
}

}  // namespace views
