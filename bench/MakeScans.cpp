// make_scans FOLDER: writes the nine standard A4 scans as BMP files, named after their kind.

#include "BmpWriter.h"
#include "ScanGenerator.h"

#include <cstdio>
#include <exception>
#include <memory>

// Exit code 2 means a wrong argument count, 1 an exception while making or saving a scan. The
// first exception ends the run, and files finished before it stay in the folder.
int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: make_scans FOLDER\n", stderr);
        return 2;
    }
    try {
        for (const bench::ScanRecipe &recipe : bench::StandardScans()) {
            const std::string path = std::string(argv[1]) + "/" + recipe.Name() + ".bmp";
            raster::SaveBitmapToFile(raster::Bitmap(std::make_shared<raster::Dib>(bench::MakeScan(recipe))),
                                     path);
            // Printed after the save returns, so a scan whose save threw is not listed.
            std::printf("%s\n", path.c_str());
        }
    } catch (const std::exception &error) {
        std::fprintf(stderr, "%s\n", error.what());
        return 1;
    }
    return 0;
}
