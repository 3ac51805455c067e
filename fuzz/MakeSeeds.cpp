// Writes the fuzzer's seed corpus into the folder given: the reader tests' tiny files, one per reading
// rule, and a larger picture of each depth.

#include "support/BmpBuilder.h"
#include "support/ReadCases.h"

#include <cstdio>
#include <fstream>
#include <string>

namespace
{

void Write(const std::string &path, const std::vector<std::uint8_t> &bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        std::fputs("usage: make_fuzz_seeds FOLDER\n", stderr);
        return 2;
    }
    const std::string folder = argv[1];
    for (const bmptest::ReadCase &c : bmptest::ReadCases())
        Write(folder + "/" + c.name + ".bmp", c.file);

    for (const int bits : {1, 4, 8, 16, 24, 32}) {
        bmptest::BmpRecipe recipe;
        recipe.width = 61;
        // Only 24 is divisible by 3, so that picture alone gets a negative height, which in a BMP
        // means rows stored top down.
        recipe.height = bits % 3 ? 47 : -47;
        recipe.bitsPerPixel = static_cast<std::uint16_t>(bits);
        if (bits <= 8)
            recipe.palette = bmptest::Distinct(1 << bits);
        recipe.pixels.resize(bmptest::Stride(61, bits) * 47);
        // Repeats every 251 bytes, starting 0, 131, 11, so the rows differ from one another.
        for (std::size_t i = 0; i < recipe.pixels.size(); ++i)
            recipe.pixels[i] = static_cast<std::uint8_t>(i * 131 % 251);
        Write(folder + "/picture" + std::to_string(bits) + ".bmp", bmptest::BuildBmp(recipe));
    }
    std::vector<std::uint8_t> codes;
    for (int row = 0; row < 40; ++row) {
        // As RLE8: seven pixels of 1, four literal pixels, a skip of three to the right, five
        // pixels of 3, end of line; 19 of 40 columns are covered. As RLE4 the four literals take
        // only two bytes, so "3, 2" becomes a run of three and the line covers 22.
        const std::vector<std::uint8_t> line = {7, 1, 0, 4, 1, 2, 3, 2, 0, 2, 3, 0, 5, 3, 0, 0};
        codes.insert(codes.end(), line.begin(), line.end());
    }
    // The pair 0, 1 marks the end of the bitmap.
    codes.push_back(0);
    codes.push_back(1);
    Write(folder + "/pictureRle8.bmp", bmptest::BuildBmp(bmptest::RunLength(8, 40, 40, codes)));
    Write(folder + "/pictureRle4.bmp", bmptest::BuildBmp(bmptest::RunLength(4, 40, 40, codes)));
    return 0;
}
