#pragma once

#include "ImageView.h"

#include <QImage>

namespace viewshot
{

// The view's device pixels once everything it shows has been drawn from the file; null when that took
// longer than any page should.
QImage DrawnViewport(imgedit::ImageView *view);
// The part of them that shows the page, in 32-bit colour.
QImage DrawnPage(imgedit::ImageView *view);

} // namespace viewshot
