#include "PictureHolder.h"

namespace toolkit
{

PictureHolder::PictureHolder(const QString &name, QWidget *parent)
    : QWidget(parent), m_picture([this] { resize(m_picture.Width(), m_picture.Height()); })
{
    setObjectName(name);
    // Lies under the view; hidden as well, so a screen reader never meets an empty picture.
    hide();
}

} // namespace toolkit
