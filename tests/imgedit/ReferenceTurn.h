#pragma once

#include "Orientation.h"

#include <QImage>

#include <string>

namespace reference
{

// A turned copy made the plainest way, pixel by pixel from the whole page as Qt decoded it: the image in
// its own depth (one-bit stays one-bit, indexed and grey 8-bit, anything else 24-bit) with its
// resolution, laid out as the working file is. The control's writer, which turns the page from its file a
// band at a time, must give the same bytes.
void WriteTurnedBmp(const QImage &source, const imgedit::Orientation &orientation,
                    const std::string &fileName);

} // namespace reference
