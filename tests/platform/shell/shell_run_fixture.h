/*
 * Gives shell tests a base class that wraps a whole application run, and a reader for the PNG
 * files a run leaves behind. SetUp makes the directory and notes the environment variable and time
 * zone, runHeadless writes the script there and calls the shell with it, and TearDown undoes the
 * changes. The status is returned, while the error output and the script's path stay in members
 * for the test to inspect.
 */
#pragma once

// Runs an application through shell::run headless in a scratch directory of its own, and puts
// back what a run changes in the process (data directory, device, language, time zone, cameras).

#include <cairo.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/camera/device.h"
#include "platform/core/locale.h"
#include "platform/core/time_zone.h"
#include "platform/shell/host.h"
#include "platform/shell/shell.h"
#include "platform/views/application.h"
#include "platform/views/device_profile.h"
#include "platform/views/screen.h"

namespace shell::testing {

// The size and one pixel of a PNG file.
struct Shot {
  // Both stay 0, with no pixels, when the file could not be read.
  int width = 0, height = 0;
  // The caller keeps x and y inside the picture. Rows are packed without padding: in a picture 402
  // wide, (3, 2) is index 2 * 402 + 3 = 807. The mask drops the top byte, leaving 0xRRGGBB to
  // compare with.
  std::uint32_t pixel(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)] &
           0xFFFFFF;
  }
  std::vector<std::uint32_t> pixels;
};

inline Shot readPNG(const std::filesystem::path& path) {
  Shot shot;
  cairo_surface_t* s = cairo_image_surface_create_from_png(path.c_str());
  // Cairo reports a missing or broken file through the surface's status and not by a null pointer,
  // so the surface is destroyed on both paths.
  if (cairo_surface_status(s) == CAIRO_STATUS_SUCCESS) {
    shot.width = cairo_image_surface_get_width(s);
    shot.height = cairo_image_surface_get_height(s);
    // The stride is in bytes and may be larger than the width times four, so the row is found on
    // the byte pointer before the cast to 32-bit pixels.
    int stride = cairo_image_surface_get_stride(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x)
        shot.pixels.push_back(reinterpret_cast<const std::uint32_t*>(data + y * stride)[x]);
  }
  cairo_surface_destroy(s);
  return shot;
}

class ShellRunFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test's name together keep test processes that run at the same time
    // out of each other's files.
    dir = std::filesystem::temp_directory_path() /
          ("shell_run_" + std::to_string(::getpid()) + "_" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Clears what an earlier process with the same id may have left.
    std::filesystem::remove_all(dir);
    std::filesystem::create_directories(dir);
    const char* home = std::getenv("TAVRILLON_HOME");
    // The optional tells an unset variable from an empty one, so TearDown can unset it again. The
    // copy is needed because a later setenv may invalidate getenv's pointer.
    savedHome = home != nullptr ? std::optional<std::string>(home) : std::nullopt;
    savedZone = core::TimeZone::currentIdentifier();
  }
  void TearDown() override {
    views::DeviceProfile::resetCurrent();
    core::Locale::setOverride(std::nullopt);
    core::TimeZone::setCurrent(savedZone);
    views::Screen::setBrightnessStore(nullptr, nullptr);
    views::Application::setIdleTimerStore(nullptr, nullptr);
    camera::CameraSystem::setShared(nullptr);
    if (savedHome)
      ::setenv("TAVRILLON_HOME", savedHome->c_str(), 1);
    else
      ::unsetenv("TAVRILLON_HOME");
    std::filesystem::remove_all(dir);
  }

  // Runs `factory`'s application headless with `script`; the status, with stderr in `errors`.
  int runHeadless(const std::string& script, const std::vector<std::string>& extra,
                  const ApplicationFactory& factory) {
    std::filesystem::path file = dir / "test.script";
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the shell reads it.
    std::ofstream(file) << script;
    scriptPath = file.string();
    std::vector<std::string> args{"shell_tests", "--headless", "--script", scriptPath};
    args.insert(args.end(), extra.begin(), extra.end());
    // These pointers lead into the strings of `args`, so `args` must not change from here until
    // the run is over.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    ::testing::internal::CaptureStderr();
    int status = shell::run(static_cast<int>(argv.size()), argv.data(), factory);
    errors = ::testing::internal::GetCapturedStderr();
    return status;
  }

  std::filesystem::path dir;
  std::optional<std::string> savedHome;
  std::string savedZone;
  std::string scriptPath;
  std::string errors;
};

}  // namespace shell::testing
