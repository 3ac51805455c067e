// The profile-file service's rules, each as a row: what a read finds, what a write leaves in the file
// byte for byte, and the writes that cannot be made.

#include "Error.h"
#include "ErrorOf.h"
#include "ProfileFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QtTest>

using toolkit::ProfileFile;

namespace
{

// A row's file: absent, or these bytes.
struct FileState {
    bool exists = false;
    QByteArray bytes;
};

// Opened without text mode, so that line ends reach the disk exactly as the row spells them. Any
// earlier content is cut off first.
bool Put(const QString &fileName, const QByteArray &bytes)
{
    QFile file(fileName);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// An empty result can mean an empty file or one that could not be read.
QByteArray Get(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Marks a row whose file is not made at all. An empty byte array cannot do this, as it stands for
// a file that exists and is empty.
const QByteArray kNoFile("<no file>");

} // namespace

class ProfileFileTest : public QObject
{
    Q_OBJECT

  private slots:
    void read_data();
    void read();
    void aReadOfAMissingFileDoesNotCreateIt();
    void write_data();
    void write();
    void writingAValueWithLeadingBlanksAgainChangesNothing();
    void writeThatCannotBeMade_data();
    void writeThatCannotBeMade();

  private:
    // Shared by the read tests only. The write tests make a folder for each row, because they
    // check everything left in it.
    QTemporaryDir m_folder;
};

void ProfileFileTest::read_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("expected");

    // The read test passes this same text as the default in a literal of its own, so a change here
    // has to be made there too.
    const QString fallback = QStringLiteral("Quorvex Generator on LPT1:");
    QTest::newRow("a missing file gives the default") << kNoFile << "printer"
                                                      << "device" << fallback;
    QTest::newRow("an empty file gives the default") << QByteArray() << "printer"
                                                     << "device" << fallback;
    QTest::newRow("a missing section gives the default") << QByteArray("[other]\ndevice=A\n") << "printer"
                                                         << "device" << fallback;
    QTest::newRow("a missing key gives the default") << QByteArray("[printer]\nport=A\n") << "printer"
                                                     << "device" << fallback;
    // The search has to stop at the next section heading and not take the first "device" in the
    // file.
    QTest::newRow("a key of another section is not taken")
        << QByteArray("[other]\ndevice=A\n[printer]\nport=B\n") << "printer"
        << "device" << fallback;
    // Lines above the first heading belong to no section, even when the wanted section follows
    // with no keys.
    QTest::newRow("a key before any section is not taken") << QByteArray("device=A\n[printer]\n") << "printer"
                                                           << "device" << fallback;
    QTest::newRow("a commented-out key is not read") << QByteArray("[printer]\n;device=A\n") << "printer"
                                                     << "device" << fallback;
    QTest::newRow("section and key names ignore letter case")
        << QByteArray("[PrInTeR]\nDEVICE=FileA4\n") << "printer"
        << "device"
        << "FileA4";
    QTest::newRow("the value keeps its own letter case")
        << QByteArray("[printer]\ndevice=fileA4\n") << "PRINTER"
        << "Device"
        << "fileA4";
    // A repeated section is neither merged nor allowed to override, and "Printer" counts as a
    // repeat of "printer" because letter case is ignored.
    QTest::newRow("the first section of the name counts")
        << QByteArray("[printer]\ndevice=First\n[Printer]\ndevice=Second\n") << "printer"
        << "device"
        << "First";
    QTest::newRow("the first key of the name counts")
        << QByteArray("[printer]\ndevice=First\nDevice=Second\n") << "printer"
        << "device"
        << "First";
    // Blanks and tabs go from round the brackets, inside them, round the key and round the value.
    // The blank within "File A4" is part of the value and stays.
    QTest::newRow("blanks round names and value do not count")
        << QByteArray("  [ printer ]  \n\t device \t=  File A4 \t\n") << "printer"
        << "device"
        << "File A4";
    // The quotes keep blanks that would otherwise be trimmed away, so nothing may be trimmed again
    // after they are removed.
    QTest::newRow("one pair of surrounding quotes is removed")
        << QByteArray("[printer]\ndevice=\" File A4 \"\n") << "printer"
        << "device"
        << " File A4 ";
    // The default is for a key that is absent. A key with nothing after "=" is present, so an
    // empty text comes back.
    QTest::newRow("an empty value is a value") << QByteArray("[printer]\ndevice=\n") << "printer"
                                               << "device"
                                               << "";
    // The carriage return belongs to the line end. Left on the value, it would make "FileA4" a
    // different name.
    QTest::newRow("CRLF line ends") << QByteArray("[printer]\r\ndevice=FileA4\r\n") << "printer"
                                    << "device"
                                    << "FileA4";
    QTest::newRow("no line break after the last line") << QByteArray("[printer]\ndevice=FileA4") << "printer"
                                                       << "device"
                                                       << "FileA4";
    // Unless the mark is skipped, the first line does not start with a bracket and its section is
    // not found.
    QTest::newRow("a byte-order mark before the first section")
        << QByteArray("\xEF\xBB\xBF[printer]\ndevice=FileA4\n") << "printer"
        << "device"
        << "FileA4";
    QTest::newRow("UTF-8 text") << QByteArray("[printer]\ndevice=列印成 PDF\n") << "printer"
                                << "device" << QStringLiteral("列印成 PDF");
    // Only the first equals sign parts key from value.
    QTest::newRow("an equals sign inside the value stays")
        << QByteArray("[printer]\ndevice=a=b\n") << "printer"
        << "device"
        << "a=b";
    // The longest value that is still returned whole. This row and the next fix the limit from
    // both sides.
    QTest::newRow("2047 characters are read whole")
        << QByteArray("[printer]\ndevice=") + QByteArray(2047, 'x') + "\n"
        << "printer"
        << "device" << QString(2047, QLatin1Char('x'));
    // The last 953 of the 3000 are dropped without an error. The count is in QString's UTF-16
    // units: in the next row, 2046 letters and a character of two units make 2048, and a cut at
    // 2047 would leave half a character, so the whole character goes and 2046 remain.
    QTest::newRow("a longer value is cut to 2047 characters")
        << QByteArray("[printer]\ndevice=") + QByteArray(3000, 'x') + "\n"
        << "printer"
        << "device" << QString(2047, QLatin1Char('x'));
    // 2046 letters, then a character outside the basic plane: the cut must not keep half of it.
    QTest::newRow("the cut never splits a character")
        << QByteArray("[printer]\ndevice=") + QByteArray(2046, 'x') + "\xF0\x9F\x96\xA8" + "\n"
        << "printer"
        << "device" << QString(2046, QLatin1Char('x'));
    // FF and FE cannot occur in UTF-8. A bad value in one section must not cost the reader the
    // others.
    QTest::newRow("bytes that are not UTF-8 elsewhere do not stop the read")
        << QByteArray("[x]\nk=\xFF\xFE\n[printer]\ndevice=FileA4\n") << "printer"
        << "device"
        << "FileA4";
}

void ProfileFileTest::read()
{
    QFETCH(QByteArray, content);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, expected);

