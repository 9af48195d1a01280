#pragma once

#include <cstdint>
#include <mutex>
#include <random>

namespace records {

// Where the records draw their random choices (the advice text of a level, the stand-in HRV,
// the assessment score), so that tests can fix them.
class RandomSource {
 public:
  virtual ~RandomSource() = default;

  // A uniform integer in [0, bound); 0 when bound is not positive.
  virtual int uniformBelow(int bound) = 0;

  // The process's source, seeded from the system's entropy on first use. Safe from any thread.
  // Tests hand their own source to the calls instead of changing this one.
  static RandomSource& shared();
};

// A deterministic source: the same seed gives the same sequence. Safe from any thread.
class SeededRandomSource final : public RandomSource {
 public:
  explicit SeededRandomSource(std::uint64_t seed) : engine_(seed) {}
  int uniformBelow(int bound) override;

 private:
  std::mutex mutex_;
  std::mt19937_64 engine_;
};

}  // namespace records
