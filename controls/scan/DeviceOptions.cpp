/*
 * Reads, sets and describes a SANE device's options by name, on the handle in m_handle. Each
 * public call starts with Find, which walks the descriptors afresh, so a set that makes the device
 * reload its options leaves no stale index behind. Set converts a QVariant to the option's SANE
 * type, fits numbers to its constraint and sends it; Value converts the other way. StringChoices
 * and NumberChoicesOf read only the descriptor. A missing, inactive or unsuitable option gives
 * false, an empty list or nullopt, while the status of a set that was sent goes to CheckStatus.
 */
#include "DeviceOptions.h"

#include "SaneApi.h"
#include "ScanError.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

namespace scan
{

namespace
{

// A backend whose option 0 cannot be read still ends its list with a null descriptor; this bound
// only protects against one that never does.
constexpr SANE_Int kMaxOptions = 4096;

// Groups are only headings and buttons carry no value, so neither counts as active here even when
// its capability bits say so.
bool IsActive(const SANE_Option_Descriptor &d)
{
    return SANE_OPTION_IS_ACTIVE(d.cap) && d.type != SANE_TYPE_GROUP && d.type != SANE_TYPE_BUTTON;
}

// The size is in bytes, so an option holding an array of numbers fails this test; the callers
// handle just one word.
bool IsScalarNumber(const SANE_Option_Descriptor &d)
{
    return (d.type == SANE_TYPE_INT || d.type == SANE_TYPE_FIXED) && d.size == sizeof(SANE_Word);
}

double ToNumber(const SANE_Option_Descriptor &d, SANE_Word word)
{
    return d.type == SANE_TYPE_FIXED ? SANE_UNFIX(word) : static_cast<double>(word);
}

// SANE fixed-point numbers carry 16 fraction bits: 1.5 becomes 98304 for a FIXED option, while 200
// stays 200 for an INT one.
SANE_Word ToWord(const SANE_Option_Descriptor &d, double number)
{
    const double scaled = d.type == SANE_TYPE_FIXED ? number * (1 << SANE_FIXED_SCALE_SHIFT) : number;
    // Converting an out-of-range double to an integer is undefined; clamp before rounding.
    const double clamped =
        std::clamp(std::round(scaled), static_cast<double>(std::numeric_limits<SANE_Word>::min()),
                   static_cast<double>(std::numeric_limits<SANE_Word>::max()));
    return static_cast<SANE_Word>(clamped);
}

// Brings a word into the option's constraint the way the device would, so that what is sent is
// what the device can take; nullopt when the constraint offers nothing.
std::optional<SANE_Word> Constrained(const SANE_Option_Descriptor &d, SANE_Word word)
{
    switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE: {
        const SANE_Range &range = *d.constraint.range;
        // Clamping with the bounds reversed is undefined, so such a range counts as offering
        // nothing.
        if (range.min > range.max)
            return std::nullopt;
        std::int64_t w = std::clamp(word, range.min, range.max);
        if (range.quant > 0) {
            // Steps count from the minimum, not from zero. With range 0 to 100 and quant 40, a
            // word of 100 gives 2.5 steps, rounded to 3, so 120; that is past the maximum, and one
            // step back gives 80. The 64-bit arithmetic keeps the overshoot from overflowing.
            const std::int64_t steps = std::llround(static_cast<double>(w - range.min) / range.quant);
            w = range.min + steps * range.quant;
            if (w > range.max)
                w -= range.quant;
        }
        return static_cast<SANE_Word>(w);
    }
    case SANE_CONSTRAINT_WORD_LIST: {
        const SANE_Word *list = d.constraint.word_list;
        std::optional<SANE_Word> best;
        // Element 0 holds the number of values that follow. The nearest one wins, and on a tie the
        // earlier: 200 against 75, 150, 300 gives 150.
        for (SANE_Word i = 1; i <= list[0]; ++i) {
            const auto distance = [word](SANE_Word w) { return std::abs(std::int64_t{w} - word); };
            if (!best || distance(list[i]) < distance(*best))
                best = list[i];
        }
        return best;
    }
    case SANE_CONSTRAINT_STRING_LIST:
        return std::nullopt;
    case SANE_CONSTRAINT_NONE:
        break;
    }
    return word;
}

QStringList StringList(const SANE_Option_Descriptor &d)
{
    QStringList list;
    if (d.constraint_type != SANE_CONSTRAINT_STRING_LIST)
        return list;
    for (const SANE_String_Const *s = d.constraint.string_list; s && *s; ++s)
        list.append(QString::fromUtf8(*s));
    return list;
}

} // namespace