    const QString fileName = m_folder.filePath(QStringLiteral("read.ini"));
    // All rows use the same file name, so what the row before left is removed first. Otherwise the
    // row for a missing file would find one.
    QFile::remove(fileName);
    if (content != kNoFile)
        QVERIFY(Put(fileName, content));
    // Made after the file is in place. It is const, so reading has to stay possible on a constant
    // object.
    const ProfileFile file(fileName);
    QCOMPARE(file.ReadString(section, key, QStringLiteral("Quorvex Generator on LPT1:")), expected);
}

void ProfileFileTest::aReadOfAMissingFileDoesNotCreateIt()
{
    const QString fileName = m_folder.filePath(QStringLiteral("never.ini"));
    QCOMPARE(ProfileFile(fileName).ReadString(QStringLiteral("printer"), QStringLiteral("device"),
                                              QStringLiteral("d")),
             QStringLiteral("d"));
    // Reading must leave the disk as it was, so the default is returned without being written
    // down.
    QVERIFY(!QFileInfo::exists(fileName));
    // A folder of that name is no file either, and stays a folder.
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("folder.ini")));
    // What cannot be opened as a file is treated like a missing one: the default comes back and no
    // error is thrown.
    QCOMPARE(ProfileFile(m_folder.filePath(QStringLiteral("folder.ini")))
                 .ReadString(QStringLiteral("printer"), QStringLiteral("device"), QStringLiteral("d")),
             QStringLiteral("d"));
}

