#pragma once

// The scan control's type library as the system uses it: its ids and a wrapper that calls each
// member strictly by dispatch id.

#include "OleControl.h"

namespace ScanLibCtl_TLB
{

inline const QUuid CLASS_ImgScan{"{84926CA0-2941-101C-816F-0E6013114B7F}"};
inline const QUuid DIID__DImgScan{"{84926CA1-2941-101C-816F-0E6013114B7F}"};
inline const QUuid DIID__DImgScanEvents{"{84926CA2-2941-101C-816F-0E6013114B7F}"};

enum class ImgScanDispId : automation::DispId {
    Image = 1,
    Zoom = 15,
    PrepareScanner = 100,
    RunScan = 102,
    ReleaseScanner = 103,
    ScannerReady = 104,
    ChooseSource = 105,
};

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
