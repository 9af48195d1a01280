#include <benchmark/benchmark.h>

#include "selftests/do_test_view_controller.h"
#include "selftests/test_result_texts.h"
#include "selftests/test_type.h"

namespace {

// The runner asks for the whole list on every render and every tap; the stress assessment's 50
// questions are the longest list.
void BM_Questions(benchmark::State& state) {
  const auto type = *testTypeFromNumber(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    auto list = questions(type);
    benchmark::DoNotOptimize(list.data());
  }
  state.SetLabel(std::string(testTitle(type)));
}
BENCHMARK(BM_Questions)->Arg(0)->Arg(3)->Arg(6);

void BM_ResultText(benchmark::State& state) {
  int sum = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(testResultText(Tavrillon_TestType::PST_Psychological_pressure, sum));
    sum = (sum + 37) % 201;
  }
}
BENCHMARK(BM_ResultText);

// Each answer button measures its text once per question shown.
void BM_AnswerButtonHeight(benchmark::State& state) {
  const auto list = questions(Tavrillon_TestType::Insomnia_diagnosis);
  std::size_t i = 0;
  for (auto _ : state) {
    const auto& answers = list[i % list.size()].answers;
    benchmark::DoNotOptimize(
        Tavrillon_DoTestViewController::answerButtonHeight(answers[i % answers.size()].text));
    ++i;
  }
}
BENCHMARK(BM_AnswerButtonHeight);

}  // namespace

BENCHMARK_MAIN();