void ProfileFileTest::write_data()
{
    QTest::addColumn<QByteArray>("before");
    QTest::addColumn<QString>("section");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");
    QTest::addColumn<QByteArray>("after");

    // A new file has no line ends to follow, so its lines end in a plain LF.
    QTest::newRow("a missing file is created") << kNoFile << "printer"
                                               << "device"
                                               << "FileA4" << QByteArray("[printer]\ndevice=FileA4\n");
    // The key of the same name in [other] must stay, and so must the blanks round the equals sign:
    // "device = Old" becomes "device = FileA4".
    QTest::newRow("only the value changes; comments, other keys and sections stay")
        << QByteArray(
               "; chosen printer\n[other]\ndevice=Keep\n\n[printer]\n; last one\ndevice = Old\nport=1\n")
        << "printer"
        << "device"
        << "FileA4"
        << QByteArray(
               "; chosen printer\n[other]\ndevice=Keep\n\n[printer]\n; last one\ndevice = FileA4\nport=1\n");
    QTest::newRow("names ignore letter case; the file keeps its own spelling")
        << QByteArray("[PRINTER]\nDevice=Old\n") << "printer"
        << "device"
        << "FileA4" << QByteArray("[PRINTER]\nDevice=FileA4\n");
    // The new line joins the section's other keys. Put after the blank line, it would look like
    // part of the next section.
    QTest::newRow("a missing key goes after its section's last line, before the blank line")
        << QByteArray("[printer]\nport=1\n\n[other]\nx=y\n") << "printer"
        << "device"
        << "FileA4" << QByteArray("[printer]\nport=1\ndevice=FileA4\n\n[other]\nx=y\n");
    // Without the added break the heading would run on from the last line as "x=y[printer]", and
    // the section would be lost.
    QTest::newRow("a missing section goes at the end, after a line break the file lacked")
        << QByteArray("[other]\nx=y") << "printer"
        << "device"
        << "FileA4" << QByteArray("[other]\nx=y\n[printer]\ndevice=FileA4\n");
    // Added lines take the kind of line end the file already uses.
    QTest::newRow("CRLF files get CRLF lines")
        << QByteArray("[other]\r\nx=y\r\n") << "printer"
        << "device"
        << "FileA4" << QByteArray("[other]\r\nx=y\r\n[printer]\r\ndevice=FileA4\r\n");
    QTest::newRow("a CRLF line keeps its CRLF") << QByteArray("[printer]\r\ndevice=Old\r\n") << "printer"
                                                << "device"
                                                << "FileA4" << QByteArray("[printer]\r\ndevice=FileA4\r\n");
    QTest::newRow("the same value again leaves the same file")
        << QByteArray("[printer]\ndevice=FileA4\n") << "printer"
        << "device"
        << "FileA4" << QByteArray("[printer]\ndevice=FileA4\n");
    // The key stays with nothing after its equals sign. Writing an empty value does not delete it.
    QTest::newRow("an empty value") << QByteArray("[printer]\ndevice=Old\n") << "printer"
                                    << "device"
                                    << "" << QByteArray("[printer]\ndevice=\n");
    QTest::newRow("UTF-8 text") << kNoFile << "printer"
                                << "device" << QStringLiteral("列印成 PDF")
                                << QByteArray("[printer]\ndevice=列印成 PDF\n");
    // A lone CR does not end a line. Adding LF turns "port=1" and its CR into a complete CRLF
    // line, and the key follows on a line of its own. That new line ends in LF because the file's
    // only earlier break is an LF.
    QTest::newRow("a last line ending in a lone CR gets its line break before the new key")
        << QByteArray("[printer]\nport=1\r") << "printer"
        << "device"
        << "FileA4" << QByteArray("[printer]\nport=1\r\ndevice=FileA4\n");
    // This file uses CRLF, yet only an LF is added after the lone CR. A full CRLF there would
    // leave two CRs in a row, the first of them becoming part of the value "y". The new lines then
    // get their CRLF as usual.
    QTest::newRow("a new section after a last line ending in a lone CR leaves that line's value alone")
        << QByteArray("[other]\r\nx=y\r") << "printer"
        << "device"
        << "FileA4" << QByteArray("[other]\r\nx=y\r\n[printer]\r\ndevice=FileA4\r\n");
    // The mark is skipped only at the start of the file. Anywhere else it is part of the key's
    // name, for the search as for the write. The literals are split because the "de" of "device"
    // would otherwise be read as more digits of the hex escape before it.
    QTest::newRow("a key that starts with a byte-order mark is found again, not added twice")
        << QByteArray("[printer]\n\xEF\xBB\xBF"
                      "device=Old\n")
        << "printer" << QStringLiteral("\uFEFFdevice") << "New"
        << QByteArray("[printer]\n\xEF\xBB\xBF"
                      "device=New\n");
    // Decoding the whole file and encoding it again would replace FF and FE, so what is not being
    // changed has to be carried over as bytes. The byte-order mark at the front stays as well.
    QTest::newRow("bytes that are not UTF-8 elsewhere stay as they were")
        << QByteArray("\xEF\xBB\xBF[x]\nk=\xFF\xFE\n[printer]\ndevice=Old\n") << "printer"
        << "device"
        << "B" << QByteArray("\xEF\xBB\xBF[x]\nk=\xFF\xFE\n[printer]\ndevice=B\n");
}

