#pragma once

// The data directory of the launch benchmarks and the launch itself, in the benchmark's process.

namespace bench_launch {

// What a new process sees: no instance of the application or its services, the files kept.
void endProcess();

// The process start up to its first frame.
void launch();

// A scratch data directory (the standard stores point at it) with `count` records of each kind
// (the heart records are the results benchmarks', see filled_data.h) and, with `healthYear`, a
// watch's year in the health store, synced once. Filled anew only when the arguments change, so
// that the repetitions of one count share it.
void fillHome(int count, bool healthYear = true);

}  // namespace bench_launch
