#pragma once

#include <QHash>
#include <QIcon>
#include <QIdentityProxyModel>

namespace toolkit
{

// Passes a model through unchanged, except that each header section's picture is made once.
// QFileSystemModel hands its header a new picture on every paint, and every new picture takes a new
// entry in Qt's pixmap cache, so a file dialog kept for the program's life and painted many times a
// day would grow that cache without end.
class SteadyHeaderModel : public QIdentityProxyModel
{
  public:
    using QIdentityProxyModel::QIdentityProxyModel;

    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  private:
    mutable QHash<std::pair<int, int>, QIcon> m_pictures; // by orientation and section
};

} // namespace toolkit
