/*
 * Checks where the dynamic loader searches for libraries, in two independent ways. The first walks
 * a folder, picks out linked ELF files by their header, reads each one's dynamic section with
 * readelf and judges the entries of any run path it finds. The second asks the loader itself: it
 * starts a program in trace mode from a chosen folder and searches the listing for one library.
 * Nothing is kept between calls but a compiled pattern.
 */
#include "RunPaths.h"

#include "InstalledTree.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

namespace
{

// Executables and shared objects; object files and archives have no dynamic section to search.
bool IsLinkedElf(const QString &fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    // The file type is the two-byte field at offset 16, read here low byte first: 3 then 0 is a
    // shared object. So 18 bytes are the least that decide it, and a shorter file is passed over.
    const QByteArray header = file.read(18);
    constexpr char ExecutableType = 2;
    constexpr char SharedObjectType = 3;
    return header.size() == 18 &&
           header.startsWith("\x7f"
                             "ELF") &&
           (header[16] == ExecutableType || header[16] == SharedObjectType) && header[17] == 0;
}

QString Judge(const QString &entry)
{
    if (entry.isEmpty())
        return QStringLiteral("an empty entry, which is the current folder");
    if (!entry.startsWith(QLatin1Char('/')) && !entry.startsWith(QLatin1String("$ORIGIN")))
        return QStringLiteral("\"%1\", relative to the current folder").arg(entry);
    return QStringLiteral("\"%1\", which nothing needs").arg(entry);
}

} // namespace

QStringList RunPathFaults(const QString &root)
{
    QStringList faults;
    static const QRegularExpression RunPath(QStringLiteral(R"(\((RPATH|RUNPATH)\)\s+Library \w+: \[(.*)\])"));
    QDirIterator walk(root, QDir::Files | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (walk.hasNext()) {
        const QString file = walk.next();
        if (walk.fileInfo().isSymLink() || !IsLinkedElf(file))
            continue;
        QString output;
        if (!Run(QStringLiteral("readelf"), {QStringLiteral("-d"), QStringLiteral("-W"), file}, output)) {
            faults.append(file + QStringLiteral(": readelf failed: ") + output);
            continue;
        }
        for (const QString &line : output.split(QLatin1Char('\n'))) {
            const QRegularExpressionMatch match = RunPath.match(line);
            if (!match.hasMatch())
                continue;
            QStringList judged;
            // Empty entries must survive the split: "/opt/lib::lib" gives "/opt/lib", "" and
            // "lib", each judged on its own.
            for (const QString &entry : match.captured(2).split(QLatin1Char(':')))
                judged.append(Judge(entry));
            judged.removeDuplicates();
            faults.append(
                QStringLiteral("%1: %2 [%3]: %4")
                    .arg(file, match.captured(1), match.captured(2), judged.join(QStringLiteral("; "))));
        }
    }
    return faults;
}

QString LoadedFrom(const QString &program, const QString &library, const QString &workingFolder,
                   QString &output)
{
    // The loader lists what it would load and where from, and runs nothing of the program, as ldd has it.
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("LD_TRACE_LOADED_OBJECTS"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(workingFolder);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, {});
    process.waitForFinished();
    output = QString::fromLocal8Bit(process.readAll());
    // The name is escaped because the dots in one like libQt6Core.so.6 would match any character;
    // multiline mode lets ^ match at each line of the listing.
    const QRegularExpression line(
        QStringLiteral(R"(^\s*%1 => (\S+))").arg(QRegularExpression::escape(library)),
        QRegularExpression::MultilineOption);
    return line.match(output).captured(1);
}
