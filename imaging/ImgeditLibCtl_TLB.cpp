/*
 * Turns typed calls on the image edit control into dispatch calls: each method wraps its values in
 * Variants and hands them, with the member's dispatch id, to the base class's SetProperty or
 * CallMethod.
 */
#include "ImgeditLibCtl_TLB.h"

using automation::Variant;

namespace ImgeditLibCtl_TLB
{
namespace
{

constexpr automation::DispId Id(ImgEditDispId id)
{
    return static_cast<automation::DispId>(id);
}

// The control draws a one-pixel border; its client area lies inside it.
constexpr int kBorderWidth = 1;

} // namespace

automation::ControlData TImgEdit::Data()
{
    return {CLASS_ImgEdit, DIID__DImgEdit, DIID__DImgEditEvents};
}

TImgEdit::TImgEdit(const QString &name, const QByteArray &designData, QWidget *parent)
    : automation::OleControl(name, Data(), designData, parent)
{
    // The base constructor has already activated and aligned the control's window when these
    // margins are set.
    setContentsMargins(kBorderWidth, kBorderWidth, kBorderWidth, kBorderWidth);
}

void TImgEdit::set_Zoom(float zoom)
{
    SetProperty(Id(ImgEditDispId::Zoom), Variant::R4(zoom));
}

void TImgEdit::FlipDisplayedImage()
{
    CallMethod(Id(ImgEditDispId::FlipDisplayedImage));
}

void TImgEdit::RotateDisplayedImage()
{
    CallMethod(Id(ImgEditDispId::RotateDisplayedImage), {Variant::Omitted()});
}

void TImgEdit::WriteDisplayedImage(const QString &fileName)
{
    // Arguments are listed first to last; CallMethod reverses them, so the file name ends up at
    // index 5 of six.
    CallMethod(Id(ImgEditDispId::WriteDisplayedImage),
               {Variant::BStr(fileName), Variant::Omitted(), Variant::Omitted(), Variant::Omitted(),
                Variant::Omitted(), Variant::Omitted()});
}

} // namespace ImgeditLibCtl_TLB
