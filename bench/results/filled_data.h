#pragma once

// A scratch data directory for the results benchmarks: `records` cached heart measurements (a
// hundred readings and intervals each, three a day up to now) and `samplesPerRecord` heart-rate
// samples of a watch in the local sample store for each of them (one every ten minutes back
// from now). Filled anew only when the counts change, so that the repetitions of one count
// share it; the standard stores point at it until the next fill.

namespace bench_results {

void fillData(int records, int samplesPerRecord);

}  // namespace bench_results
