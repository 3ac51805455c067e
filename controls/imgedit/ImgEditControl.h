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
    bool LoadProperties(const automation::DesignProperties &properties) override;
    automation::HResult PutProperty(DispId id, automation::DispParams &params,
                                    automation::ExceptionInfo *exception) override;
    automation::HResult CallMethod(DispId id, automation::DispParams &params, automation::Variant *result,
                                   automation::ExceptionInfo *exception) override;
    automation::HResult Display(automation::ExceptionInfo *exception);
    automation::HResult Write(const QString &fileName, automation::ExceptionInfo *exception);
    void ShowOrientation();

    automation::ControlSite *m_site;
    QString m_imageControl;
    QString m_imagePath;
    float m_zoom = 100.0f;
    std::shared_ptr<ShownFile> m_shown;
    QString m_shownPath;
    Orientation m_orientation;
    QPointer<ImageView> m_view;
};

} // namespace imgedit
