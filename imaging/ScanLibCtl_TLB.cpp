/*
 * Turns typed C++ calls into calls on the hosted scan control by numeric dispatch id. The
 * constructor passes the ids from Data() to the base class, which creates and activates the
 * control. The setters go out through SetProperty and the rest through CallMethod, whose Variant
 * result is unpacked to the declared return type; a failed status surfaces as an exception from
 * the base.
 */
#include "ScanLibCtl_TLB.h"

using automation::Variant;

namespace ScanLibCtl_TLB
{
namespace
{

constexpr automation::DispId Id(ImgScanDispId id)
{
    return static_cast<automation::DispId>(id);
}

} // namespace

automation::ControlData TImgScan::Data()
{
    return {CLASS_ImgScan, DIID__DImgScan, DIID__DImgScanEvents};
}

TImgScan::TImgScan(const QString &name, const QByteArray &designData, QWidget *parent)
    : automation::OleControl(name, Data(), designData, parent)
{
    // Invisible at run time: it lies over the view and must not take its clicks.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFocusPolicy(Qt::NoFocus);
    // Focus policy is not inherited by child widgets, so the control's own window needs it set
    // too; the base constructor has already created that window or thrown.
    ControlWindow()->setFocusPolicy(Qt::NoFocus);
}

void TImgScan::set_Image(const QString &path)
{
    SetProperty(Id(ImgScanDispId::Image), Variant::BStr(path));
}

void TImgScan::set_Zoom(float zoom)
{
    SetProperty(Id(ImgScanDispId::Zoom), Variant::R4(zoom));
}

std::int32_t TImgScan::ChooseSource()
{
    return CallMethod(Id(ImgScanDispId::ChooseSource)).AsI4();
}

bool TImgScan::ScannerReady()
{
    return CallMethod(Id(ImgScanDispId::ScannerReady)).AsBool();
}

std::int32_t TImgScan::PrepareScanner()
{
    return CallMethod(Id(ImgScanDispId::PrepareScanner)).AsI4();
}

std::int32_t TImgScan::RunScan()
{
    return CallMethod(Id(ImgScanDispId::RunScan)).AsI4();
}

std::int32_t TImgScan::ReleaseScanner()
{
    return CallMethod(Id(ImgScanDispId::ReleaseScanner)).AsI4();
}

} // namespace ScanLibCtl_TLB
