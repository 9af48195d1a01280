#pragma once

// How every first-run guide ends: the tap sound, then the main interface in window 0 with, the
// first time, the camera measuring screen laid over the tab bar. Main thread only.
void goToFirstHeartTest();