std::optional<DeviceOptions::Found> DeviceOptions::Find(const QByteArray &name) const
{
    // Option 0 holds the number of options, itself included, so the named ones run from 1 to count
    // - 1.
    SANE_Int count = kMaxOptions;
    if (sane::Api().sane_control_option(m_handle, 0, SANE_ACTION_GET_VALUE, &count, nullptr) !=
        SANE_STATUS_GOOD)
        count = kMaxOptions;
    count = std::min(count, kMaxOptions);
    for (SANE_Int i = 1; i < count; ++i) {
        const SANE_Option_Descriptor *d = sane::Api().sane_get_option_descriptor(m_handle, i);
        if (!d)
            break;
        // An option may have no name, so the pointer is checked before the comparison.
        if (d->name && name == d->name)
            return Found{i, d};
    }
    return std::nullopt;
}

bool DeviceOptions::Set(const QByteArray &name, const QVariant &value)
{
    const auto found = Find(name);
    if (!found || !IsActive(*found->descriptor) || !SANE_OPTION_IS_SETTABLE(found->descriptor->cap))
        return false;
    const SANE_Option_Descriptor &d = *found->descriptor;

    SANE_Word word = 0;
    std::vector<char> text;
    // Points at whichever buffer the type uses: the single word, or the text once it has been
    // filled.
    void *data = &word;
    switch (d.type) {
    case SANE_TYPE_BOOL:
        // The device transfers as many bytes as the descriptor's size, so any other size would not
        // match the one word passed.
        if (d.size != sizeof(SANE_Word))
            return false;
        word = value.toBool() ? SANE_TRUE : SANE_FALSE;
        break;
    case SANE_TYPE_INT:
    case SANE_TYPE_FIXED: {
        bool isNumber = false;
        const double number = value.toDouble(&isNumber);
        if (!IsScalarNumber(d) || !isNumber)
            return false;
        // A number outside the constraint is not refused but moved to the nearest value it
        // permits, so the device may get something other than what was asked.
        const auto fitting = Constrained(d, ToWord(d, number));
        if (!fitting)
            return false;
        word = *fitting;
        break;
    }
    case SANE_TYPE_STRING: {
        const QByteArray utf8 = value.toString().toUtf8();
        // Strings are matched exactly against the list, with no nearest choice as for numbers.
        if (d.constraint_type == SANE_CONSTRAINT_STRING_LIST && !StringList(d).contains(value.toString()))
            return false;
        // The size includes the terminating zero: an option of size 8 takes at most 7 bytes of
        // UTF-8, which can be fewer than 7 characters.
        if (d.size <= 0 || utf8.size() >= d.size)
            return false;
        // The buffer has the option's full size, not just the text's length, because the backend
        // may read or write back that much.
        text.assign(static_cast<std::size_t>(d.size), '\0');
        std::memcpy(text.data(), utf8.constData(), static_cast<std::size_t>(utf8.size()));
        data = text.data();
        break;
    }
    case SANE_TYPE_BUTTON:
    case SANE_TYPE_GROUP:
        return false;
    }

    // The descriptor may be gone once the call returns (SANE_INFO_RELOAD_OPTIONS), so its title
    // is copied before.
    const QString title = QString::fromUtf8(d.title ? d.title : d.name);
    SANE_Int info = 0;
    CheckStatus(sane::Api().sane_control_option(m_handle, found->index, SANE_ACTION_SET_VALUE, data, &info),
                QStringLiteral("掃描器不接受設定「%1」").arg(title));
    return true;
}

