#pragma once

#include <QString>

namespace toolkit
{

// A profile (INI) file: sections of "key=value" lines, ";" comments. Each call opens the file, makes
// its one read or write and closes it again. The text is UTF-8.
class ProfileFile
{
  public:
    explicit ProfileFile(QString fileName) : m_fileName(std::move(fileName)) {}

    const QString &FileName() const { return m_fileName; }

    // The value of the first key of that name in the first section of that name, letter case ignored,
    // with surrounding blanks and one pair of surrounding quotes removed, at most kMaxRead characters.
    // A missing file, section or key gives defaultValue; a read never creates the file.
    QString ReadString(const QString &section, const QString &key, const QString &defaultValue) const;

    // Stores the value under the key, adding the key or the section when missing and keeping every other
    // line byte for byte. The file is replaced only once the new one is complete on disk. Throws
    // toolkit::Error "Unable to write to %s" with the file's full name when that cannot be done, also for
    // names or values that a profile line cannot hold (line breaks, "=" in a key, "]" in a section).
    void WriteString(const QString &section, const QString &key, const QString &value);

    static constexpr int kMaxRead = 2047;

  private:
    QString m_fileName;
};

} // namespace toolkit
