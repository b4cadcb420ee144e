// Timing of the Update Device build: the image from a real ParGen.xml and its
// atomic write, all inside a temporary configuration folder.
#include <benchmark/benchmark.h>

#include <filesystem>

#include "comm/pargen_file.h"
#include "image/bin_image.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

void BM_CreateAndSaveBin(benchmark::State& state)
{
    test::TempDir dir;
    std::filesystem::create_directory(dir / "bin");
    const std::string pargen = (dir / "ParGen.xml").string();
    ParGenValues values = pargen_defaults();
    values.mode_index = 1;
    values.gateway_enabled = true;
    if (!write_pargen_file(pargen, values).ok()) {
        state.SkipWithError("cannot write ParGen.xml");
        return;
    }

    BinImageBuilder builder;
    for (auto _ : state) {
        const Status built = builder.Create_Bin(pargen);
        const Status saved = builder.Save_Bin(dir.path().string());
        if (!built.ok() || !saved.ok()) {
            state.SkipWithError("build or save failed");
            break;
        }
        benchmark::DoNotOptimize(builder.image().data());
    }
    state.SetBytesProcessed(state.iterations() * static_cast<std::int64_t>(bin_image_size));
}
// The fsyncs make this wall time, not CPU time.
BENCHMARK(BM_CreateAndSaveBin)->Unit(benchmark::kMicrosecond)->UseRealTime();

// The build alone, without the disk: what the parse and the encoding cost.
void BM_CreateBin(benchmark::State& state)
{
    test::TempDir dir;
    const std::string pargen = (dir / "ParGen.xml").string();
    if (!write_pargen_file(pargen, pargen_defaults()).ok()) {
        state.SkipWithError("cannot write ParGen.xml");
        return;
    }
    BinImageBuilder builder;
    for (auto _ : state) {
        if (!builder.Create_Bin(pargen).ok()) {
            state.SkipWithError("build failed");
            break;
        }
        benchmark::DoNotOptimize(builder.image().data());
    }
}
BENCHMARK(BM_CreateBin)->Unit(benchmark::kMicrosecond);

} // namespace
} // namespace trellan

BENCHMARK_MAIN();