std::optional<QVariant> DeviceOptions::Value(const QByteArray &name) const
{
    const auto found = Find(name);
    // Without SOFT_DETECT the value cannot be read by software, so the device is not asked.
    if (!found || !IsActive(*found->descriptor) || !(found->descriptor->cap & SANE_CAP_SOFT_DETECT))
        return std::nullopt;
    const SANE_Option_Descriptor &d = *found->descriptor;

    if (d.type == SANE_TYPE_STRING) {
        if (d.size <= 0)
            return std::nullopt;
        // One byte beyond the option's size stays zero, so the text ends even if the backend fills
        // the whole buffer.
        std::vector<char> text(static_cast<std::size_t>(d.size) + 1, '\0');
        if (sane::Api().sane_control_option(m_handle, found->index, SANE_ACTION_GET_VALUE, text.data(),
                                            nullptr) != SANE_STATUS_GOOD)
            return std::nullopt;
        return QVariant(QString::fromUtf8(text.data()));
    }
    // A larger option would make the backend write past the single word below.
    if (d.size != sizeof(SANE_Word))
        return std::nullopt;
    SANE_Word word = 0;
    if (sane::Api().sane_control_option(m_handle, found->index, SANE_ACTION_GET_VALUE, &word, nullptr) !=
        SANE_STATUS_GOOD)
        return std::nullopt;
    switch (d.type) {
    case SANE_TYPE_BOOL:
        return QVariant(word != SANE_FALSE);
    case SANE_TYPE_INT:
        return QVariant(static_cast<int>(word));
    case SANE_TYPE_FIXED:
        return QVariant(SANE_UNFIX(word));
    case SANE_TYPE_STRING:
    case SANE_TYPE_BUTTON:
    case SANE_TYPE_GROUP:
        break;
    }
    return std::nullopt;
}

bool DeviceOptions::IsSettable(const QByteArray &name) const
{
    const auto found = Find(name);
    return found && IsActive(*found->descriptor) && SANE_OPTION_IS_SETTABLE(found->descriptor->cap);
}

QStringList DeviceOptions::StringChoices(const QByteArray &name) const
{
    const auto found = Find(name);
    if (!found || !IsActive(*found->descriptor) || found->descriptor->type != SANE_TYPE_STRING)
        return {};
    return StringList(*found->descriptor);
}

std::optional<NumberChoices> DeviceOptions::NumberChoicesOf(const QByteArray &name) const
{
    const auto found = Find(name);
    if (!found || !IsActive(*found->descriptor) || !IsScalarNumber(*found->descriptor))
        return std::nullopt;
    const SANE_Option_Descriptor &d = *found->descriptor;

    NumberChoices choices;
    choices.unit = d.unit;
    switch (d.constraint_type) {
    case SANE_CONSTRAINT_RANGE:
        // For a range, values stays empty and just the bounds are filled; the quant is not passed
        // on.
        choices.minimum = ToNumber(d, d.constraint.range->min);
        choices.maximum = ToNumber(d, d.constraint.range->max);
        return choices;
    case SANE_CONSTRAINT_WORD_LIST: {
        const SANE_Word *list = d.constraint.word_list;
        for (SANE_Word i = 1; i <= list[0]; ++i)
            choices.values.append(ToNumber(d, list[i]));
        if (choices.values.isEmpty())
            return std::nullopt;
        // The list need not be sorted, so both bounds are searched for.
        choices.minimum = *std::min_element(choices.values.cbegin(), choices.values.cend());
        choices.maximum = *std::max_element(choices.values.cbegin(), choices.values.cend());
        return choices;
    }
    case SANE_CONSTRAINT_NONE:
    case SANE_CONSTRAINT_STRING_LIST:
        break;
    }
    // A number without a constraint has no bounds to report.
    return std::nullopt;
}

} // namespace scan
