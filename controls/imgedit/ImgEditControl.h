#pragma once

#include "ImageView.h"
#include "Orientation.h"
#include "ShownFile.h"

#include "ControlBase.h"
#include "ImgEditInterface.h"

#include <QPointer>

#include <memory>

namespace imgedit
{

// The image edit control: shows an image file, turns it, and writes what it shows back to a file.
class ImgEditControl : public automation::ControlBase<DispId>
{
  public:
    explicit ImgEditControl(automation::ControlSite *site);

    QWidget *Activate(QWidget *container) override;

    // What the view shows, for tests that look at the control from inside: the size of the file's
    // page, or an empty size when nothing is shown.
    QSize DisplayedSize() const;

  private:
    bool LoadProperties(const DesignProperties &properties) override;
    HResult PutProperty(DispId id, DispParams &params, ExceptionInfo *exception) override;
    HResult CallMethod(DispId id, DispParams &params, Variant *result, ExceptionInfo *exception) override;
    HResult Display(ExceptionInfo *exception);
    HResult Write(const QString &fileName, ExceptionInfo *exception);
    void ShowOrientation();

    QString m_imageControl;
    QString m_imagePath;
    float m_zoom = 100.0f;
    std::shared_ptr<ShownFile> m_shown;
    QString m_shownPath;
    Orientation m_orientation;
    QPointer<ImageView> m_view;
};

} // namespace imgedit
