#pragma once

#include "Unit1.h"

#include "ImgEditInterface.h"

#include <QString>

namespace bench
{

// What the scan control does once a page is written: the view shows the file, upright.
inline void ShowInView(TForm1 &form, const QString &file)
{
    automation::Control *view = form.ImgEdit1->HostedControl();
    automation::ExceptionInfo failure;
    automation::DispParams put{{automation::Variant::BStr(file)}, {automation::DISPID_PROPERTYPUT}};
    view->Invoke(automation::DispId(imgedit::DispId::Image), automation::InvokeKind::PropertyPut, put,
                 nullptr, &failure);
    automation::DispParams none;
    view->Invoke(automation::DispId(imgedit::DispId::Display), automation::InvokeKind::Method, none, nullptr,
                 &failure);
}

} // namespace bench
