// imxbench [--benchmark_...] [FOLDER]: times the codec on built-in pictures, or on a folder's.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "bench/benchmarks.h"

namespace imx::bench {

void Add(const std::string& name, const std::function<void(State&)>& run) {
  benchmark::RegisterBenchmark(name.c_str(), run)->Unit(benchmark::kMicrosecond);
}

void AddForms(const std::string& name, std::initializer_list<Form> forms,
              const std::function<void(State&, CodePath)>& run) {
  for (const Form& form : forms) {
    // Leaves out forms that this processor cannot run. Limits change only while benchmarks run,
    // after all registration, so none lowers the answer here.
    if (form.instructions > BestInstructionSet()) continue;
    Add(name + "/" + form.name, [=](State& state) {
      // Must come before run, which builds the objects that consult the limit. It stays in force
      // afterwards, so each form sets its own.
      LimitInstructionSet(form.instructions);
      run(state, form.path);
    });
  }
}

}  // namespace imx::bench

int main(int argc, char** argv) try {
  // Removes the --benchmark_ options it recognises, so at most a folder should remain.
  benchmark::Initialize(&argc, argv);
  if (argc > 2 || (argc == 2 && argv[1][0] == '-')) {
    std::fprintf(stderr, "usage: imxbench [--benchmark_...] [FOLDER]\n");
    return EXIT_FAILURE;
  }

  imx::StandInHost host;
  const imx::PluginLibrary library;
  const imx::RunningPlugin plugin(host, library.Entries());
  // Benchmarks keep references to clip, so it must live until RunSpecifiedBenchmarks returns.
  const imx::bench::Clip clip(plugin, argc == 2 ? argv[1] : "");
  AddFrameBenchmarks(clip);
  AddKernelBenchmarks(clip);
  // A filter that matches nothing counts as failure.
  return benchmark::RunSpecifiedBenchmarks() != 0 ? EXIT_SUCCESS : EXIT_FAILURE;
} catch (const std::exception& error) {
  std::fprintf(stderr, "imxbench: %s\n", error.what());
  return EXIT_FAILURE;
}
