#pragma once

// The image edit control's type library as the system uses it: its ids and a wrapper that calls each
// member strictly by dispatch id.

#include "OleControl.h"

namespace ImgeditLibCtl_TLB
{

inline const QUuid CLASS_ImgEdit{"{6D940280-9F11-11CE-83FD-02608C3EC08A}"};
inline const QUuid DIID__DImgEdit{"{6D940281-9F11-11CE-83FD-02608C3EC08A}"};
inline const QUuid DIID__DImgEditEvents{"{6D940282-9F11-11CE-83FD-02608C3EC08A}"};

enum class ImgEditDispId : automation::DispId {
    Zoom = 5,
    FlipDisplayedImage = 311,
    RotateDisplayedImage = 321,
    WriteDisplayedImage = 343,
};

class TImgEdit : public automation::OleControl
{
    Q_OBJECT
  public:
    TImgEdit(const QString &name, const QByteArray &designData, QWidget *parent);

    void set_Zoom(float zoom);
    void FlipDisplayedImage();
    void RotateDisplayedImage();
    void WriteDisplayedImage(const QString &fileName);

    static automation::ControlData Data();
};

} // namespace ImgeditLibCtl_TLB
