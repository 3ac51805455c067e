// What "cmake --install" and the Debian package put on a machine: every file under the prefix, the
// program with its controls, the desktop entry, the metainfo and the theme's icons, which the
// desktop's own validators accept.

#include "InstalledTree.h"
#include "RunPaths.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace
{

const QString AppId = QStringLiteral(PARVELA_APP_ID);
const QString IconSource = QStringLiteral(PARVELA_SOURCE_TREE "/app/parvela.xpm");
// Drives both the expected file list and the icon rows: a size added here must be installed, and
// is then compared with the program's own icon too.
const QList<int> IconSizes{16, 22, 24, 32, 48, 64, 128, 256};

// A file that cannot be opened reads as empty, so the caller's search for a text in it fails.
QString Read(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of KEY in the [Desktop Entry] group.
QString DesktopValue(const QString &entry, const QString &key)
{
    // The equals sign right after the key keeps Name from matching a Name[zh_TW] line. For
    // "Name=Parvela" the key has 4 characters, so the value starts at 5. The first match wins.
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return {};
}

// Paints the scalable icon's rectangles, which are all it draws, at one pixel per unit.
QImage PaintSvg(const QString &fileName, QString &problem)
{
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly)) {
        problem = QStringLiteral("cannot read ") + fileName;
        return {};
    }
    QXmlStreamReader svg(&file);
    QImage image;
    while (!svg.atEnd()) {
        if (svg.readNext() != QXmlStreamReader::StartElement)
            continue;
        const QXmlStreamAttributes a = svg.attributes();
        if (svg.name() == QLatin1String("svg")) {
            // viewBox holds x, y, width and height, so "0 0 32 32" gives a 32 by 32 image from
            // parts 2 and 3. A missing or short viewBox gives size 0 and a null image, and the
            // next rect is then reported as unexpected.
            const QStringList box = a.value(QStringLiteral("viewBox")).toString().split(QLatin1Char(' '));
            image = QImage(box.value(2).toInt(), box.value(3).toInt(), QImage::Format_ARGB32);
            image.fill(Qt::transparent);
        } else if (svg.name() == QLatin1String("rect") && !image.isNull()) {
            QPainter painter(&image);
            painter.fillRect(a.value(QStringLiteral("x")).toInt(), a.value(QStringLiteral("y")).toInt(),
                             a.value(QStringLiteral("width")).toInt(),
                             a.value(QStringLiteral("height")).toInt(),
                             QColor(a.value(QStringLiteral("fill")).toString()));
        } else {
            problem = QStringLiteral("unexpected element ") + svg.name().toString();
            return {};
        }
    }
    // A syntax error makes atEnd() true and so ends the loop like a finished document; only this
    // check tells the two apart.
    if (svg.hasError())
        problem = svg.errorString();
    return image;
}

// Averages each channel over all pixels, alpha left out, and rounds down. The image must have at
// least one pixel, or the division is by zero; the icon test checks both images before it calls
// this.
QColor MeanColor(const QImage &image)
{
    qint64 red = 0, green = 0, blue = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            red += qRed(pixel);
            green += qGreen(pixel);
            blue += qBlue(pixel);
        }
    const qint64 count = qint64(image.width()) * image.height();
    return QColor(int(red / count), int(green / count), int(blue / count));
}

} // namespace

// Installs the tree once into a temporary folder before the tests, which then inspect it, and
// makes the Debian package when a test first asks. Tests on the package go through Deb(), so none
// of them depends on another having run.
class PackageTest : public QObject
{
    Q_OBJECT
    QTemporaryDir m_temp;
    // Made in initTestCase(), since it needs the temporary folder's path. Declared after m_temp,
    // it is destroyed before that folder is removed.
    std::unique_ptr<InstalledTree> m_tree;
    QString m_deb;
    QString m_debFailure;

