#pragma once

#include <QByteArray>
#include <QString>

#include <map>
#include <optional>
#include <stdexcept>

namespace automation
{

// The stream a control writes of itself at design time and is loaded from when its window is made:
//   "PVDD", version (1 byte, 1), property count (1 byte), then for each property
//   name length (1 byte), name (ASCII), value length (2 bytes, little-endian), value (UTF-8).
// Values are text; a control parses its own numbers. Unknown names are kept and ignored.
using DesignProperties = std::map<QString, QString>;

namespace design_data
{

constexpr char Magic[] = "PVDD";
constexpr unsigned char Version = 1;

// Throws std::length_error for what the stream's lengths cannot hold: more than 255 properties, a name
// of more than 255 characters, a value of more than 65535 bytes. Cutting the length instead would give
// a stream whose later bytes read as other properties.
inline QByteArray Write(const DesignProperties &properties)
{
    if (properties.size() > 0xFF)
        throw std::length_error("design data: more than 255 properties");
    QByteArray out(Magic, 4);
    out.append(static_cast<char>(Version));
    out.append(static_cast<char>(properties.size()));
    for (const auto &[name, value] : properties) {
        const QByteArray n = name.toLatin1();
        const QByteArray v = value.toUtf8();
        if (n.size() > 0xFF || v.size() > 0xFFFF)
            throw std::length_error("design data: a name or value too long for its length field");
        out.append(static_cast<char>(n.size()));
        out.append(n);
        out.append(static_cast<char>(v.size() & 0xFF));
        out.append(static_cast<char>((v.size() >> 8) & 0xFF));
        out.append(v);
    }
    return out;
}

// Null on anything malformed: a wrong magic or version, or a length past the end.
inline std::optional<DesignProperties> Read(const QByteArray &data)
{
    auto byte = [&](qsizetype at) { return static_cast<unsigned char>(data.at(at)); };
    if (data.size() < 6 || !data.startsWith(QByteArray(Magic, 4)) || byte(4) != Version)
        return std::nullopt;
    const int count = byte(5);
    qsizetype at = 6;
    DesignProperties properties;
    for (int i = 0; i < count; ++i) {
        if (at + 1 > data.size())
            return std::nullopt;
        const qsizetype nameLength = byte(at++);
        if (at + nameLength + 2 > data.size())
            return std::nullopt;
        const QString name = QString::fromLatin1(data.mid(at, nameLength));
        at += nameLength;
        const qsizetype valueLength = byte(at) | (byte(at + 1) << 8);
        at += 2;
        if (at + valueLength > data.size())
            return std::nullopt;
        properties[name] = QString::fromUtf8(data.mid(at, valueLength));
        at += valueLength;
    }
    return properties;
}

// A positive number, such as a control's starting zoom in percent: left as it is when the stream gives
// no value for it; false when the value is not a positive number, "nan" and "0" among them, just as
// such a zoom put by dispatch id is refused.
inline bool ReadPositiveSingle(const DesignProperties &properties, const char *name, float &member)
{
    const auto it = properties.find(QString::fromLatin1(name));
    if (it == properties.end() || it->second.isEmpty())
        return true;
    bool ok = false;
    const float value = it->second.toFloat(&ok);
    if (!ok || !(value > 0))
        return false;
    member = value;
    return true;
}

} // namespace design_data
} // namespace automation
