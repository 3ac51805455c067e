/*
 * Grabs the viewport until the view reports itself drawn, for up to 30 seconds.
 */
#include "ViewShot.h"

#include <QTest>

namespace viewshot
{

QImage DrawnViewport(imgedit::ImageView *view)
{
    QImage shot;
    const bool drawn = QTest::qWaitFor(
        [&] {
            // Grab before asking, so painting can request missing tiles.
            shot = view->viewport()->grab().toImage();
            return view->Drawn();
        },
        30000);
    if (!drawn)
        return {};
    shot.setDevicePixelRatio(1.0);
    return shot.convertToFormat(QImage::Format_RGB32);
}

QImage DrawnPage(imgedit::ImageView *view)
{
    const QImage shot = DrawnViewport(view);
    // Clipped because QImage::copy zero-fills anything outside the shot.
    return shot.isNull() ? shot : shot.copy(view->PageRect().intersected(shot.rect()));
}

} // namespace viewshot
