#pragma once

#include <QImage>

// A page whose every pixel differs from its neighbours, so that any pixel out of place shows.
inline QImage Jumble(int width, int height, QImage::Format format)
{
    QImage page(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            page.setPixel(x, y, qRgb((x * 53 + y * 29) & 0xFF, (x * 7 + y * 91) & 0xFF, (x * y * 13) & 0xFF));
    return page.convertToFormat(format, Qt::ThresholdDither);
}
