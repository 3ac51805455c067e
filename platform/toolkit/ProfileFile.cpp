#include "ProfileFile.h"

#include "Error.h"

#include "ByteSink.h"
#include "FileErrors.h"
#include "ReplacingFile.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QList>
#include <QStringDecoder>

#include <optional>

namespace toolkit
{

namespace
{

// A settings file is a few lines; anything this large is not one, and is neither read nor rewritten.
constexpr qint64 kMaxFileBytes = 16 * 1024 * 1024;
constexpr char kUtf8Bom[] = "\xEF\xBB\xBF";
constexpr qsizetype kUtf8BomSize = 3;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t';
}

// One line of the file: [begin, end) is its text without the line break, next is where the next begins.
struct Line {
    qsizetype begin = 0;
    qsizetype end = 0;
    qsizetype next = 0;
};

enum class LineKind { Other, Section, Key };

struct ParsedLine {
    Line line;
    LineKind kind = LineKind::Other;
    QByteArray name;           // section or key name, blanks removed
    qsizetype valueBegin = 0;  // for a key: the value's first non-blank byte
    qsizetype afterEquals = 0; // for a key: the byte after its "="
};

QByteArray Trimmed(const QByteArray &bytes, qsizetype begin, qsizetype end)
{
    while (begin < end && IsBlank(bytes[begin]))
        ++begin;
    while (end > begin && IsBlank(bytes[end - 1]))
        --end;
    return bytes.mid(begin, end - begin);
}

QList<ParsedLine> Parse(const QByteArray &bytes)
{
    QList<ParsedLine> lines;
    qsizetype position = bytes.startsWith(kUtf8Bom) ? kUtf8BomSize : 0;
    while (position < bytes.size()) {
        ParsedLine parsed;
        const qsizetype newline = bytes.indexOf('\n', position);
        parsed.line.begin = position;
        parsed.line.next = newline < 0 ? bytes.size() : newline + 1;
        parsed.line.end = newline < 0 ? bytes.size() : newline;
        if (parsed.line.end > position && bytes[parsed.line.end - 1] == '\r')
            --parsed.line.end;
        position = parsed.line.next;

        qsizetype first = parsed.line.begin;
        while (first < parsed.line.end && IsBlank(bytes[first]))
            ++first;
        if (first == parsed.line.end || bytes[first] == ';') {
            lines.append(parsed);
            continue;
        }
        if (bytes[first] == '[') {
            qsizetype close = bytes.indexOf(']', first);
            if (close < 0 || close > parsed.line.end)
                close = parsed.line.end;
            parsed.kind = LineKind::Section;
            parsed.name = Trimmed(bytes, first + 1, close);
        } else {
            const qsizetype equals = bytes.indexOf('=', first);
            if (equals >= 0 && equals < parsed.line.end) {
                parsed.kind = LineKind::Key;
                parsed.name = Trimmed(bytes, first, equals);
                parsed.afterEquals = equals + 1;
                parsed.valueBegin = equals + 1;
                while (parsed.valueBegin < parsed.line.end && IsBlank(bytes[parsed.valueBegin]))
                    ++parsed.valueBegin;
            }
        }
        lines.append(parsed);
    }
    return lines;
}

// Names and values are decoded as they stand: QString::fromUtf8 would drop a byte-order mark at their
// start, so a name written with one could never be found again and each write would add its line anew.
QString Decoded(const QByteArray &bytes)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(bytes);
}

bool SameName(const QByteArray &bytes, const QString &name)
{
    return Decoded(bytes).compare(name, Qt::CaseInsensitive) == 0;
}

// Where a section's lines lie in the parsed list: its header and the index past its last line.
struct SectionSpan {
    qsizetype header = -1;
    qsizetype end = -1;
};

std::optional<SectionSpan> FindSection(const QList<ParsedLine> &lines, const QString &section)
{
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].kind != LineKind::Section || !SameName(lines[i].name, section))
            continue;
        qsizetype end = i + 1;
        while (end < lines.size() && lines[end].kind != LineKind::Section)
            ++end;
        return SectionSpan{i, end};
    }
    return std::nullopt;
}

std::optional<qsizetype> FindKey(const QList<ParsedLine> &lines, const SectionSpan &span, const QString &key)
{
    for (qsizetype i = span.header + 1; i < span.end; ++i) {
        if (lines[i].kind == LineKind::Key && SameName(lines[i].name, key))
            return i;
    }
    return std::nullopt;
}

QString ValueOf(const QByteArray &bytes, const ParsedLine &parsed)
{
    QByteArray value = Trimmed(bytes, parsed.valueBegin, parsed.line.end);
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
        value = value.mid(1, value.size() - 2);
    QString text = Decoded(value);
    if (text.size() > ProfileFile::kMaxRead) {
        qsizetype length = ProfileFile::kMaxRead;
        // Never half a character.
        if (text[length - 1].isHighSurrogate())
            --length;
        text.truncate(length);
    }
    return text;
}

