#include <benchmark/benchmark.h>

#include <string>

#include "platform/graphics/attributed_string.h"
#include "platform/graphics/font.h"
#include "platform/graphics/text_layout.h"

namespace {

// A log console's history: many short lines, each one paragraph.
gfx::AttributedString logLines(int n) {
  gfx::AttributedString s;
  for (int i = 0; i < n; ++i) {
    if (i > 0) s.append("\n");
    s.append("23:59:59.123 [QXS_Net] request /dwx/conf answered 200 in 31 ms line " +
             std::to_string(i));
  }
  return s;
}

void BM_LayOutLogLines(benchmark::State& state) {
  gfx::AttributedString text = logLines(static_cast<int>(state.range(0)));
  gfx::Font font = gfx::Font::system(12);
  for (auto _ : state) {
    gfx::TextLayout layout;
    layout.setText(text);
    layout.setDefaultFont(font);
    layout.setWidth(380);
    benchmark::DoNotOptimize(layout.size());
  }
}
BENCHMARK(BM_LayOutLogLines)->Arg(1000)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
