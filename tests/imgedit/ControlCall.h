#pragma once

#include "ImgEditControl.h"
#include "ImgEditInterface.h"

#include <QString>

#include <utility>
#include <vector>

// A call of the edit control by dispatch id, as its host makes it: arguments last first, a property put
// named as one. Gives the status and the control's own description of a failure.
struct ControlCall {
    automation::HResult status;
    QString description;
};

inline ControlCall Invoke(imgedit::ImgEditControl &control, imgedit::DispId id, automation::InvokeKind kind,
                          std::vector<automation::Variant> argsLastFirst = {})
{
    automation::DispParams params{std::move(argsLastFirst), {}};
    if (kind == automation::InvokeKind::PropertyPut)
        params.namedArgs = {automation::DISPID_PROPERTYPUT};
    automation::Variant result;
    automation::ExceptionInfo exception;
    const automation::HResult status =
        control.Invoke(static_cast<automation::DispId>(id), kind, params, &result, &exception);
    return {status, exception.description};
}
