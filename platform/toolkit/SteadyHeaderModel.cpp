#include "SteadyHeaderModel.h"

#include <QPixmap>

namespace toolkit
{

QVariant SteadyHeaderModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DecorationRole)
        return QIdentityProxyModel::headerData(section, orientation, role);
    const std::pair<int, int> key{int(orientation), section};
    if (const auto kept = m_pictures.constFind(key); kept != m_pictures.constEnd())
        return *kept;
    const QVariant picture = QIdentityProxyModel::headerData(section, orientation, role);
    // The header takes an icon, or else a pixmap, which it would make anew from an image every time.
    QIcon icon = qvariant_cast<QIcon>(picture);
    if (icon.isNull())
        icon = QIcon(qvariant_cast<QPixmap>(picture));
    if (icon.isNull())
        return picture;
    return m_pictures.insert(key, icon).value();
}

} // namespace toolkit
