/*
 * Checks how bitmaps share pixel storage and how a raster addresses its rows. A bitmap holds its
 * raster through a shared pointer, so the tests follow assignment by comparing addresses and use
 * counts. The last test works on a raster directly, writing through the top-down view and reading
 * back in storage order.
 */
#include "Bitmap.h"
#include "HalftonePalette.h"

#include <gtest/gtest.h>

#include <memory>

namespace
{

std::shared_ptr<raster::Dib> MakeRaster(int width, int height, std::uint8_t fill)
{
    raster::DibFormat format;
    format.width = width;
    format.height = height;
    format.bitsPerPixel = 8;
    format.colors = raster::CreateHalftonePalette();
    auto dib = std::make_shared<raster::Dib>(format);
    // Fills row by row and only the visible width, leaving any padding at the row's end alone.
    for (int y = 0; y < height; ++y)
        std::fill_n(dib->ScanLine(y), width, fill);
    return dib;
}

TEST(Bitmap, AnEmptyBitmapIsZeroByZero)
{
    const raster::Bitmap bitmap;
    EXPECT_TRUE(bitmap.Empty());
    EXPECT_EQ(bitmap.Width(), 0);
    EXPECT_EQ(bitmap.Height(), 0);
    EXPECT_EQ(bitmap.BitsPerPixel(), 0);
    EXPECT_TRUE(bitmap.Colors().empty());
}

TEST(Bitmap, AssignSharesTheRasterWithoutCopying)
{
    raster::Bitmap holder;
    const std::uint8_t *pixels = nullptr;
    {
        // Held by pointer so that it is destroyed at the end of this block, while the holder lives
        // on.
        auto pageImage = std::make_unique<raster::Bitmap>(MakeRaster(794, 1123, 7));
        pixels = pageImage->ScanLine(0);
        holder.Assign(*pageImage);
        EXPECT_EQ(holder.Raster().get(), pageImage->Raster().get());
        // Exactly the two bitmaps count, which holds only while Raster() returns a reference; a
        // returned copy would add a third owner.
        EXPECT_EQ(holder.Raster().use_count(), 2);
        EXPECT_EQ(holder.ScanLine(0), pixels);
    }
    // The page image is released right after the assignment; the holder keeps the raster unchanged.
    EXPECT_EQ(holder.Raster().use_count(), 1);
    EXPECT_EQ(holder.ScanLine(0), pixels);
    EXPECT_EQ(holder.Width(), 794);
    EXPECT_EQ(holder.Height(), 1123);
    EXPECT_EQ(holder.BitsPerPixel(), 8);
    EXPECT_EQ(holder.Colors().size(), 256u);
    EXPECT_EQ(holder.ScanLine(1122)[793], 7);
}

TEST(Bitmap, AssignmentLetsGoOfTheRasterHeldBefore)
{
    const raster::Bitmap first(MakeRaster(2, 2, 1));
    const raster::Bitmap second(MakeRaster(3, 3, 2));
    raster::Bitmap holder;
    holder.Assign(first);
    EXPECT_EQ(first.Raster().use_count(), 2);
    holder.Assign(second);
    EXPECT_EQ(first.Raster().use_count(), 1);
    EXPECT_EQ(holder.Raster().get(), second.Raster().get());
    // Assigning an empty bitmap is the way to release a raster: second is then its sole owner.
    holder.Assign(raster::Bitmap());
    EXPECT_TRUE(holder.Empty());
    EXPECT_EQ(second.Raster().use_count(), 1);
}

TEST(Dib, ScanLinesCountFromTheTopInEitherStorageOrder)
{
    for (const raster::RowOrder order : {raster::RowOrder::BottomUp, raster::RowOrder::TopDown}) {
        raster::DibFormat format;
        format.width = 5;
        format.height = 3;
        format.bitsPerPixel = 24;
        format.order = order;
        raster::Dib dib(format);
        // Five pixels of 3 bytes make 15, rounded up to a multiple of four.
        EXPECT_EQ(dib.Stride(), 16u);
        dib.ScanLine(0)[0] = 42;
        // With three rows stored bottom-up, the top scan line is the last stored one, row 2.
        const int storage = order == raster::RowOrder::BottomUp ? 2 : 0;
        EXPECT_EQ(dib.StorageRow(storage)[0], 42);
    }
}

} // namespace
