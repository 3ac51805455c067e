#pragma once

#include <QImage>
#include <QString>

#include <functional>

namespace scan
{

// Writes a scanned page as a BMP file: lineart (Format_Mono) as 1 bit per pixel with a
// white/black palette, grey (Format_Grayscale8) as 8 bits with a 256-entry grey palette, colour
// as 24 bits, the image's resolution in the header. Any other format is first turned into the
// nearest of these three, because Qt's BMP writer would otherwise pick 4 or 32 bits.
class PageWriter
{
  public:
    // Writes through a temporary file beside `path` and a rename, so `path` holds either its old
    // content or the whole new page, never part of one. Throws ScanError; no file is left behind
    // then, and an existing file at `path` is untouched. `stillWanted`, when given, is asked just
    // before the rename: false discards the new page and throws a CANCELLED ScanError.
    static void write(const QImage &page, const QString &path, const std::function<bool()> &stillWanted = {});

    // The format `write` stores `page` in: Mono, Grayscale8 or RGB888.
    static QImage::Format storedFormat(const QImage &page);
};

} // namespace scan
