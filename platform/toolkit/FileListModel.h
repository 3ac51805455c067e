#pragma once

#include <QDateTime>
#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>

namespace toolkit
{

// What the kept file dialogs' lists show of a file system model. Passed through unchanged except:
// - the type and date columns read in Traditional Chinese whatever the desktop's language: a folder
//   is 資料夾, a file its format's name (the upper-case suffix) and 檔案, and a date "2027/01/02 08:39".
//   Qt 6.4 writes the Traditional Chinese locale's own short time with its day-period letter
//   unexpanded ("B8:39"), and every other locale in that locale's language;
// - each header section's picture is made once. QFileSystemModel hands its header a new picture on
//   every paint, and every new picture takes a new entry in Qt's pixmap cache, so a dialog kept for
//   the program's life and painted many times a day would grow that cache without end.
class FileListModel : public QIdentityProxyModel
{
  public:
    // The columns of QFileSystemModel.
    enum Column { NameColumn, SizeColumn, TypeColumn, DateColumn };

    using QIdentityProxyModel::QIdentityProxyModel;

    static QString TypeText(bool isFolder, const QString &suffix);
    static QString DateText(const QDateTime &time);

    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    mutable QHash<std::pair<int, int>, QIcon> m_pictures; // by orientation and section
};

} // namespace toolkit
