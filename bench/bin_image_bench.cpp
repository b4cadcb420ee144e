// Timing of the Update Device build: the image from a real ParGen.xml and its
// atomic write (or the check that bank.bin already holds it), all inside a
// temporary configuration folder.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "comm/pargen_file.h"
#include "image/bin_image.h"
#include "support/temp_dir.h"

namespace trellan {
namespace {

// A configuration folder with ParGen.xml files for two different images.
struct BenchProject {
    test::TempDir dir;
    std::string pargen[2];

    bool make()
    {
        std::filesystem::create_directory(dir / "bin");
        for (int i = 0; i < 2; ++i) {
            pargen[i] = (dir / ("ParGen" + std::to_string(i) + ".xml")).string();
            ParGenValues values = pargen_defaults();
            values.mode_index = 1 + i;
            values.gateway_enabled = true;
            if (!write_pargen_file(pargen[i], values).ok())
                return false;
        }
        return true;
    }
};

// Each iteration alternates between the two images, so every save finds a
// different bank.bin and pays for the full atomic write.
void BM_CreateAndSaveBin(benchmark::State& state)
{
    BenchProject project;
    if (!project.make()) {
        state.SkipWithError("cannot write ParGen.xml");
        return;
    }

    BinImageBuilder builder;
    std::size_t turn = 0;
    for (auto _ : state) {
        const Status built = builder.Create_Bin(project.pargen[turn++ % 2]);
        const Status saved = builder.Save_Bin(project.dir.path().string());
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

// Update Device again with the same settings: bank.bin already holds the
// image, so the save is a read and a compare.
void BM_CreateAndSaveUnchangedBin(benchmark::State& state)
{
    BenchProject project;
    BinImageBuilder builder;
    if (!project.make() || !builder.Create_Bin(project.pargen[0]).ok() ||
        !builder.Save_Bin(project.dir.path().string()).ok()) {
        state.SkipWithError("cannot write the first image");
        return;
    }
    for (auto _ : state) {
        const Status built = builder.Create_Bin(project.pargen[0]);
        const Status saved = builder.Save_Bin(project.dir.path().string());
        if (!built.ok() || !saved.ok()) {
            state.SkipWithError("build or save failed");
            break;
        }
        benchmark::DoNotOptimize(builder.image().data());
    }
}
BENCHMARK(BM_CreateAndSaveUnchangedBin)->Unit(benchmark::kMicrosecond)->UseRealTime();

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
