#pragma once

#include <QByteArray>
#include <QString>

#include <cstdint>

namespace testsupport
{

// Every field of a BMP file's two headers (the 14-byte file header and the 40-byte information
// header), read as stored, for tests that check what a writer put where.
struct BmpHeader {
    bool valid = false; // "BM" and both headers present
    std::uint32_t fileSize = 0;
    std::uint16_t reserved1 = 0;
    std::uint16_t reserved2 = 0;
    std::uint32_t dataOffset = 0;
    std::uint32_t headerSize = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows stored bottom-up
    std::uint16_t planes = 0;
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::uint32_t imageSize = 0;
    std::int32_t pixelsPerMetreX = 0;
    std::int32_t pixelsPerMetreY = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t coloursImportant = 0;
    // Colour-table entry `index` as 0x00RRGGBB; 0 past the end of the file.
    std::uint32_t paletteEntry(int index) const;
    QByteArray bytes;
};

BmpHeader readBmp(const QByteArray &bytes);
// The file's bytes and headers; an unreadable file gives an invalid header with no bytes.
BmpHeader readBmpFile(const QString &path);

} // namespace testsupport
