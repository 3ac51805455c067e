#include "UnchangedWriteBack.h"

#include "BmpWriter.h"
#include "Errors.h"
#include "RasterLimits.h"
#include "TurnedCopy.h"

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <vector>

namespace raster
{

namespace
{

// The name leads to the open file itself: a link of that name is replaced by the write-back, and a
// file put in its place since is not the one the rows come from.
bool NamesTheOpenFile(const ByteSource &file, const std::string &fileName)
{
    struct stat named {
    };
    struct stat open {
    };
    if (file.Descriptor() < 0 || lstat(fileName.c_str(), &named) != 0 || fstat(file.Descriptor(), &open) != 0)
        return false;
    return S_ISREG(named.st_mode) && named.st_dev == open.st_dev && named.st_ino == open.st_ino &&
           static_cast<std::uint64_t>(open.st_size) == file.Size();
}

bool StartsWith(ByteSource &file, const std::vector<std::uint8_t> &bytes)
{
    std::vector<std::uint8_t> stored(bytes.size());
    return file.ReadAt(0, stored.data(), stored.size()) == stored.size() && stored == bytes;
}

// The write-back copies the stored bytes of an indexed row, padding and all, but makes a colour row
// from its pixels alone, leaving the padding zero.
bool PaddingAsWritten(ByteSource &file, const DibFormat &format, std::uint64_t pixelOffset)
{
    if (format.bitsPerPixel <= 8)
        return true;
    const std::size_t stride = format.Stride();
    const auto pixelBytes = static_cast<std::size_t>(RowBytes(static_cast<std::uint64_t>(format.width), 24u));
    const std::size_t padding = stride - pixelBytes;
    if (padding == 0)
        return true;
    std::array<std::uint8_t, 4> bytes{};
    for (int row = 0; row < format.height; ++row) {
        const std::uint64_t at = pixelOffset + std::uint64_t(row) * stride + pixelBytes;
        if (file.ReadAt(at, bytes.data(), padding) != padding ||
            std::any_of(bytes.begin(), bytes.begin() + static_cast<long>(padding),
                        [](std::uint8_t b) { return b != 0; }))
            return false;
    }
    return true;
}

} // namespace

bool WriteBackChangesNothing(ByteSource &file, const DibFormat &format, int quarterTurns,
                             const std::string &fileName)
{
    if ((quarterTurns % 4 + 4) % 4 != 0 || format.width <= 0 || format.height <= 0)
        return false;
    if (!NamesTheOpenFile(file, fileName))
        return false;
    try {
        const DibFormat written = TurnedFormat(format, 0);
        files::MemorySink headers;
        WriteBitmapHeaders(written, kWorkingFileStyle, headers);
        const std::uint64_t pixelOffset = headers.Bytes().size();
        const std::uint64_t size =
            pixelOffset + std::uint64_t(written.Stride()) * std::uint64_t(written.height);
        return file.Size() == size && StartsWith(file, headers.Bytes()) &&
               PaddingAsWritten(file, written, pixelOffset);
    } catch (const Error &) {
        return false;
    }
}

} // namespace raster
