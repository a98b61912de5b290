// The whole data folder, written into a scratch folder; the generator runs
// on one thread, so the figure is the one-core time the build spends on it.
#include <benchmark/benchmark.h>

#include "Generator.h"
#include "support/temp_folder.h"

static void BM_GenerateDataFolder(benchmark::State& state) {
  for (auto _ : state) {
    rtest::TempFolder folder;
    ryn::datagen::Options o;
    o.programFolder = folder.path();
    o.sourceFont = ROOMSMITH_SOURCE_FONT;
    ryn::datagen::GenerateDataFolder(o);
  }
}
BENCHMARK(BM_GenerateDataFolder)->Unit(benchmark::kSecond)->Iterations(3);
