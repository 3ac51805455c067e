/*
 * Pairs small BMP byte strings with the size, depth and colours they must read as, or with the
 * exact error message. A BmpRecipe is filled in, BuildBmp turns it into bytes, and Reads or Fails
 * wraps those bytes with the expected result; ReadCases collects them in a fresh vector on each
 * call. Several blocks alter one recipe step by step and add a case after each change, so a field
 * set earlier stays in force and the order of statements matters. Pixels are given in stored order
 * but expected colours run from the top, so a bottom-up picture lists its rows the other way
 * round.
 */
#pragma once

// Tiny BMP files, one for each reading rule, with what reading each must give: the tests of the reader
// and of page fitting run over them, and the fuzzer starts from them.

#include "BmpBuilder.h"

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

namespace bmptest
{

// With an error set, the size, depth and colours are zero or empty and mean nothing.
struct ReadCase {
    std::string name;
    std::vector<std::uint8_t> file;
    std::string error; // the exact message, or empty when the file reads
    int width = 0;
    int height = 0;
    // May differ from the depth in the file: run-length files of 4 and 8 bits are expected as 32.
    int bitsPerPixel = 0;                           // in memory
    // Holds no rows at all when either side is zero, even if the other side is 5.
    std::vector<std::vector<std::uint32_t>> colors; // 0xRRGGBB, top row first
};

// Test output names a case rather than dumping its bytes.
inline void PrintTo(const ReadCase &c, std::ostream *out)
{
    *out << c.name;
}

constexpr std::uint32_t kBlack = 0x000000;
constexpr std::uint32_t kWhite = 0xFFFFFF;

inline std::uint32_t Hex(const Rgb &c)
{
    return static_cast<std::uint32_t>(c.red) << 16 | static_cast<std::uint32_t>(c.green) << 8 | c.blue;
}

// Colours that tell channels apart and that no reading mistake produces by chance.
inline std::vector<Rgb> Distinct(int count)
{
    // % and * bind before + and -, so red stays within 16 to 255, green within 23 to 200 and blue
    // within 40 to 239. No channel is zero, so no entry can be taken for the black of a missing
    // pixel. The first entries are 0x10C828 and 0x17C533.
    std::vector<Rgb> palette;
    for (int i = 0; i < count; ++i)
        palette.push_back({static_cast<std::uint8_t>(16 + i * 7 % 240),
                           static_cast<std::uint8_t>(200 - i * 3 % 180),
                           static_cast<std::uint8_t>(40 + i * 11 % 200)});
    return palette;
}

// Turns a row of indexes into expected colours. A negative index stands for a pixel that must be
// black, either because the data never reached it or because its index lies past the table; other
// indexes must be inside the palette.
inline std::vector<std::uint32_t> Colors(const std::vector<Rgb> &palette, const std::vector<int> &indexes)
{
    std::vector<std::uint32_t> out;
    for (const int i : indexes)
        out.push_back(i < 0 ? kBlack : Hex(palette[static_cast<std::size_t>(i)]));
    return out;
}

inline std::vector<std::uint8_t> Concat(std::vector<std::uint8_t> a, const std::vector<std::uint8_t> &b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes are built here and the recipe is not kept, so a caller may go on changing it for the
// next case.
inline ReadCase Reads(std::string name, const BmpRecipe &recipe, int width, int height, int bitsPerPixel,
                      std::vector<std::vector<std::uint32_t>> colors)
{
    return {std::move(name), BuildBmp(recipe), "", width, height, bitsPerPixel, std::move(colors)};
}

// Takes finished bytes rather than a recipe, because some failing files are cut short or were
// never BMP files.
inline ReadCase Fails(std::string name, std::vector<std::uint8_t> file, std::string error)
{
    return {std::move(name), std::move(file), std::move(error), 0, 0, 0, {}};
}

// Expected messages are written out in full and separate three outcomes: the file ends too early,
// its content is not a supported bitmap, or the raster is too large to make.
inline const char *const kReadError = "Stream read error";
inline const char *const kInvalid = "Bitmap image is not valid";
inline const char *const kNoMemory = "System Error.  Code: 12.\nCannot allocate memory";

// A run-length file: 8 or 4 bits per pixel, four colours, the given codes as its pixel data.
inline BmpRecipe RunLength(int bits, int width, int height, std::vector<std::uint8_t> codes)
{
    BmpRecipe recipe;
    recipe.bitsPerPixel = static_cast<std::uint16_t>(bits);
    // In the BMP format compression 1 is run-length coding at 8 bits and 2 at 4 bits.
    recipe.compression = bits == 8 ? 1 : 2;
    recipe.width = width;
    recipe.height = height;
    // Without this count the table would have the full 256 or 16 entries, and the four written
    // here would be too few.
    recipe.colorsUsed = 4;
    recipe.palette = Distinct(4);
    // Must come before the codes are moved into the recipe, after which their size is no longer
    // known.
    recipe.imageSize = static_cast<std::uint32_t>(codes.size());
    recipe.pixels = std::move(codes);
    return recipe;
}

inline std::vector<ReadCase> ReadCases()
{
    std::vector<ReadCase> cases;
    const std::vector<Rgb> two = Distinct(2);
    const std::vector<Rgb> sixteen = Distinct(16);
    const std::vector<Rgb> four = Distinct(4);

    {
        BmpRecipe s;
        s.width = 3;
        s.height = 2;
        s.bitsPerPixel = 1;
        s.palette = two;
        // Three pixels take the top bits of one byte, so 1, 0, 1 is stored as 0xA0 and three
        // padding bytes. The second row given is the upper one and comes first in the expected
        // colours.
        s.pixels = PackRows(3, 1, {{1, 0, 1}, {0, 1, 0}});
        cases.push_back(Reads("OneBitTakesTwoColoursAndStoresTheBottomRowFirst", s, 3, 2, 1,
                              {Colors(two, {0, 1, 0}), Colors(two, {1, 0, 1})}));
        // The same picture again; BuildBmp now writes 16-bit sides and 3-byte colours. Stepping 4
        // bytes an entry would misread the second colour.
        s.headerSize = 12;
        cases.push_back(Reads("CoreHeaderHasThreeByteColourEntries", s, 3, 2, 1,
                              {Colors(two, {0, 1, 0}), Colors(two, {1, 0, 1})}));
    }
    {
        BmpRecipe s;
        s.width = 5;
        s.bitsPerPixel = 4;
        s.palette = sixteen;
        // The first pixel of a pair is the high half of its byte: the row becomes 01 EF 70 and one
        // padding byte.
        s.pixels = PackRows(5, 4, {{0, 1, 14, 15, 7}});
        cases.push_back(
            Reads("FourBitOddWidthTakesSixteenColours", s, 5, 1, 4, {Colors(sixteen, {0, 1, 14, 15, 7})}));
        s.headerSize = 12;
        cases.push_back(Reads("FourBitCoreHeader", s, 5, 1, 4, {Colors(sixteen, {0, 1, 14, 15, 7})}));
    }
    {
        BmpRecipe s;
        s.width = 4;
        s.colorsUsed = 3;
        s.palette = Distinct(3);
        // Index 200 lies beyond the three entries, so the pixel is expected black and the file
        // still reads.
        s.pixels = PackRows(4, 8, {{0, 1, 2, 200}});
        cases.push_back(Reads("EightBitUsedColoursSizeTheTableAndIndexesPastItAreBlack", s, 4, 1, 8,
                              {Colors(s.palette, {0, 1, 2, -1})}));
    }
    {
        BmpRecipe s;
        s.headerSize = 12;
        s.width = 2;
        s.palette = Distinct(256);
        // Index 255 is the last of the 256 entries, so a table read too short shows.
        s.pixels = PackRows(2, 8, {{255, 3}});
        cases.push_back(
            Reads("EightBitCoreHeaderTakes256Colours", s, 2, 1, 8, {Colors(s.palette, {255, 3})}));
    }
    {
        BmpRecipe s;
        s.width = 2;
        s.height = -2;
        s.palette = Distinct(256);
        s.pixels = PackRows(2, 8, {{1, 2}, {3, 4}});
        cases.push_back(Reads("NegativeHeightStoresTheTopRowFirst", s, 2, 2, 8,
                              {Colors(s.palette, {1, 2}), Colors(s.palette, {3, 4})}));
    }
    {
        BmpRecipe s;
        s.width = 4;
        s.bitsPerPixel = 16;
        // 0x4210 holds 16 in each 5-bit channel, and 16 * 255 / 31 rounds to 132, which is 0x84.
        s.pixels = PackRows(4, 16, {{0x7C00, 0x03E0, 0x001F, 0x4210}});
        cases.push_back(Reads("SixteenBitWithoutMasksIsFiveFiveFive", s, 4, 1, 16,
                              {{0xFF0000, 0x00FF00, 0x0000FF, 0x848484}}));
        // Compression 3 makes the file supply its own masks. In 0x0841 red and blue are 1 of 31
        // and green is 2 of 63, and each comes to 8 of 255. The other three values would change
        // colour if read as five bits a channel.
        s.compression = 3;
        s.masks = {{0xF800, 0x07E0, 0x001F}};
        s.pixels = PackRows(4, 16, {{0xF800, 0x07E0, 0x001F, 0x0841}});
        cases.push_back(Reads("SixteenBitMasksFollowAFortyByteHeader", s, 4, 1, 16,
                              {{0xFF0000, 0x00FF00, 0x0000FF, 0x080808}}));
        // Same pixels and masks, but the masks now lie in bytes 40 to 51 of the header and nothing
        // stands between header and pixels.
        s.headerSize = 108;
        cases.push_back(Reads("SixteenBitMasksLieInsideAVersionFourHeader", s, 4, 1, 16,
                              {{0xFF0000, 0x00FF00, 0x0000FF, 0x080808}}));
    }
    {
        BmpRecipe s;
        s.width = 3;
        s.height = 2;
        s.bitsPerPixel = 24;
        // Nine bytes of pixels are padded to 12. Without skipping the padding, the second row
        // would begin three bytes early.
        s.pixels = PackRows(3, 24, {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x010203}});
        cases.push_back(Reads("TwentyFourBitOddWidthRowsArePadded", s, 3, 2, 24,
                              {{0xAABBCC, 0xDDEEFF, 0x010203}, {0x112233, 0x445566, 0x778899}}));
        s.height = -2;
        cases.push_back(Reads("TwentyFourBitTopDown", s, 3, 2, 24,
                              {{0x112233, 0x445566, 0x778899}, {0xAABBCC, 0xDDEEFF, 0x010203}}));
        s.height = 2;
        // The two entries add 8 bytes before the pixels. They are not needed for 24-bit colour,
        // yet must not be taken for the first pixels.
        s.colorsUsed = 2;
        s.palette = two;
        cases.push_back(Reads("TwentyFourBitSkipsAColourTable", s, 3, 2, 24,
                              {{0xAABBCC, 0xDDEEFF, 0x010203}, {0x112233, 0x445566, 0x778899}}));
    }
    {
        BmpRecipe s;
        s.width = 2;
        s.bitsPerPixel = 32;
        // One top byte is FF and the other 00, and neither may affect the colour.
        s.pixels = PackRows(2, 32, {{0xFF123456, 0x00ABCDEF}});
        cases.push_back(Reads("ThirtyTwoBitIgnoresTheTopByte", s, 2, 1, 32, {{0x123456, 0xABCDEF}}));
        s.compression = 3;
        // Red now comes from the lowest byte, so 0x00332211 reads as 0x112233 and 0x80 in the low
        // byte as 0x800000.
        s.masks = {{0x000000FF, 0x0000FF00, 0x00FF0000}};
        s.pixels = PackRows(2, 32, {{0x00332211, 0xFF000080}});
        cases.push_back(Reads("ThirtyTwoBitMasksReorderTheChannels", s, 2, 1, 32, {{0x112233, 0x800000}}));
    }
    {
        BmpRecipe s;
        s.headerSize = 124;
        s.width = 2;
        s.palette = Distinct(256);
        s.pixels = PackRows(2, 8, {{9, 8}});
        cases.push_back(Reads("VersionFiveHeaderIsReadWhole", s, 2, 1, 8, {Colors(s.palette, {9, 8})}));
    }
    {
        BmpRecipe s;
        s.width = 2;
        s.bitsPerPixel = 1;
        // One bit can address two colours, yet five entries are in the file. Pixel data starts
        // after all five; stopping after two would read the third colour as pixels.
        s.colorsUsed = 5;
        s.palette = Distinct(5);
        s.pixels = PackRows(2, 1, {{1, 0}});
        cases.push_back(
            Reads("UsedColoursBeyondTheDepthAreSkippedOver", s, 2, 1, 1, {Colors(s.palette, {1, 0})}));
    }
    {
        BmpRecipe s;
        s.width = 4;
        s.height = 2;
        // Four bytes are one row, so just the first stored row, the bottom one, is taken. The top
        // row is left at index 0, which is the table's first colour, 0x10C828, not black.
        s.imageSize = 4;
        s.palette = Distinct(256);
        s.pixels = PackRows(4, 8, {{1, 2, 3, 4}, {5, 6, 7, 8}});
        cases.push_back(Reads("ImageSizeLimitsThePixelDataAndTheRestIsZero", s, 4, 2, 8,
                              {Colors(s.palette, {0, 0, 0, 0}), Colors(s.palette, {1, 2, 3, 4})}));
        // The file holds 8 bytes of pixels, so a size that is too large is no error and both rows
        // are read.
        s.imageSize = 1000;
        cases.push_back(Reads("ImageSizeBeyondTheFileReadsWhatIsThere", s, 4, 2, 8,
                              {Colors(s.palette, {5, 6, 7, 8}), Colors(s.palette, {1, 2, 3, 4})}));
    }
    {
        BmpRecipe s;
        s.width = 2;
        s.height = 2;
        s.bitsPerPixel = 24;
        s.pixels = PackRows(2, 24, {{0x112233, 0x445566}, {0x778899, 0xAABBCC}});
        // Leaves 33 22 11 66 55. The second pixel has blue and green but no red, hence 0x005566,
        // and the row above has nothing at all.
        s.pixels.resize(5);
        cases.push_back(
            Reads("PixelsTheFileLacksAreZero", s, 2, 2, 24, {{kBlack, kBlack}, {0x112233, 0x005566}}));
    }
    {
        BmpRecipe s;
        s.width = 0;
        s.height = 5;
        s.palette = Distinct(256);
        cases.push_back(Reads("ZeroWidthReads", s, 0, 5, 8, {}));
        s.width = 5;
        s.height = 0;
        cases.push_back(Reads("ZeroHeightReads", s, 5, 0, 8, {}));
    }
    // Written directly because BuildBmp always produces headers. Zero bytes read as an empty
    // bitmap, whereas 13 bytes are a read error further down.
    cases.push_back({"ZeroByteFileIsAnEmptyBitmap", {}, "", 0, 0, 0, {}});

    // Run-length data decodes into 32-bit colour; pixels it never reaches are zero, that is black.
    cases.push_back(Reads("RunLengthEightRunsAndEndOfLine",
                          RunLength(8, 4, 2, {3, 1, 1, 2, 0, 0, 2, 3, 0, 1}), 4, 2, 32,
                          {Colors(four, {3, 3, -1, -1}), Colors(four, {1, 1, 1, 2})}));
    // 0, 3 announces three literal indexes, 1 2 3, and a filler byte makes them even. If the
    // filler were read as a code, the run 1, 0 after it would be out of step and index 0 would not
    // appear.
    cases.push_back(Reads("RunLengthEightAbsoluteModeIsPaddedToAWord",
                          RunLength(8, 4, 2, {0, 3, 1, 2, 3, 0, 1, 0, 0, 0, 1, 1, 0, 1}), 4, 2, 32,
                          {Colors(four, {1, -1, -1, -1}), Colors(four, {1, 2, 3, 0})}));
    // After one pixel, the delta 2, 1 moves from column 1 to column 3 and up one row, where the
    // single pixel of colour 2 lands.
    cases.push_back(Reads(
        "RunLengthDeltaSkipsPixelsWhichStayBlack", RunLength(8, 4, 3, {1, 1, 0, 2, 2, 1, 1, 2, 0, 1}), 4, 3,
        32, {Colors(four, {-1, -1, -1, -1}), Colors(four, {-1, -1, -1, 2}), Colors(four, {1, -1, -1, -1})}));
    // The run 2, 2 after the end code must have no effect.
    cases.push_back(Reads("RunLengthEndOfBitmapLeavesTheRestBlack", RunLength(8, 2, 3, {2, 1, 0, 1, 2, 2}), 2,
                          3, 32, {Colors(four, {-1, -1}), Colors(four, {-1, -1}), Colors(four, {1, 1})}));
    // A run of 5 in a row of 3 drops two pixels. The next row starts with colour 2, which shows
    // that the surplus did not carry over.
    cases.push_back(Reads("RunLengthRunPastTheRowEndIsCutNotWrapped",
                          RunLength(8, 3, 2, {5, 1, 0, 0, 1, 2, 0, 1}), 3, 2, 32,
                          {Colors(four, {2, -1, -1}), Colors(four, {1, 1, 1})}));
    // The delta climbs five rows in a picture of two, so the run after it has nowhere to go and is
    // ignored.
    cases.push_back(Reads("RunLengthDeltaPastTheLastRowEndsThePicture",
                          RunLength(8, 2, 2, {1, 1, 0, 2, 0, 5, 1, 2, 0, 1}), 2, 2, 32,
                          {Colors(four, {-1, -1}), Colors(four, {1, -1})}));
    // The last 0 is half a code. The pixels already decoded are kept and no error is raised.
    cases.push_back(Reads("RunLengthDataMayEndWithoutEndOfBitmap", RunLength(8, 2, 2, {2, 3, 0}), 2, 2, 32,
                          {Colors(four, {-1, -1}), Colors(four, {3, 3})}));
    // Index 9 is past the four entries. The pixel still takes its place, so colour 3 follows in
    // the second column.
    cases.push_back(Reads("RunLengthIndexPastTheTableIsBlack", RunLength(8, 2, 1, {1, 9, 1, 3, 0, 1}), 2, 1,
                          32, {Colors(four, {-1, 3})}));
    {
        BmpRecipe s = RunLength(8, 2, 2, {2, 1, 0, 0, 2, 2, 0, 1});
        // Four bytes cover the first run and its end of line. The run for the upper row is in the
        // file but beyond the stated size.
        s.imageSize = 4;
        cases.push_back(Reads("RunLengthImageSizeLimitsTheCodes", s, 2, 2, 32,
                              {Colors(four, {-1, -1}), Colors(four, {1, 1})}));
    }
    {
        // Without an image size the codes take as many bytes as uncompressed rows would: 8 here.
        BmpRecipe s = RunLength(8, 4, 2, {0, 3, 1, 2, 3, 0, 1, 0, 0, 0, 1, 1, 0, 1});
        // The first 8 bytes finish the bottom row; the six codes after them are not read, so the
        // top row stays black.
        s.imageSize = 0;
        cases.push_back(Reads("RunLengthWithoutImageSizeReadsTheSizeOfTheRows", s, 4, 2, 32,
                              {Colors(four, {-1, -1, -1, -1}), Colors(four, {1, 2, 3, 0})}));
    }
    // The byte 0x12 supplies 1 and 2 in turn, high half first, and a run of 5 ends on 1.
    cases.push_back(Reads("RunLengthFourRunsTakeTwoIndexesInTurn", RunLength(4, 5, 1, {5, 0x12, 0, 1}), 5, 1,
                          32, {Colors(four, {1, 2, 1, 2, 1})}));
    // Five literal indexes fill two and a half bytes, so they take three, and a fourth pads them
    // to an even count. The low half of 0x10 is not a pixel.
    cases.push_back(Reads("RunLengthFourAbsoluteModeIsPaddedToAWord",
                          RunLength(4, 6, 1, {0, 5, 0x12, 0x30, 0x10, 0, 1, 0x22, 0, 1}), 6, 1, 32,
                          {Colors(four, {1, 2, 3, 0, 1, 2})}));

    // A complete file of 14 + 40 + 8 = 62 bytes, used below as a source for files cut short.
    const std::vector<std::uint8_t> valid = [] {
        BmpRecipe s;
        s.width = 2;
        s.bitsPerPixel = 24;
        s.pixels = PackRows(2, 24, {{0x010203, 0x040506}});
        return BuildBmp(s);
    }();
    cases.push_back(Fails("ThirteenBytesCannotHoldTheFileHeader", {'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0},
                          kReadError));
    // Fourteen bytes are enough for a file header, so the signature is what must be refused, not
    // the length.
    cases.push_back(Fails("FileHeaderWithoutBmIsNotABitmap", std::vector<std::uint8_t>(14, 'X'), kInvalid));
    cases.push_back(Fails("PngSignatureIsNotABitmap",
                          {0x89, 'P', 'N', 'G', 13, 10, 26, 10, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 1},
                          kInvalid));
    // Keeps the file header and 16 of the 40 bytes that the next header declares.
    cases.push_back(Fails("FileEndsInsideTheHeader",
                          std::vector<std::uint8_t>(valid.begin(), valid.begin() + 30), kReadError));
    cases.push_back(Fails("FileEndsRightAfterTheFileHeader",
                          std::vector<std::uint8_t>(valid.begin(), valid.begin() + 14), kReadError));
    {
        BmpRecipe s;
        s.headerSize = 4000;
        s.width = 1;
        s.bitsPerPixel = 24;
        // BuildBmp writes all 4000 bytes and the cut leaves 60 of them, so the header size is a
        // false promise. The result is a short read, not an invalid bitmap.
        std::vector<std::uint8_t> file = BuildBmp(s);
        file.resize(14 + 60);
        cases.push_back(Fails("HeaderLongerThanTheFile", file, kReadError));
    }
    // Starts from a recipe like the valid file and applies one change before building, so the
    // failure can be traced to that change.
    const auto with = [](auto change) {
        BmpRecipe s;
        s.width = 2;
        s.bitsPerPixel = 24;
        s.pixels = PackRows(2, 24, {{0x010203, 0x040506}});
        change(s);
        return BuildBmp(s);
    };
    // BuildBmp writes its usual fields and then cuts the header to the 20 bytes declared.
    cases.push_back(
        Fails("HeaderOfTwentyBytesIsNotABitmap", with([](BmpRecipe &s) { s.headerSize = 20; }), kInvalid));
    cases.push_back(Fails("TwoPlanesAreNotABitmap", with([](BmpRecipe &s) { s.planes = 2; }), kInvalid));
    cases.push_back(
        Fails("TwoBitsPerPixelAreNotABitmap", with([](BmpRecipe &s) { s.bitsPerPixel = 2; }), kInvalid));
    cases.push_back(
        Fails("ZeroBitsPerPixelAreNotABitmap", with([](BmpRecipe &s) { s.bitsPerPixel = 0; }), kInvalid));
    cases.push_back(
        Fails("JpegCompressionIsNotABitmap", with([](BmpRecipe &s) { s.compression = 4; }), kInvalid));
    cases.push_back(
        Fails("UnknownCompressionIsNotABitmap", with([](BmpRecipe &s) { s.compression = 77; }), kInvalid));
    // The masks describe the usual channel layout, so what is refused is the combination of masks
    // and 24 bits, not their values.
    cases.push_back(Fails("BitFieldsAtTwentyFourBitsAreNotABitmap", with([](BmpRecipe &s) {
                              s.compression = 3;
                              s.masks = {{0xFF0000, 0xFF00, 0xFF}};
                          }),
                          kInvalid));
    // The codes themselves are fine; the compression says 8 bits while the header says 4.
    cases.push_back(Fails("RunLengthEightAtFourBitsIsNotABitmap", BuildBmp([] {
                              BmpRecipe s = RunLength(4, 2, 1, {0, 1});
                              s.compression = 1;
                              return s;
                          }()),
                          kInvalid));
    cases.push_back(Fails("TopDownRunLengthIsNotABitmap", BuildBmp(RunLength(8, 2, -1, {0, 1})), kInvalid));
    cases.push_back(Fails("NegativeWidthIsNotABitmap", with([](BmpRecipe &s) { s.width = -2; }), kInvalid));
    // INT32_MIN has no positive counterpart in 32 bits, so it cannot be turned into a row count by
    // changing its sign.
    cases.push_back(
        Fails("LowestHeightIsNotABitmap", with([](BmpRecipe &s) { s.height = INT32_MIN; }), kInvalid));
    // 44 bytes is longer than the header that masks follow and shorter than the 52 needed to
    // contain them.
    cases.push_back(Fails("BitFieldsInAHeaderTooShortForMasksAreNotABitmap", with([](BmpRecipe &s) {
                              s.headerSize = 44;
                              s.bitsPerPixel = 16;
                              s.compression = 3;
                          }),
                          kInvalid));
    {
        BmpRecipe s;
        s.bitsPerPixel = 16;
        s.compression = 3;
        s.masks = {{0xF800, 0x07E0, 0x001F}};
        std::vector<std::uint8_t> file = BuildBmp(s);
        // Leaves one of the three masks.
        file.resize(14 + 40 + 4);
        cases.push_back(Fails("FileEndsInsideTheMasks", file, kReadError));
    }
    {
        BmpRecipe s;
        // With no count given, 8 bits call for 256 entries, or 1024 bytes, and the file has 40.
        s.palette = Distinct(10);
        cases.push_back(Fails("FileEndsInsideTheColourTable", BuildBmp(s), kReadError));
        // At 4 bytes an entry this would be about 17 GB. The expected error is a short read, so
        // the count must not be used to reserve memory first.
        s.colorsUsed = 0xFFFFFFFF;
        cases.push_back(Fails("HugeUsedColoursCountIsAShortFileNotAnAllocation", BuildBmp(s), kReadError));
    }
    // 100000 rows of 300000 bytes make 30 GB, declared by a file with 8 bytes of pixels.
    cases.push_back(Fails("DeclaredRasterBeyondTheLimitCannotBeMade", with([](BmpRecipe &s) {
                              s.width = 100000;
                              s.height = 100000;
                          }),
                          kNoMemory));
    // One row of 300000 one-bit pixels is just 37500 bytes, so here the length of the side must be
    // refused, not the total size.
    cases.push_back(Fails("SideBeyondTheLimitCannotBeMade", with([](BmpRecipe &s) {
                              s.width = 300000;
                              s.bitsPerPixel = 1;
                              s.palette = Distinct(2);
                          }),
                          kNoMemory));
    // 400 million pixels would take 400 MB at 8 bits but 1.6 GB at the 32 bits they decode into,
    // and the size check has to use the second figure.
    cases.push_back(Fails("RunLengthRasterCountsAsThirtyTwoBits",
                          BuildBmp(RunLength(8, 20000, 20000, {0, 1})), kNoMemory));
    return cases;
}

} // namespace bmptest