void ProfileFileTest::write()
{
    QFETCH(QByteArray, before);
    QFETCH(QString, section);
    QFETCH(QString, key);
    QFETCH(QString, value);
    QFETCH(QByteArray, after);

    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("write.ini"));
    if (before != kNoFile)
        QVERIFY(Put(fileName, before));
    ProfileFile file(fileName);
    // An empty text means that the write threw nothing.
    QCOMPARE(ErrorOf([&] { file.WriteString(section, key, value); }), QString());
    QCOMPARE(Get(fileName), after);
    // Reads back through the same object, which must not answer from what it knew before the
    // write. The default is a text that no row writes, so a key that was not found shows up.
    QCOMPARE(file.ReadString(section, key, QStringLiteral("<default>")), value);
    // No temporary file is left beside it.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QStringLiteral("write.ini")});
}

void ProfileFileTest::writingAValueWithLeadingBlanksAgainChangesNothing()
{
    QTemporaryDir folder;
    const QString fileName = folder.filePath(QStringLiteral("parvela.ini"));
    QVERIFY(Put(fileName, QByteArray("[printer]\ndevice = Old\n")));
    ProfileFile file(fileName);
    // The value's own blanks take the place of the spacing after "=", so they do not pile up.
    for (int i = 0; i < 2; ++i) {
        // The value begins with a blank and a tab, which replace the blank after the equals sign.
        // Were that blank kept as well, each write would make the line one blank longer. The
        // second pass must therefore give the same bytes as the first.
        QCOMPARE(ErrorOf([&] {
                     file.WriteString(QStringLiteral("printer"), QStringLiteral("device"),
                                      QStringLiteral(" \tFileA4"));
                 }),
                 QString());
        QCOMPARE(Get(fileName), QByteArray("[printer]\ndevice = \tFileA4\n"));
    }
    // Blanks round a value are dropped on reading, so this value does not come back as it was
    // written.
    QCOMPARE(file.ReadString(QStringLiteral("printer"), QStringLiteral("device"), QString()),
             QStringLiteral("FileA4"));
}

