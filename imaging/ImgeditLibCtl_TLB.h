#pragma once

// The image edit control's type library as the system uses it: its ids, made from the control's own
// published interface, and a wrapper that calls each member strictly by dispatch id.

#include "ImgEditInterface.h"
#include "OleControl.h"

namespace ImgeditLibCtl_TLB
{

inline const QUuid &CLASS_ImgEdit = imgedit::ClassId;
inline const QUuid &DIID__DImgEdit = imgedit::DispatchIid;
inline const QUuid &DIID__DImgEditEvents = imgedit::EventIid;

using ImgEditDispId = imgedit::DispId;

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
