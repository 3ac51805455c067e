#include "TurnedImage.h"

namespace imgedit
{

QImage TurnedImage(const QImage &image, const Orientation &orientation)
{
    if (orientation.IsUpright())
        return image;
    QImage turned = image.transformed(orientation.Transform());
    // Qt turns some formats through a deeper one; the colours are unchanged, so going back is exact.
    if (turned.format() != image.format()) {
        turned = image.colorTable().isEmpty() ? turned.convertToFormat(image.format())
                                              : turned.convertToFormat(image.format(), image.colorTable(),
                                                                       Qt::ThresholdDither | Qt::AvoidDither);
    }
    turned.setDotsPerMeterX(orientation.SwapsSides() ? image.dotsPerMeterY() : image.dotsPerMeterX());
    turned.setDotsPerMeterY(orientation.SwapsSides() ? image.dotsPerMeterX() : image.dotsPerMeterY());
    return turned;
}

} // namespace imgedit
