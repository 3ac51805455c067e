/*
 * Saves a page-sized bitmap to real files and checks what is on disk afterwards, on success and on
 * failure. The expected content comes from writing the same page to memory with WriteBitmap, so
 * the comparisons test the way to disk rather than the format. Tests that write regular files work
 * in a TempFolder of their own, whose listing shows stray files. The full-disk case runs in a
 * child process, because the limit it sets would otherwise stay on the test program.
 */
#include "BmpWriter.h"
#include "Errors.h"
#include "HalftonePalette.h"
#include "support/MessageOf.h"
#include "support/PageRaster.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>

#include <sys/resource.h>
#include <sys/stat.h>

namespace
{

using bmptest::MessageOf;

namespace fs = std::filesystem;

raster::Bitmap PageBitmap()
{
    return raster::Bitmap(bmptest::MakePage());
}

std::vector<std::uint8_t> PageBytes(const raster::Bitmap &page)
{
    files::MemorySink sink;
    raster::WriteBitmap(page, sink);
    return sink.Bytes();
}

using bmptest::Entries;

// Differs from a saved page in both length and value, so old bytes left in place show up in a
// comparison.
const std::vector<std::uint8_t> kOldContent(1000, 0x5A);

TEST(SaveBitmapToFile, WritesThePageWhateverTheNameAndLeavesNothingElse)
{
    const bmptest::TempFolder folder;
    const raster::Bitmap page = PageBitmap();
    for (const char *name : {"page.bmp", "page.jpg", "page"}) {
        raster::SaveBitmapToFile(page, folder.File(name));
        const std::vector<std::uint8_t> bytes = bmptest::ReadBytes(folder.File(name));
        // This size does not depend on the writer: 54 bytes of headers, 256 colours of 4 bytes and
        // 1123 rows of 794 pixels padded to 796 give 54 + 1024 + 893908.
        EXPECT_EQ(bytes.size(), 894986u) << name;
        EXPECT_EQ(bytes, PageBytes(page)) << name;
    }
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"page", "page.bmp", "page.jpg"}));
}

TEST(SaveBitmapToFile, ReplacesAnExistingFileKeepingItsPermissions)
{
    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    bmptest::WriteBytes(name, kOldContent);
    // Neither the 0600 of a mkstemp file nor the 0644 of a new file under umask 022, so a
    // replacement file has to take the mode over.
    chmod(name.c_str(), 0640);
    const raster::Bitmap page = PageBitmap();
    raster::SaveBitmapToFile(page, name);
    EXPECT_EQ(bmptest::ReadBytes(name), PageBytes(page));
    EXPECT_EQ(fs::status(name).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"});
}

TEST(SaveBitmapToFile, WritesThroughASymbolicLink)
{
    const bmptest::TempFolder folder;
    const std::string target = folder.File("real.bmp");
    const std::string link = folder.File("link.bmp");
    bmptest::WriteBytes(target, kOldContent);
    fs::create_symlink(target, link);
    const raster::Bitmap page = PageBitmap();
    raster::SaveBitmapToFile(page, link);
    // Renaming a new file onto the link's name would turn the link into a regular file and leave
    // the target old.
    EXPECT_TRUE(fs::is_symlink(link));
    EXPECT_EQ(bmptest::ReadBytes(target), PageBytes(page));
}

TEST(SaveBitmapToFile, ANameThatCannotBeCreatedIsReportedAndNothingChanges)
{
    const bmptest::TempFolder folder;
    const raster::Bitmap page = PageBitmap();

    const std::string inMissingFolder = folder.File("no such folder/page.bmp");
    EXPECT_EQ(MessageOf([&] { raster::SaveBitmapToFile(page, inMissingFolder); }),
              "Cannot create file " + inMissingFolder);

    const std::string protectedFile = folder.File("protected.bmp");
    bmptest::WriteBytes(protectedFile, kOldContent);
    // The folder stays writable, so a rename over this file would succeed; the save must still be
    // refused because the file itself is read-only.
    chmod(protectedFile.c_str(), 0444);
    EXPECT_EQ(MessageOf([&] { raster::SaveBitmapToFile(page, protectedFile); }),
              "Cannot create file " + protectedFile);
    EXPECT_EQ(bmptest::ReadBytes(protectedFile), kOldContent);

    const std::string aFolder = folder.File("folder.bmp");
    fs::create_directory(aFolder);
    EXPECT_EQ(MessageOf([&] { raster::SaveBitmapToFile(page, aFolder); }), "Cannot create file " + aFolder);

    EXPECT_EQ(MessageOf([&] { raster::SaveBitmapToFile(page, ""); }), "Cannot create file ");
    EXPECT_EQ(Entries(folder.Path()), (std::vector<std::string>{"folder.bmp", "protected.bmp"}));
}

TEST(SaveBitmapToFile, AFullDeviceIsAWriteError)
{
    // This device opens normally and fails each write with ENOSPC, so the error comes from
    // writing, not creating.
    EXPECT_EQ(MessageOf([&] { raster::SaveBitmapToFile(PageBitmap(), "/dev/full"); }), "Stream write error");
}

// Runs in a child process: a file-size limit stands in for a disk with 300000 bytes free.
[[noreturn]] void SaveOnASmallDisk(const raster::Bitmap &page, const std::string &name)
{
    // Passing the limit raises SIGXFSZ, which ends the process by default; once ignored, the write
    // fails with EFBIG instead.
    std::signal(SIGXFSZ, SIG_IGN);
    const rlimit limit{300000, 300000};
    setrlimit(RLIMIT_FSIZE, &limit);
    try {
        raster::SaveBitmapToFile(page, name);
    } catch (const raster::WriteError &error) {
        // stderr is unbuffered, so the text is out before _Exit, which need not flush anything.
        // Code 3 means WriteError, 4 another exception, 0 a completed save.
        std::fputs(error.what(), stderr);
        std::_Exit(3);
    } catch (...) {
        std::_Exit(4);
    }
    std::_Exit(0);
}

// The disk fills up halfway through the page: the file that was there before must survive whole, and
// no partial file may be left beside it.
TEST(SaveBitmapToFile, AFullDiskLeavesTheOldFileAndNoPartialFile)
{
    const bmptest::TempFolder folder;
    const std::string name = folder.File("page.bmp");
    bmptest::WriteBytes(name, kOldContent);
    const raster::Bitmap page = PageBitmap();
    EXPECT_EXIT(SaveOnASmallDisk(page, name), ::testing::ExitedWithCode(3), "Stream write error");
    EXPECT_EQ(bmptest::ReadBytes(name), kOldContent);
    EXPECT_EQ(Entries(folder.Path()), std::vector<std::string>{"page.bmp"});
}

} // namespace