enum class ReadResult { Read, Missing, Failed };

ReadResult ReadAll(const QString &fileName, QByteArray &bytes)
{
    QFile file(fileName);
    if (!file.exists())
        return ReadResult::Missing;
    if (QFileInfo(fileName).isDir() || !file.open(QIODevice::ReadOnly) || file.size() > kMaxFileBytes)
        return ReadResult::Failed;
    bytes = file.readAll();
    return file.error() == QFileDevice::NoError ? ReadResult::Read : ReadResult::Failed;
}

// What ends the text before `end` so that a line can follow: nothing after "\n", the "\n" a lone
// "\r" lacks (a break after it would leave that "\r" in the line's value), or else a whole break.
QByteArray BreakBefore(const QByteArray &bytes, qsizetype end, const QByteArray &lineBreak)
{
    if (end == 0 || bytes[end - 1] == '\n')
        return {};
    return bytes[end - 1] == '\r' ? QByteArray("\n") : lineBreak;
}

bool Storable(const QString &text)
{
    return !text.contains(QLatin1Char('\n')) && !text.contains(QLatin1Char('\r')) &&
           !text.contains(QChar(u'\0'));
}

} // namespace

QString ProfileFile::ReadString(const QString &section, const QString &key, const QString &defaultValue) const
{
    QByteArray bytes;
    if (ReadAll(m_fileName, bytes) != ReadResult::Read)
        return defaultValue;
    const QList<ParsedLine> lines = Parse(bytes);
    const std::optional<SectionSpan> span = FindSection(lines, section.trimmed());
    if (!span)
        return defaultValue;
    const std::optional<qsizetype> keyLine = FindKey(lines, *span, key.trimmed());
    if (!keyLine)
        return defaultValue;
    return ValueOf(bytes, lines[*keyLine]);
}

void ProfileFile::WriteString(const QString &section, const QString &key, const QString &value)
{
    const QString fullName = QFileInfo(m_fileName).absoluteFilePath();
    const auto fail = [&]() -> void { throw Error(("Unable to write to " + fullName).toStdString()); };

    const QString sectionName = section.trimmed();
    const QString keyName = key.trimmed();
    if (sectionName.isEmpty() || keyName.isEmpty() || !Storable(sectionName) || !Storable(keyName) ||
        !Storable(value) || sectionName.contains(QLatin1Char(']')) || keyName.contains(QLatin1Char('=')) ||
        keyName.startsWith(QLatin1Char('[')) || keyName.startsWith(QLatin1Char(';')))
        fail();

    QByteArray bytes;
    if (ReadAll(m_fileName, bytes) == ReadResult::Failed)
        fail();
    const QList<ParsedLine> lines = Parse(bytes);
    // New lines end the way the file's first line does.
    const qsizetype firstBreak = bytes.indexOf('\n');
    const QByteArray lineBreak = firstBreak > 0 && bytes[firstBreak - 1] == '\r' ? "\r\n" : "\n";
    const QByteArray keyLine = keyName.toUtf8() + '=' + value.toUtf8();

    QByteArray result;
    const std::optional<SectionSpan> span = FindSection(lines, sectionName);
    if (!span) {
        result = bytes + BreakBefore(bytes, bytes.size(), lineBreak) + '[' + sectionName.toUtf8() + ']' +
                 lineBreak + keyLine + lineBreak;
    } else if (const std::optional<qsizetype> found = FindKey(lines, *span, keyName)) {
        // Only the value changes; the key keeps its spelling and spacing. A value that brings blanks of its
        // own replaces the spacing, or each such write would add to it.
        const ParsedLine &line = lines[*found];
        const bool ownBlanks = !value.isEmpty() && (value.front() == u' ' || value.front() == u'\t');
        result = bytes.left(ownBlanks ? line.afterEquals : line.valueBegin) + value.toUtf8() +
                 bytes.mid(line.line.end);
    } else {
        // After the section's last line that is not blank, so blank lines between sections stay between them.
        qsizetype last = span->header;
        for (qsizetype i = span->header + 1; i < span->end; ++i) {
            if (lines[i].line.end > lines[i].line.begin &&
                !Trimmed(bytes, lines[i].line.begin, lines[i].line.end).isEmpty())
                last = i;
        }
        const Line &after = lines[last].line;
        result = bytes.left(after.next) + BreakBefore(bytes, after.next, lineBreak) + keyLine + lineBreak +
                 bytes.mid(after.next);
    }

    try {
        files::ReplaceFile(QFile::encodeName(m_fileName).toStdString(), [&result](files::ByteSink &sink) {
            sink.Write(result.constData(), static_cast<std::size_t>(result.size()));
        });
    } catch (const files::Error &) {
        fail();
    }
}

} // namespace toolkit
