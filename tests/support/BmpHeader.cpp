/*
 * Decodes BMP headers from raw bytes for tests to check. readBmpFile loads the file and hands it
 * to readBmp, which keeps the bytes in the result so that paletteEntry can look up colours later.
 * Reads go through one bounds-checked helper, so truncated or empty input gives zeros rather than
 * a failure.
 */
#include "BmpHeader.h"

#include <QFile>
#include <QtEndian>

namespace testsupport
{

namespace
{

template <typename T> T field(const QByteArray &bytes, qsizetype offset)
{
    // The whole value must fit: a 4-byte read at offset 52 of a 54-byte file gives 0, not two
    // stray bytes.
    if (offset < 0 || offset + static_cast<qsizetype>(sizeof(T)) > bytes.size())
        return 0;
    return qFromLittleEndian<T>(bytes.constData() + offset);
}

constexpr qsizetype kInfoHeaderOffset = 14;
constexpr qsizetype kPaletteOffset = 14 + 40;

} // namespace

std::uint32_t BmpHeader::paletteEntry(int index) const
{
    // Entries are stored blue, green, red, spare, so the little-endian read puts red highest and
    // the mask drops the spare byte. Index 2 reads bytes 62 to 65.
    return field<std::uint32_t>(bytes, kPaletteOffset + index * 4) & 0xffffff;
}

BmpHeader readBmp(const QByteArray &bytes)
{
    BmpHeader h;
    h.bytes = bytes;
    // Fields are filled in even when this is false, so check it before relying on them.
    h.valid = bytes.startsWith("BM") && bytes.size() >= kPaletteOffset;
    h.fileSize = field<std::uint32_t>(bytes, 2);
    h.reserved1 = field<std::uint16_t>(bytes, 6);
    h.reserved2 = field<std::uint16_t>(bytes, 8);
    h.dataOffset = field<std::uint32_t>(bytes, 10);
    h.headerSize = field<std::uint32_t>(bytes, kInfoHeaderOffset);
    h.width = field<std::int32_t>(bytes, kInfoHeaderOffset + 4);
    h.height = field<std::int32_t>(bytes, kInfoHeaderOffset + 8);
    h.planes = field<std::uint16_t>(bytes, kInfoHeaderOffset + 12);
    h.bitsPerPixel = field<std::uint16_t>(bytes, kInfoHeaderOffset + 14);
    h.compression = field<std::uint32_t>(bytes, kInfoHeaderOffset + 16);
    h.imageSize = field<std::uint32_t>(bytes, kInfoHeaderOffset + 20);
    h.pixelsPerMetreX = field<std::int32_t>(bytes, kInfoHeaderOffset + 24);
    h.pixelsPerMetreY = field<std::int32_t>(bytes, kInfoHeaderOffset + 28);
    h.coloursUsed = field<std::uint32_t>(bytes, kInfoHeaderOffset + 32);
    h.coloursImportant = field<std::uint32_t>(bytes, kInfoHeaderOffset + 36);
    return h;
}

BmpHeader readBmpFile(const QString &path)
{
    QFile file(path);
    return readBmp(file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
}

} // namespace testsupport
