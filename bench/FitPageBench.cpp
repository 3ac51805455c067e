// The median time of FitImageToPage plus the page write, in one process, for each standard scan. The
// performance target itself is for fitpage as a whole process against the floor program: compare.sh
// measures that with hyperfine.

#include "BmpWriter.h"
#include "PageFitting.h"
#include "ScanGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace
{

struct ScanFile {
    bench::ScanRecipe recipe;
    std::string path;
    bool written = false;
};

void FitAndSave(benchmark::State &state, ScanFile &scan, const std::string &out)
{
    if (!scan.written) {
        raster::SaveBitmapToFile(raster::Bitmap(std::make_shared<raster::Dib>(bench::MakeScan(scan.recipe))),
                                 scan.path);
        scan.written = true;
    }
    for (auto _ : state) {
        const auto page = page::FitImageToPage(scan.path, page::kPageWidth, page::kPageHeight);
        raster::SaveBitmapToFile(*page, out);
    }
    state.SetLabel(std::to_string(std::filesystem::file_size(scan.path) >> 20) + " MiB scan");
}

} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    std::string folder = (std::filesystem::temp_directory_path() / "parvela-bench.XXXXXX").string();
    if (!mkdtemp(folder.data()))
        return 1;
    const std::string out = folder + "/page.bmp";
    std::vector<ScanFile> scans;
    for (const bench::ScanRecipe &recipe : bench::StandardScans())
        scans.push_back({recipe, folder + "/" + recipe.Name() + ".bmp"});
    for (ScanFile &scan : scans)
        benchmark::RegisterBenchmark(("FitImageToPageAndSave/" + scan.recipe.Name()).c_str(),
                                     [&scan, &out](benchmark::State &state) { FitAndSave(state, scan, out); })
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(9)
            ->ReportAggregatesOnly(true);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(folder);
    return 0;
}
