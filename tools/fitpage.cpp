// fitpage IN OUT: fits the BMP file IN into the A4 page, as printing and saving do, and writes the page
// to OUT as the save command does. Exit status 0 on success; on failure 1, with the error's message on
// standard error.

#include "BmpWriter.h"
#include "PageFitting.h"

#include <cstdio>
#include <exception>

namespace
{

constexpr int kFailure = 1;
constexpr int kUsage = 2;

} // namespace

int main(int argc, char **argv)
{
    if (argc != 3) {
        std::fputs("usage: fitpage IN OUT\n", stderr);
        return kUsage;
    }
    try {
        const auto page = page::FitImageToPage(argv[1], page::kPageWidth, page::kPageHeight);
        raster::SaveBitmapToFile(*page, argv[2]);
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return kFailure;
    }
    return 0;
}
