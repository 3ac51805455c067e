/*
 * Defines the result codes and the tagged value that dispatch calls carry. Factories set the tag
 * and the field that goes with it: I4, Bool and Error share m_int, while R4 and BStr have fields
 * of their own. The As accessors neither check the tag nor convert, so a caller looks at Type()
 * first.
 */
#pragma once

#include <QString>

#include <cstdint>

namespace automation
{

using HResult = std::int32_t;

constexpr HResult HResultOf(std::uint32_t code)
{
    // Codes with the top bit set become negative, which Failed() relies on: 0x80004005 turns into
    // -2147467259.
    return static_cast<HResult>(code);
}

constexpr HResult S_OK = 0;
constexpr HResult E_FAIL = HResultOf(0x80004005);
constexpr HResult E_NOINTERFACE = HResultOf(0x80004002);
constexpr HResult E_INVALIDARG = HResultOf(0x80070057);
constexpr HResult E_OUTOFMEMORY = HResultOf(0x8007000E);
constexpr HResult DISP_E_MEMBERNOTFOUND = HResultOf(0x80020003);
constexpr HResult DISP_E_PARAMNOTFOUND = HResultOf(0x80020004);
constexpr HResult DISP_E_TYPEMISMATCH = HResultOf(0x80020005);
constexpr HResult DISP_E_EXCEPTION = HResultOf(0x80020009);
constexpr HResult DISP_E_BADPARAMCOUNT = HResultOf(0x8002000E);
constexpr HResult DISP_E_PARAMNOTOPTIONAL = HResultOf(0x8002000F);
constexpr HResult REGDB_E_CLASSNOTREG = HResultOf(0x80040154);

constexpr bool Failed(HResult hr)
{
    return hr < 0;
}

enum class VarType { Empty, I4, R4, Bool, BStr, Error };

// An automation value: the handful of types the imaging controls exchange. A boolean is held as a
// VARIANT_BOOL (0 false, anything else true); an omitted optional argument is an Error variant holding
// DISP_E_PARAMNOTFOUND.
class Variant
{
  public:
    Variant() = default;

    static Variant I4(std::int32_t value) { return Variant(VarType::I4, value); }
    static Variant R4(float value)
    {
        Variant v(VarType::R4, 0);
        v.m_r4 = value;
        return v;
    }
    // True is stored as -1, all bits set, so AsVariantBool() still gives -1 after narrowing to 16
    // bits.
    static Variant Bool(bool value) { return Variant(VarType::Bool, value ? -1 : 0); }
    static Variant BStr(const QString &value)
    {
        Variant v(VarType::BStr, 0);
        v.m_bstr = value;
        return v;
    }
    static Variant Error(HResult scode) { return Variant(VarType::Error, scode); }
    static Variant Omitted() { return Error(DISP_E_PARAMNOTFOUND); }

    VarType Type() const { return m_type; }
    // The code is compared as well as the tag, so an Error with another code, or an Empty value,
    // does not count as omitted.
    bool IsOmitted() const { return m_type == VarType::Error && m_int == DISP_E_PARAMNOTFOUND; }
    bool IsEmpty() const { return m_type == VarType::Empty; }

    std::int32_t AsI4() const { return m_int; }
    float AsR4() const { return m_r4; }
    std::int16_t AsVariantBool() const { return static_cast<std::int16_t>(m_int); }
    bool AsBool() const { return m_int != 0; }
    const QString &AsBStr() const { return m_bstr; }
    HResult AsSCode() const { return m_int; }

    // Compares the tag and every field, so I4(0) differs from Bool(false), and an R4 holding NaN
    // is unequal even to itself.
    friend bool operator==(const Variant &, const Variant &) = default;

  private:
    Variant(VarType type, std::int32_t value) : m_type(type), m_int(value) {}

    VarType m_type = VarType::Empty;
    std::int32_t m_int = 0;
    float m_r4 = 0;
    QString m_bstr;
};

} // namespace automation
