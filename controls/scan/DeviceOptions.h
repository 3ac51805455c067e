#pragma once

#include <sane/sane.h>

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <optional>

namespace scan
{

// The choices that a numeric option allows, in the option's own unit (dpi, mm, pixels...).
struct NumberChoices {
    QList<double> values; // a word list; empty when the option has a range
    double minimum = 0;
    double maximum = 0;
    SANE_Unit unit = SANE_UNIT_NONE;
};

// Reads and writes the options of one open SANE handle by name. Descriptors are looked up afresh
// for every call: setting an option may answer SANE_INFO_RELOAD_OPTIONS, after which indices,
// constraints and the active flags of other options can all have changed.
class DeviceOptions
{
  public:
    explicit DeviceOptions(SANE_Handle handle) : m_handle(handle) {}

    // Sets a string, bool, integer or fixed-point option from `value`, converting by the
    // descriptor's type. A number is brought into the option's range or onto the nearest listed
    // value; a string must be one of the listed ones. Returns false, and changes nothing, when
    // the option is missing, inactive, read-only, an array, or the value does not fit it. Throws
    // ScanError when the device refuses a value it offered.
    bool Set(const QByteArray &name, const QVariant &value);

    // The current value of a scalar option; nullopt when it is missing or inactive.
    std::optional<QVariant> Value(const QByteArray &name) const;

    // True when the option is there, active, and the software may set it.
    bool IsSettable(const QByteArray &name) const;

    // What a string option offers; empty when missing, inactive or unconstrained.
    QStringList StringChoices(const QByteArray &name) const;
    // What a scalar numeric option offers; nullopt when missing, inactive or unconstrained.
    std::optional<NumberChoices> NumberChoicesOf(const QByteArray &name) const;

  private:
    struct Found {
        SANE_Int index;
        const SANE_Option_Descriptor *descriptor;
    };
    std::optional<Found> Find(const QByteArray &name) const;

    SANE_Handle m_handle;
};

} // namespace scan
