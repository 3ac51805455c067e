#pragma once

#include "ControlBase.h"

#include <memory>

namespace scan
{

enum class DispId : automation::DispId;
class ScannerDevice;

// The scan control: chooses the scanner source, scans one page to the Image path plus ".bmp" and has
// the control named by DestImageControl show it.
class ScanControl : public automation::ControlBase<DispId>
{
  public:
    explicit ScanControl(automation::ControlSite *site);
    ~ScanControl() override;

    QWidget *Activate(QWidget *container) override;

  private:
    bool LoadProperties(const DesignProperties &properties) override;
    HResult PutProperty(DispId id, DispParams &params, ExceptionInfo *exception) override;
    HResult CallMethod(DispId id, DispParams &params, Variant *result, ExceptionInfo *exception) override;

    // Integer results: 0 when done; otherwise the user has already been told why.
    std::int32_t ChooseSource();
    std::int32_t PrepareScanner();
    std::int32_t RunScan();
    std::int32_t ReleaseScanner();
    bool ShowPage(const QString &path);
    void Tell(const QString &message);

    QString m_destImageControl;
    QString m_image;
    float m_zoom = 100.0f;
    std::unique_ptr<ScannerDevice> m_device;
    // The last PrepareScanner could not open the scanner, and the user has heard why (or cancelled).
    bool m_prepareFailed = false;
};

} // namespace scan