// What stands in the way of a write. None means that the file itself is fine and the key or the
// value is what gets refused.
enum class Obstacle { None, WriteProtected, FolderOfThatName, MissingFolder };

void ProfileFileTest::writeThatCannotBeMade_data()
{
    QTest::addColumn<Obstacle>("obstacle");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("a write-protected file") << Obstacle::WriteProtected << "device"
                                            << "FileA4";
    QTest::newRow("a folder of the file's name") << Obstacle::FolderOfThatName << "device"
                                                 << "FileA4";
    QTest::newRow("a folder that does not exist") << Obstacle::MissingFolder << "device"
                                                  << "FileA4";
    // Written as it stands, the value would end its line early and open a section named "evil".
    QTest::newRow("a value with a line break, which would add a line") << Obstacle::None << "device"
                                                                       << "FileA4\n[evil]";
    // The line would become "de=vice=FileA4", which reads back as a key "de" with the value
    // "vice=FileA4".
    QTest::newRow("a key with an equals sign") << Obstacle::None << "de=vice"
                                               << "FileA4";
}

void ProfileFileTest::writeThatCannotBeMade()
{
    QFETCH(Obstacle, obstacle);
    QFETCH(QString, key);
    QFETCH(QString, value);

    QTemporaryDir folder;
    QString fileName = folder.filePath(QStringLiteral("parvela.ini"));
    // Known content with a comment and an old value, so that even a partly made change would show.
    const QByteArray before("; kept\n[printer]\ndevice=Old\n");
    switch (obstacle) {
    case Obstacle::None:
        QVERIFY(Put(fileName, before));
        break;
    case Obstacle::WriteProtected:
        QVERIFY(Put(fileName, before));
        // Only the file is protected and its folder still takes new files. A write that put a new
        // file in the old one's place could get round the protection, so it has to be refused for
        // the file's own sake.
        QVERIFY(QFile::setPermissions(fileName, QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));
        break;
    case Obstacle::FolderOfThatName:
        QVERIFY(QDir(folder.path()).mkdir(QStringLiteral("parvela.ini")));
        break;
    case Obstacle::MissingFolder:
        // The folder "gone" is never made, and the write is not expected to make it.
        fileName = folder.filePath(QStringLiteral("gone/parvela.ini"));
        break;
    }

    ProfileFile file(fileName);
    // Each obstacle gives the same message, with the full path of the file, whatever the cause
    // was.
    QCOMPARE(ErrorOf([&] { file.WriteString(QStringLiteral("printer"), key, value); }),
             QStringLiteral("Unable to write to ") + QFileInfo(fileName).absoluteFilePath());
    // In the other two cases there is no file whose content could be compared.
    if (obstacle == Obstacle::None || obstacle == Obstacle::WriteProtected)
        QCOMPARE(Get(fileName), before);
    // Only files are listed, so the folder that bears the file's name does not appear and its case
    // expects an empty list. A temporary file left by a failed write would show here.
    QCOMPARE(QDir(folder.path()).entryList(QDir::Files | QDir::Hidden),
             obstacle == Obstacle::None || obstacle == Obstacle::WriteProtected ? QStringList{"parvela.ini"}
                                                                                : QStringList());
}

// Runs with a core application only, so these tests need no display and the profile file code has
// to work without one.
QTEST_GUILESS_MAIN(ProfileFileTest)
#include "tst_profilefile.moc"
