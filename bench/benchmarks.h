// The two groups of benchmarks and what they share. Every iteration does one frame's work, so the
// time of a kernel is its share of the time of a frame.
#pragma once

#include <benchmark/benchmark.h>

#include <functional>
#include <initializer_list>
#include <string>

#include "Source/MPEG2IMX/code_path.h"
#include "bench/clip.h"

namespace imx::bench {

using benchmark::State;

struct Form {
  const char* name;
  CodePath path;
  InstructionSet instructions;
};

inline constexpr Form kPortable{"portable", CodePath::kPortable, InstructionSet::kSse2};
inline constexpr Form kSse2{"sse2", CodePath::kSimd, InstructionSet::kSse2};
inline constexpr Form kAvx2{"avx2", CodePath::kSimd, InstructionSet::kAvx2};

void Add(const std::string& name, const std::function<void(State&)>& run);

// Adds name/form for each of the forms that the processor has. The benchmark runs with the code
// that is linked into this program limited to the form's instructions.
void AddForms(const std::string& name, std::initializer_list<Form> forms,
              const std::function<void(State&, CodePath)>& run);

// Times work(frame). The frames take turns, so that the branch predictor cannot learn one by heart.
void TimeFrames(State& state, auto& frames, auto work) {
  for (size_t turn = 0; state.KeepRunning(); ++turn) work(frames[turn % frames.size()]);
}

// The clip must outlive the run.
void AddFrameBenchmarks(const Clip& clip);
void AddKernelBenchmarks(const Clip& clip);

}  // namespace imx::bench
