#pragma once

// The scan control's type library as the system uses it: its ids, made from the control's own
// published interface, and a wrapper that calls each member strictly by dispatch id.

#include "OleControl.h"
#include "ScanInterface.h"

namespace ScanLibCtl_TLB
{

inline const QUuid &CLASS_ImgScan = scan::ClassId;
inline const QUuid &DIID__DImgScan = scan::DispatchIid;
inline const QUuid &DIID__DImgScanEvents = scan::EventIid;

using ImgScanDispId = scan::DispId;

class TImgScan : public automation::OleControl
{
    Q_OBJECT
  public:
    TImgScan(const QString &name, const QByteArray &designData, QWidget *parent);

    void set_Image(const QString &path);
    void set_Zoom(float zoom);
    std::int32_t ChooseSource();
    bool ScannerReady();
    std::int32_t PrepareScanner();
    std::int32_t RunScan();
    std::int32_t ReleaseScanner();

    static automation::ControlData Data();
};

} // namespace ScanLibCtl_TLB