    // Built once, by the first test that needs it.
    QString Deb()
    {
        // A built package is reused, and a recorded failure returns the empty path again without
        // another cpack run, leaving m_debFailure for the caller to show.
        if (!m_deb.isEmpty() || !m_debFailure.isEmpty())
            return m_deb;
        const QString packages = m_temp.filePath(QStringLiteral("packages"));
        QString output;
        if (!Run(QStringLiteral(PARVELA_CPACK),
                 {QStringLiteral("--config"), QStringLiteral(PARVELA_BUILD_TREE "/CPackConfig.cmake"),
                  QStringLiteral("-B"), packages},
                 output, 300000)) {
            m_debFailure = output;
            return {};
        }
        const QStringList debs = QDir(packages).entryList({QStringLiteral("parvela_*.deb")}, QDir::Files);
        // Exactly one package is expected: none would leave front() without an element, and with
        // two the choice would be arbitrary.
        if (debs.size() != 1) {
            m_debFailure = QStringLiteral("cpack made %1 packages: %2").arg(debs.size()).arg(output);
            return {};
        }
        m_deb = packages + QLatin1Char('/') + debs.front();
        return m_deb;
    }

    // The paths are relative to the root of the tree, without a leading slash, and serve both the
    // installed tree and the package listing. Eleven fixed files and eight icon sizes make 19
    // entries; whatever the install gains must be added here.
    QStringList ExpectedFiles() const
    {
        QStringList files{
            QStringLiteral("usr/bin/parvela"),
            QStringLiteral("usr/lib/parvela/parvela"),
            QStringLiteral("usr/lib/parvela/" PARVELA_INSTALLED_MARKER),
            QStringLiteral("usr/lib/parvela/controls/imgedit.so"),
            QStringLiteral("usr/lib/parvela/controls/scan.so"),
            QStringLiteral("usr/share/applications/%1.desktop").arg(AppId),
            QStringLiteral("usr/share/doc/parvela/changelog.gz"),
            QStringLiteral("usr/share/doc/parvela/copyright"),
            QStringLiteral("usr/share/man/man1/parvela.1.gz"),
            QStringLiteral("usr/share/metainfo/%1.metainfo.xml").arg(AppId),
            QStringLiteral("usr/share/icons/hicolor/scalable/apps/%1.svg").arg(AppId),
        };
        for (int size : IconSizes)
            files.append(QStringLiteral("usr/share/icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId));
        files.sort();
        return files;
    }

  private slots:
    // A failure here makes Qt Test skip the tests, so they use m_tree without checking it.
    void initTestCase()
    {
        QVERIFY(m_temp.isValid());
        m_tree = std::make_unique<InstalledTree>(m_temp.filePath(QStringLiteral("stage")));
        QVERIFY2(m_tree->Failure().isEmpty(), qPrintable(m_tree->Failure()));
    }

    // Nothing outside the prefix, and nothing there but what the program needs.
    void theInstallPutsExactlyTheProgramsFilesUnderThePrefix() { QCOMPARE(m_tree->Files(), ExpectedFiles()); }

    // The program finds its controls and its marker beside its own file, which /proc/self/exe names
    // through the link; a relative link keeps working wherever the tree is unpacked.
    void theCommandIsARelativeLinkToTheProgramBesideItsControls()
    {
        const QFileInfo command(m_tree->Command());
        QVERIFY(command.isSymLink());
        // symLinkTarget() gives an absolute path, which shows where the link leads but not how it
        // is written; the readlink() call below reads the stored text.
        QCOMPARE(QFile::symLinkTarget(m_tree->Command()),
                 QFileInfo(m_tree->ProgramFolder() + QStringLiteral("/parvela")).absoluteFilePath());
        // readlink() adds no terminating zero. The array starts as zeros and the last byte is kept
        // out of the call, so the text is always ended; a target longer than 255 bytes would be
        // cut and fail the comparison.
        char target[256] = {};
        QVERIFY(readlink(QFile::encodeName(m_tree->Command()).constData(), target, sizeof target - 1) > 0);
        QCOMPARE(QString::fromUtf8(target), QStringLiteral("../lib/parvela/parvela"));
        QVERIFY(QFileInfo(m_tree->ProgramFolder() + QStringLiteral("/parvela")).isExecutable());
    }

    void theDesktopsValidatorsAcceptTheEntryAndTheMetainfo_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop-file-validate")
            << QStringLiteral("desktop-file-validate")
            << QStringList{m_tree->DataFile(QStringLiteral("applications/%1.desktop").arg(AppId))};
        // --strict: warnings fail too; --no-net: the screenshot's address is not fetched.
        QTest::newRow("appstreamcli validate")
            << QStringLiteral("appstreamcli")
            << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"), QStringLiteral("--strict"),
                           m_tree->DataFile(QStringLiteral("metainfo/%1.metainfo.xml").arg(AppId))};
    }
    void theDesktopsValidatorsAcceptTheEntryAndTheMetainfo()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        QString output;
        QVERIFY2(Run(program, arguments, output), qPrintable(output));
        // desktop-file-validate can print remarks and still exit with success, so this row demands
        // silence as well.
        if (program == QLatin1String("desktop-file-validate"))
            QVERIFY2(output.trimmed().isEmpty(), qPrintable(output));
    }

    // What a menu shows and searches, in both languages.
    void theMenuEntryNamesAndFindsTheProgram_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QStringList>("mustHold");
        QTest::newRow("name") << "Name" << QStringList{QStringLiteral("Parvela")};
        QTest::newRow("Chinese name") << "Name[zh_TW]" << QStringList{QStringLiteral("Parvela")};
        QTest::newRow("keywords") << "Keywords"
                                  << QStringList{QStringLiteral("scan;"),  QStringLiteral("copy;"),
                                                 QStringLiteral("print;"), QStringLiteral("掃描;"),
                                                 QStringLiteral("影印;"),  QStringLiteral("列印;")};
        QTest::newRow("Chinese keywords")
            << "Keywords[zh_TW]"
            << QStringList{QStringLiteral("掃描;"), QStringLiteral("影印;"), QStringLiteral("列印;")};
        QTest::newRow("Chinese comment") << "Comment[zh_TW]" << QStringList{QStringLiteral("掃描")};
        QTest::newRow("beside the scanning tools")
            << "Categories" << QStringList{QStringLiteral("Graphics;"), QStringLiteral("Scanning;")};
        QTest::newRow("icon from the theme") << "Icon" << QStringList{AppId};
        QTest::newRow("the command on the PATH") << "Exec" << QStringList{QStringLiteral("parvela")};
    }
    void theMenuEntryNamesAndFindsTheProgram()
    {
        QFETCH(QString, key);
        QFETCH(QStringList, mustHold);
        // A missing file or key gives an empty value, which fails at the first part. The parts
        // need only be contained, so Exec may carry arguments after the command.
        const QString value =
            DesktopValue(Read(m_tree->DataFile(QStringLiteral("applications/%1.desktop").arg(AppId))), key);
        for (const QString &part : mustHold)
            QVERIFY2(value.contains(part),
                     qPrintable(QStringLiteral("%1=%2 lacks %3").arg(key, value, part)));
    }

    // Each size is the window's own icon: whole multiples pixel for pixel, the others resampled
    // from it; the scalable icon draws exactly its pixels.
    void theThemesIconsAreDrawnFromTheProgramsOwnIcon_data()
    {
        QTest::addColumn<int>("size");
        for (int size : IconSizes)
            QTest::addRow("%dx%d", size, size) << size;
        // Size 0 marks the scalable icon, which has no pixel size of its own and takes the other
        // path through the test.
        QTest::newRow("scalable") << 0;
    }
    void theThemesIconsAreDrawnFromTheProgramsOwnIcon()
    {
        QFETCH(int, size);
        const QImage source = QImage(IconSource).convertToFormat(QImage::Format_ARGB32);
        // Also guards the remainder further down, since a null image has width 0.
        QVERIFY(!source.isNull());
        if (size == 0) {
            QString problem;
            const QImage drawn = PaintSvg(
                m_tree->DataFile(QStringLiteral("icons/hicolor/scalable/apps/%1.svg").arg(AppId)), problem);
            QVERIFY2(problem.isEmpty(), qPrintable(problem));
            QCOMPARE(drawn, source);
            return;
        }
        const QImage icon =
            QImage(m_tree->DataFile(QStringLiteral("icons/hicolor/%1x%1/apps/%2.png").arg(size).arg(AppId)))
                .convertToFormat(QImage::Format_ARGB32);
        QCOMPARE(icon.size(), QSize(size, size));
        // Were the source 32 wide, 64 would give scale 2, with icon pixels 0 and 1 both taken from
        // source pixel 0. Sizes 48 and 16 would each leave a remainder of 16 and be judged by
        // their mean colour.
        if (size % source.width() == 0) {
            const int scale = size / source.width();
            for (int y = 0; y < size; ++y)
                for (int x = 0; x < size; ++x)
                    QCOMPARE(icon.pixel(x, y), source.pixel(x / scale, y / scale));
        } else {
            // Resampled: averaging keeps the picture's overall tone, which a blank, shifted or
            // wrongly coloured icon would not.
            const QColor drawn = MeanColor(icon);
            const QColor expected = MeanColor(source);
            // Applied to each channel alone, in steps of its 0 to 255 range: 120 against 127
            // passes with a difference of 7, while 120 against 129 fails with 9.
            constexpr int Tolerance = 8;
            QVERIFY2(qAbs(drawn.red() - expected.red()) <= Tolerance &&
                         qAbs(drawn.green() - expected.green()) <= Tolerance &&
                         qAbs(drawn.blue() - expected.blue()) <= Tolerance,
                     qPrintable(drawn.name() + QStringLiteral(" against ") + expected.name()));
        }
    }

    // "man parvela" as a user reads it: formatted without a warning, in Traditional Chinese, naming
    // every key, the files the program keeps and the environment CUPS and SANE read.
    void theManualPageTellsTheKeysTheFilesAndTheEnvironment()
    {
        const QString page = m_tree->DestDir() + QStringLiteral("/usr/share/man/man1/parvela.1.gz");
        QString output;
        // -l takes the page as a file and not as a name to look up. MAN_KEEP_STDERR keeps the
        // formatter's messages, which man drops when it does not write to a terminal; MANWIDTH
        // fixes the line length, and the locale lets the Chinese text through.
        QVERIFY2(Run(QStringLiteral("man"), {QStringLiteral("--warnings"), QStringLiteral("-l"), page},
                     output, 120000,
                     {QStringLiteral("LC_ALL=C.UTF-8"), QStringLiteral("MANWIDTH=80"),
                      QStringLiteral("MAN_KEEP_STDERR=1")}),
                 qPrintable(output));
        // man can succeed in spite of formatter warnings, so the text is searched as well. The
        // page itself therefore must not use the word in lower case.
        QVERIFY2(!output.contains(QStringLiteral("warning")), qPrintable(output));
        QVERIFY2(output.contains(QStringLiteral("名稱")) && output.contains(QStringLiteral("掃描")),
                 qPrintable(output));
        for (const QString &named :
             {QStringLiteral("F1"), QStringLiteral("F2"), QStringLiteral("F3"), QStringLiteral("F4"),
              QStringLiteral("F5"), QStringLiteral("F6"), QStringLiteral("0.bmp"),
              QStringLiteral("parvela.ini"), QStringLiteral("scanner.ini"),
              QStringLiteral("~/.local/share/parvela/"), QStringLiteral("CUPS_SERVER"),
              QStringLiteral("LPDEST"), QStringLiteral("PRINTER"), QStringLiteral("SANE_CONFIG_DIR")})
            QVERIFY2(output.contains(named), qPrintable(named));
    }

    // The package holds what the install holds, all under /usr, with its dependencies named.
    void theDebianPackageHoldsTheInstallAndNamesItsDependencies()
    {
        const QString deb = Deb();
        QVERIFY2(!deb.isEmpty(), qPrintable(m_debFailure));
        QString output;
        QVERIFY2(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--contents"), deb}, output),
                 qPrintable(output));
        QStringList files;
        // Fields count from 0, so the path is field 5, and a link's arrow and target fall into
        // later fields that are not read. Runs of spaces count as one separator, since the size
        // column is padded.
        for (const QString &line : output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            // "mode owner size date time ./path[ -> target]"
            const QString path = line.section(QLatin1Char(' '), 5, 5, QString::SectionSkipEmpty);
            QVERIFY2(path.startsWith(QStringLiteral("./usr/")), qPrintable(line));
            // Folders are checked for their place but not listed, as ExpectedFiles() names only
            // files and links. mid(2) drops the "./", so "./usr/bin/parvela" becomes
            // "usr/bin/parvela".
            if (!line.startsWith(QLatin1Char('d')))
                files.append(path.mid(2));
        }
        files.sort();
        QCOMPARE(files, ExpectedFiles());

        const auto field = [&](const QString &name) {
            QString value;
            Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--field"), deb, name}, value);
            return value.trimmed();
        };
        QCOMPARE(field(QStringLiteral("Package")), QStringLiteral("parvela"));
        // From the libraries the program and its controls link (dpkg-shlibdeps), and what the program and Qt
        // load by name.
        for (const QString &depends :
             {QStringLiteral("libsane1"), QStringLiteral("libcups2"), QStringLiteral("libqt6widgets6"),
              QStringLiteral("qt6-qpa-plugins"), QStringLiteral("fonts-wqy-microhei")})
            QVERIFY2(field(QStringLiteral("Depends")).contains(depends),
                     qPrintable(field(QStringLiteral("Depends"))));
        for (const QString &recommends : {QStringLiteral("sane-airscan"), QStringLiteral("ipp-usb")})
            QVERIFY2(field(QStringLiteral("Recommends")).contains(recommends),
                     qPrintable(field(QStringLiteral("Recommends"))));
    }

    // Where the loader looks for the libraries the program and its controls link: only where the
    // system keeps them, never the folder the user starts from.
    void nothingInstalledCarriesARunPath_data()
    {
        QTest::addColumn<QString>("what");
        QTest::newRow("the installed tree") << QStringLiteral("install");
        QTest::newRow("the package's files") << QStringLiteral("deb");
    }
    void nothingInstalledCarriesARunPath()
    {
        QFETCH(QString, what);
        QString root = m_tree->DestDir();
        if (what == QLatin1String("deb")) {
            const QString deb = Deb();
            QVERIFY2(!deb.isEmpty(), qPrintable(m_debFailure));
            // --extract unpacks the files without installing the package, so the search covers the
            // copies cpack packed and not those in m_tree.
            root = m_temp.filePath(QStringLiteral("unpacked"));
            QString output;
            QVERIFY2(Run(QStringLiteral("dpkg-deb"), {QStringLiteral("--extract"), deb, root}, output),
                     qPrintable(output));
        }
        const QStringList faults = RunPathFaults(root);
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
    }

    // Asks the loader twice for one library: from an empty folder to learn the system's copy, then
    // from a folder that holds a file of the same name. Both answers must be the same path.
    void theInstalledProgramLoadsNoLibraryFromTheStartingFolder()
    {
        const QString program = m_tree->ProgramFolder() + QStringLiteral("/parvela");
        const QString library = QStringLiteral("libQt6Core.so.6");
        const QString elsewhere = m_temp.filePath(QStringLiteral("elsewhere"));
        const QString planted = m_temp.filePath(QStringLiteral("planted"));
        QVERIFY(QDir().mkpath(elsewhere) && QDir().mkpath(planted));
        QString output;
        const QString system = LoadedFrom(program, library, elsewhere, output);
        // Only an absolute path counts as an answer and can be copied from; anything else fails
        // with the loader's listing as the message.
        QVERIFY2(system.startsWith(QLatin1Char('/')), qPrintable(output));
        // The planted file is a copy of the real library, so the loader would accept it if it
        // searched the starting folder. One built for another architecture would be passed over
        // and prove nothing.
        QVERIFY(QFile::copy(system, planted + QLatin1Char('/') + library));
        QCOMPARE(LoadedFrom(program, library, planted, output), system);
    }

    // Debian's own checks of a package: none may find an error or a warning, the manual page's
    // formatting included.
    void lintianFindsNoErrorOrWarningInThePackage()
    {
        const QString deb = Deb();
        QVERIFY2(!deb.isEmpty(), qPrintable(m_debFailure));
        QString output;
        // Warnings count towards lintian's exit status only because --fail-on names them.
        const bool passed =
            Run(QStringLiteral("lintian"),
                {QStringLiteral("--fail-on"), QStringLiteral("error,warning"), deb}, output, 300000);
        QVERIFY2(passed, qPrintable(output));
    }
};

// No display is needed: QImage and a QPainter on it work under a QCoreApplication, which this
// macro creates.
QTEST_GUILESS_MAIN(PackageTest)
#include "tst_package.moc"
