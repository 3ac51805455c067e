#pragma once

#include "Orientation.h"

#include <QImage>

#include <string>

namespace reference
{

// A turned copy made the straightforward way, from the whole page decoded by Qt and held in memory: the
// image in its own depth (one-bit stays one-bit, indexed and grey 8-bit, anything else 24-bit) with its
// resolution, written a band at a time. The control's writer, which turns the page from its file, must
// give the same bytes.
void WriteTurnedBmp(const QImage &image, const imgedit::Orientation &orientation,
                    const std::string &fileName);

} // namespace reference
