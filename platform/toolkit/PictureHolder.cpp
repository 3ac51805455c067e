#include "PictureHolder.h"

namespace toolkit
{

PictureHolder::PictureHolder(const QString &name, QWidget *parent) : QWidget(parent)
{
    setObjectName(name);
    // Lies under the view; hidden as well, so a screen reader never meets an empty picture.
    hide();
}

void PictureHolder::AssignBitmap(const raster::Bitmap &picture)
{
    m_bitmap.Assign(picture);
    resize(m_bitmap.Width(), m_bitmap.Height());
}

} // namespace toolkit
