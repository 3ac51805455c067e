// libFuzzer target over the profile-file service: the input is a settings file. Besides crashes and
// sanitizer reports it checks the service's promises: reads leave the file alone and never return more
// than kMaxRead characters; a write is refused only for names and values a line cannot hold, and then
// leaves the file as it was; after a write the key reads back as the value would from any file, every
// other key found in the file reads as before, and writing the same value again changes no byte.

#include "Error.h"
#include "ProfileFile.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QList>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <utility>

namespace
{

// The line of the broken promise goes to the log before the fuzzer records the input.
[[noreturn]] void Fail(int line = __builtin_LINE())
{
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    __builtin_trap();
}

// No value can hold a line break, so a read that gives this found nothing.
const QString kMissing = QStringLiteral("\n<missing>");

// Names met in the file, found with a rougher rule than the service's: "[" up to "]" for a section, up
// to "=" for a key. Some are not names at all, which also exercises the reader. Few are kept, for speed.
struct Names {
    QList<QString> sections;
    QList<QString> keys;
};

Names NamesIn(const QByteArray &bytes)
{
    constexpr qsizetype kMaxNames = 6;
    Names names;
    for (const QByteArray &line : bytes.split('\n')) {
        const QByteArray text = line.trimmed();
        if (text.startsWith('[')) {
            if (names.sections.size() < kMaxNames)
                names.sections.append(QString::fromUtf8(text.mid(1, text.indexOf(']') - 1)));
        } else if (const qsizetype equals = text.indexOf('='); equals > 0) {
            if (names.keys.size() < kMaxNames)
                names.keys.append(QString::fromUtf8(text.left(equals)));
        }
    }
    return names;
}

bool IsBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

// What a read gives for a key stored with this value: blanks round it and one pair of quotes removed,
// cut to kMaxRead characters but never inside a surrogate pair.
QString AsRead(QString value)
{
    qsizetype begin = 0;
    qsizetype end = value.size();
    while (begin < end && IsBlank(value[begin]))
        ++begin;
    while (end > begin && IsBlank(value[end - 1]))
        --end;
    value = value.mid(begin, end - begin);
    if (value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') &&
        value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    if (value.size() > toolkit::ProfileFile::kMaxRead) {
        qsizetype length = toolkit::ProfileFile::kMaxRead;
        if (value[length - 1].isHighSurrogate())
            --length;
        value.truncate(length);
    }
    return value;
}

// Whether a profile line can hold these names and this value.
bool Storable(const QString &section, const QString &key, const QString &value)
{
    const auto plain = [](const QString &text) {
        return !text.contains(u'\n') && !text.contains(u'\r') && !text.contains(QChar(u'\0'));
    };
    const QString s = section.trimmed();
    const QString k = key.trimmed();
    return !s.isEmpty() && !k.isEmpty() && plain(s) && plain(k) && plain(value) && !s.contains(u']') &&
           !k.contains(u'=') && !k.startsWith(u'[') && !k.startsWith(u';');
}

bool SameName(const QString &a, const QString &b)
{
    return a.trimmed().compare(b.trimmed(), Qt::CaseInsensitive) == 0;
}

QByteArray Contents(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        Fail();
    return file.readAll();
}

void Put(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        Fail();
}

bool Write(toolkit::ProfileFile &file, const QString &section, const QString &key, const QString &value)
{
    try {
        file.WriteString(section, key, value);
        return true;
    } catch (const toolkit::Error &) {
        return false;
    }
}

std::unique_ptr<QTemporaryDir> folder;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    folder = std::make_unique<QTemporaryDir>(QDir::tempPath() + QStringLiteral("/fuzz_profile_file.XXXXXX"));
    if (!folder->isValid())
        Fail();
    // Removes the folder when the fuzzer ends normally.
    std::atexit([] { folder.reset(); });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray before(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const QString fileName = folder->filePath(QStringLiteral("parvela.ini"));
    Put(fileName, before);
    toolkit::ProfileFile file(fileName);

    // The program's own names first, then what the file holds.
    Names names = NamesIn(before);
    names.sections.prepend(QStringLiteral("printer"));
    names.keys.prepend(QStringLiteral("device"));
    QList<std::pair<std::pair<QString, QString>, QString>> read;
    for (const QString &section : names.sections)
        for (const QString &key : names.keys) {
            const QString value = file.ReadString(section, key, kMissing);
            if (value != kMissing && value.size() > toolkit::ProfileFile::kMaxRead)
                Fail();
            read.append({{section, key}, value});
        }
    if (Contents(fileName) != before)
        Fail();

    // Which names and value are written depends on the whole input, so mutations reach every choice.
    std::uint32_t hash = 2166136261u;
    for (std::size_t i = 0; i < size; ++i)
        hash = (hash ^ data[i]) * 16777619u;
    const QString section = names.sections[static_cast<qsizetype>(hash % 7) % names.sections.size()];
    const QString key = names.keys[static_cast<qsizetype>(hash / 7 % 7) % names.keys.size()];
    const QList<QString> values = {
        QStringLiteral("FileA4"),       QString(),
        QStringLiteral("列印成 PDF"),   QStringLiteral("\"quoted\""),
        QStringLiteral(" \tpadded\t "), QString::fromUtf8(before.mid(before.lastIndexOf('\n') + 1))};
    const QString value =
        values[static_cast<qsizetype>(hash / 49 % static_cast<std::uint32_t>(values.size()))];

    if (!Write(file, section, key, value)) {
        if (Storable(section, key, value) || Contents(fileName) != before)
            Fail();
        return 0;
    }
    if (!Storable(section, key, value))
        Fail();
    const QByteArray after = Contents(fileName);
    if (file.ReadString(section, key, kMissing) != AsRead(value))
        Fail();
    for (const auto &[name, seen] : read) {
        if (SameName(name.first, section) && SameName(name.second, key))
            continue;
        if (file.ReadString(name.first, name.second, kMissing) != seen)
            Fail();
    }
    if (!Write(file, section, key, value) || Contents(fileName) != after)
        Fail();
    // Nothing is left beside the file.
    if (QDir(folder->path()).entryList(QDir::Files | QDir::Hidden) !=
        QStringList{QStringLiteral("parvela.ini")})
        Fail();
    return 0;
}
