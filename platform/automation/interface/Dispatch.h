#pragma once

#include "Variant.h"

#include <QString>

#include <vector>

namespace automation
{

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

// The value of a property put, or null when the call does not have the form of one.
inline const Variant *PropertyPutValue(const DispParams &params)
{
    if (params.args.size() != 1 || params.namedArgs.size() != 1 ||
        params.namedArgs.front() != DISPID_PROPERTYPUT)
        return nullptr;
    return &params.args.front();
}

// Take a put value of the member's type into the member, or refuse it.
inline HResult PutText(const Variant &value, QString &member)
{
    if (value.Type() != VarType::BStr)
        return DISP_E_TYPEMISMATCH;
    member = value.AsBStr();
    return S_OK;
}

inline HResult PutPositiveSingle(const Variant &value, float &member)
{
    if (value.Type() != VarType::R4)
        return DISP_E_TYPEMISMATCH;
    if (!(value.AsR4() > 0))
        return E_INVALIDARG;
    member = value.AsR4();
    return S_OK;
}

// A dispatch interface: members reached by their dispatch id alone.
class IDispatch
{
  public:
    virtual ~IDispatch() = default;
    virtual HResult Invoke(DispId id, InvokeKind kind, DispParams &params, Variant *result,
                           ExceptionInfo *exception) = 0;
};

} // namespace automation
