#pragma once

#include "Variant.h"

#include <QString>

#include <vector>

namespace automation {

using DispId = std::int32_t;
constexpr DispId DISPID_PROPERTYPUT = -3;

enum class InvokeKind { Method = 1, PropertyGet = 2, PropertyPut = 4 };

// Arguments as automation passes them: the last argument first. A property put carries its value
// under the named argument DISPID_PROPERTYPUT.
struct DispParams {
    std::vector<Variant> args;
    std::vector<DispId> namedArgs;
};

// What a component reports with DISP_E_EXCEPTION: its own description of the failure.
struct ExceptionInfo {
    QString source;
    QString description;
    HResult scode = S_OK;
};

// A dispatch interface: members reached by their dispatch id alone.
class IDispatch {
public:
    virtual ~IDispatch() = default;
    virtual HResult Invoke(DispId id, InvokeKind kind, DispParams &params, Variant *result,
                           ExceptionInfo *exception) = 0;
};

} // namespace automation
