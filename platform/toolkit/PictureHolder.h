#pragma once

#include "Picture.h"

#include <QWidget>

namespace toolkit
{

// A picture control kept only as a raster store: it is never shown and sizes itself to the picture it
// holds.
class PictureHolder : public QWidget
{
    Q_OBJECT
  public:
    PictureHolder(const QString &name, QWidget *parent);

    toolkit::Picture &Picture() { return m_picture; }
    const toolkit::Picture &Picture() const { return m_picture; }

  private:
    toolkit::Picture m_picture;
};

} // namespace toolkit
