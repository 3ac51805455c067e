#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

class QWidget;

namespace scantest
{

// The fields of a BMP file's headers (BITMAPFILEHEADER + BITMAPINFOHEADER) that the tests check.
struct BmpHeader {
    bool valid = false;
    std::uint32_t fileSize = 0;
    std::uint32_t dataOffset = 0;
    std::int32_t width = 0;
    std::int32_t height = 0; // positive: rows stored bottom-up
    std::uint16_t bitsPerPixel = 0;
    std::uint32_t compression = 0;
    std::int32_t pixelsPerMetreX = 0;
    std::int32_t pixelsPerMetreY = 0;
    std::uint32_t coloursUsed = 0;
    std::uint32_t paletteEntry(int index) const; // 0x00RRGGBB
    QByteArray bytes;
};

BmpHeader readBmp(const QString &path);

QByteArray readFile(const QString &path);
void writeFile(const QString &path, const QByteArray &bytes);
// Every entry of a folder but "." and "..", hidden ones included (a temporary file would be).
QStringList entriesOf(const QString &folder);

// Calls `action` with the application's modal window once one that inherits `className` is shown. Polls from
// the event loop, so it works while the code under test sits in QDialog::exec().
void whenModalShown(const char *className, std::function<void(QWidget *)> action);

} // namespace scantest
