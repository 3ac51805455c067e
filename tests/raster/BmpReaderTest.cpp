/*
 * Feeds a table of prepared files to the bitmap reader and compares what comes back with the size,
 * depth, colours or error text listed for each. The same table drives a second test that reads
 * rows on demand through a layout and checks them against the whole read, so a new table entry
 * exercises both paths. The remaining tests open files on disk or declare an oversized raster, and
 * look at how failure and emptiness are reported.
 */
#include "BmpReader.h"
#include "Errors.h"
#include "PixelReader.h"
#include "support/MessageOf.h"
#include "support/ReadCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>

namespace
{

using bmptest::MessageOf;

using bmptest::ReadCase;

class BmpReading : public ::testing::TestWithParam<ReadCase>
{
};

TEST_P(BmpReading, GivesTheDeclaredRasterOrTheExactError)
{
    const ReadCase &c = GetParam();
    raster::MemoryByteSource source(c.file);
    // A case with an error text expects a throw with exactly that text; its size and colours are
    // not looked at.
    if (!c.error.empty()) {
        EXPECT_EQ(MessageOf([&] { raster::ReadBitmap(source); }), c.error);
        return;
    }
    const raster::Bitmap bitmap = raster::ReadBitmap(source);
    EXPECT_EQ(bitmap.Width(), c.width);
    EXPECT_EQ(bitmap.Height(), c.height);
    EXPECT_EQ(bitmap.BitsPerPixel(), c.bitsPerPixel);
    // A case may leave its colours out; the check then ends with size and depth.
    if (c.colors.empty())
        return;
    // Stops the test on a mismatch, because the loops below index the colours by row.
    ASSERT_EQ(c.colors.size(), static_cast<std::size_t>(c.height));
    const raster::PixelReader pixels(bitmap.Raster()->Format());
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            EXPECT_EQ(pixels.ColorAt(bitmap.ScanLine(y), static_cast<std::uint32_t>(x)),
                      c.colors[static_cast<std::size_t>(y)][static_cast<std::size_t>(x)])
                << "at x " << x << ", y " << y;
}

// Page fitting draws straight from the file, row by row; what it sees must be what a whole read gives.
TEST_P(BmpReading, RowsReadOnDemandMatchTheWholeRead)
{
    const ReadCase &c = GetParam();
    if (!c.error.empty() || c.width == 0 || c.height == 0)
        return;
    raster::MemoryByteSource source(c.file);
    const raster::Bitmap bitmap = raster::ReadBitmap(source);
    const raster::BmpLayout layout = raster::ReadBmpLayout(source);
    const auto rows = raster::OpenPixelRows(source, layout);
    const raster::Dib &whole = *bitmap.Raster();
    bool restZero = false;
    // Counts in storage order on both sides, so the comparison does not depend on whether the
    // raster is stored bottom up or top down.
    for (int r = 0; r < whole.Height(); ++r) {
        // Once a row reports ZeroToEnd the source is not asked again: that row and the rest must
        // be zero in the whole read.
        const raster::SourceRow row =
            restZero ? raster::SourceRow{nullptr, raster::RowState::ZeroToEnd} : rows->Row(r);
        restZero = row.state == raster::RowState::ZeroToEnd;
        const std::vector<std::uint8_t> zero(whole.Stride(), 0);
        const std::uint8_t *expected = row.state == raster::RowState::Data ? row.bytes : zero.data();
        EXPECT_EQ(std::memcmp(whole.StorageRow(r), expected, whole.Stride()), 0) << "storage row " << r;
    }
}

INSTANTIATE_TEST_SUITE_P(Files, BmpReading, ::testing::ValuesIn(bmptest::ReadCases()),
                         [](const auto &testCase) { return testCase.param.name; });

TEST(BmpFile, MissingOrUnreadableFilesCannotBeOpened)
{
    const bmptest::TempFolder folder;
    const std::string missing = folder.File("missing.bmp");
    EXPECT_EQ(MessageOf([&] { raster::LoadBitmapFromFile(missing); }), "Cannot open file " + missing);
    const std::string directory = folder.File("0.bmp");
    // The name now exists but is a directory, and the message must be the same as for a missing
    // file.
    std::filesystem::create_directory(directory);
    EXPECT_EQ(MessageOf([&] { raster::LoadBitmapFromFile(directory); }), "Cannot open file " + directory);
}

TEST(BmpFile, AFileOfZeroBytesIsAnEmptyBitmap)
{
    const bmptest::TempFolder folder;
    const std::string name = folder.File("0.bmp");
    bmptest::WriteBytes(name, {});
    const raster::Bitmap bitmap = raster::LoadBitmapFromFile(name);
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
}

// A declared size the file cannot back is refused by the limit, before any memory is taken for it.
TEST(BmpFile, TheErrorForARasterTooLargeCarriesTheSystemCode)
{
    bmptest::BmpRecipe recipe;
    // 65536 x 65536 pixels of 4 bytes make 2^34 bytes, the 16 GiB of the message below.
    recipe.width = 65536;
    recipe.height = 65536;
    recipe.bitsPerPixel = 32;
    const std::vector<std::uint8_t> file = bmptest::BuildBmp(recipe);
    raster::MemoryByteSource source(file);
    try {
        raster::ReadBitmap(source);
        FAIL() << "read a 16 GiB raster";
    } catch (const raster::SystemError &error) {
        EXPECT_EQ(error.Code(), ENOMEM);
    }
}

} // namespace
