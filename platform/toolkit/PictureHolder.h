#pragma once

#include "Bitmap.h"

#include <QWidget>

namespace toolkit
{

// A picture control kept only as a raster store: it is never shown, sizes itself to the picture it
// holds, and its bitmap shares the raster of whatever page is assigned to it.
class PictureHolder : public QWidget
{
    Q_OBJECT
  public:
    PictureHolder(const QString &name, QWidget *parent);

    const raster::Bitmap &Bitmap() const { return m_bitmap; }
    void AssignBitmap(const raster::Bitmap &picture);

  private:
    raster::Bitmap m_bitmap;
};

} // namespace toolkit
