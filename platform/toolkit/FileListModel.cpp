/*
 * Sits over a file system model, giving the type and date columns their own display text and
 * keeping header pictures as icons. data() replaces text only when the source is a
 * QFileSystemModel; other columns, roles and sources pass through to QIdentityProxyModel.
 */
#include "FileListModel.h"

#include <QFileSystemModel>
#include <QPixmap>

namespace toolkit
{

QString FileListModel::TypeText(bool isFolder, const QString &suffix)
{
    if (isFolder)
        return QStringLiteral("資料夾");
    if (suffix.isEmpty())
        return QStringLiteral("檔案");
    // A file "notes.txt" has the suffix "txt" and reads "TXT 檔案".
    return suffix.toUpper() + QStringLiteral(" 檔案");
}

QString FileListModel::DateText(const QDateTime &time)
{
    return time.toString(QStringLiteral("yyyy/MM/dd HH:mm"));
}

QVariant FileListModel::data(const QModelIndex &index, int role) const
{
    const auto *files = qobject_cast<const QFileSystemModel *>(sourceModel());
    if (!files || role != Qt::DisplayRole || (index.column() != TypeColumn && index.column() != DateColumn))
        return QIdentityProxyModel::data(index, role);
    // The source model understands only its own indexes, so the proxy's index is mapped before any
    // query.
    const QModelIndex file = mapToSource(index);
    if (index.column() == TypeColumn)
        return TypeText(files->isDir(file), files->fileInfo(file).suffix());
    return DateText(files->lastModified(file));
}

QVariant FileListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DecorationRole)
        return QIdentityProxyModel::headerData(section, orientation, role);
    // Orientation is part of the key because row 0 and column 0 share the same section number.
    const std::pair<int, int> key{int(orientation), section};
    if (const auto kept = m_pictures.constFind(key); kept != m_pictures.constEnd())
        return *kept;
    const QVariant picture = QIdentityProxyModel::headerData(section, orientation, role);
    // The header takes an icon, or else a pixmap, which it would make anew from an image every time.
    QIcon icon = qvariant_cast<QIcon>(picture);
    if (icon.isNull())
        icon = QIcon(qvariant_cast<QPixmap>(picture));
    // A section without a picture is not stored, so the source is asked again next time.
    if (icon.isNull())
        return picture;
    return m_pictures.insert(key, icon).value();
}

} // namespace toolkit
