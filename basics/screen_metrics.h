#pragma once

#include "platform/graphics/geometry.h"

// The screen figures every screen lays itself out with. They are taken once, the first time any
// of them is read, and then stay fixed for the life of the process (a later rotation or status
// bar change does not move them).
struct Tavrillon_ScreenMetrics {
  double screenWidth = 0;
  double screenHeight = 0;
  double screenMaxSide = 0;
  gfx::Rect screenBounds;
  // Designs are drawn for a 402-point-wide screen; every design size is divided by this.
  double layoutScale = 1;
  // Of the first connected scene when it is a window scene; 0 otherwise.
  double statusBarHeight = 0;
  double navigationBarHeight = 44;
  bool isPhone = true;
  bool isNotchPhone = false;

  // The figures of the screen, the device profile and the connected scenes as they are now.
  static Tavrillon_ScreenMetrics measure();
  // The process's figures (measured on the first call, under a one-time guard).
  static const Tavrillon_ScreenMetrics& shared();
  // Measures again on the next read (a test that switches device profiles).
  static void resetShared();
};

inline double screenWidth() {
  return Tavrillon_ScreenMetrics::shared().screenWidth;
}
inline double screenHeight() {
  return Tavrillon_ScreenMetrics::shared().screenHeight;
}
inline double screenMaxSide() {
  return Tavrillon_ScreenMetrics::shared().screenMaxSide;
}
inline gfx::Rect screenBounds() {
  return Tavrillon_ScreenMetrics::shared().screenBounds;
}
inline double layoutScale() {
  return Tavrillon_ScreenMetrics::shared().layoutScale;
}
inline double statusBarHeight() {
  return Tavrillon_ScreenMetrics::shared().statusBarHeight;
}
inline double navigationBarHeight() {
  return Tavrillon_ScreenMetrics::shared().navigationBarHeight;
}
inline bool isPhone() {
  return Tavrillon_ScreenMetrics::shared().isPhone;
}
inline bool isNotchPhone() {
  return Tavrillon_ScreenMetrics::shared().isNotchPhone;
}
