#pragma once

// Whether Apple Health is fully connected: the connected flag is set and the health manager's
// permission snapshot is "full". Read afresh on every call; main thread. The home screen and the
// settings screen decide by it.
bool isAppleHealthFullyConnected();
