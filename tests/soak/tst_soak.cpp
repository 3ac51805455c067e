// A working day at the copier, compressed: cycle after cycle of F2 (SANE's virtual scanner), F3 or
// F4, F5 (the test command's private print server) and F6 (a name typed into the dialog), through
// the real main window and controls. Every page that comes out must be right, and the process must
// end the run as it started it: no memory growth beyond the warm-up, no descriptor, temporary file
// or print job left behind.
//
// PARVELA_SOAK_CYCLES sets the number of cycles (50 unless set); scripts/soak.sh runs the long form
// and prints the figures.

#include "ScanningWindowTest.h"
#include "TestFiles.h"

#include "BmpWriter.h"
#include "PageFitting.h"

#include "DialogDriver.h"
#include "ModalWatcher.h"
#include "Poppler.h"
#include "PrintEnv.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMap>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTransform>

#include <cstdio>
#include <malloc.h>
#include <unistd.h>

namespace
{

constexpr int kDefaultCycles = 50;
constexpr int kJobTimeoutMs = 60000;
// Resident memory may move by allocator slack and Qt's caches settling, not by a page per cycle.
constexpr qint64 kAllowedGrowthKb = 4 * 1024;
const QString kQueue = QStringLiteral("FileA4");

// The view keeps the tiles it has drawn, up to two screens of device pixels at 4 bytes each, and how
// full that cache is after the warm-up depends on which tiles the cycles so far happened to need: it
// may still fill by that much.
qint64 ViewCacheBoundKb()
{
    const QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen)
        return 0;
    const double ratio = screen->devicePixelRatio();
    const QSize size = screen->geometry().size();
    return qint64(2 * (size.width() * ratio) * (size.height() * ratio) * 4 / 1024);
}

int Cycles()
{
    bool ok = false;
    const int cycles = qEnvironmentVariableIntValue("PARVELA_SOAK_CYCLES", &ok);
    return ok && cycles > 0 ? cycles : kDefaultCycles;
}

// Read as the program is, caches and all: the program keeps one of each dialog, so Qt's caches fill
// once and then stay as they are.
qint64 ResidentKb()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly | QIODevice::Text))
        return -1;
    for (QByteArray line = status.readLine(); !line.isEmpty(); line = status.readLine()) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').value(0).toLongLong();
    }
    return -1;
}

// Qt's shared thread pool (the save dialog's preview, large image conversions) keeps up to one thread a
// core for 30 s after its last task, each with a stack and its event dispatcher's wake-up descriptor,
// and how many it keeps depends on how its tasks happened to overlap, which load changes. The
// readings are taken once the pool has let them all end, as it does itself after that idle time.
void LetIdleThreadsEnd()
{
    QThreadPool::globalInstance()->waitForDone();
}

// Each open descriptor with what it refers to, so a count that moved can say which one.
QMap<int, QString> OpenDescriptors()
{
    QMap<int, QString> open;
    const QByteArray folder("/proc/self/fd/");
    const QDir fds(QString::fromLatin1(folder));
    for (const QString &name : fds.entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System)) {
        char target[4096];
        const ssize_t length = ::readlink((folder + name.toLatin1()).constData(), target, sizeof target);
        // The listing's own descriptor is closed by now and reads as no link.
        if (length > 0)
            open.insert(name.toInt(), QString::fromLocal8Bit(target, length));
    }
    return open;
}

// What is open at the end and was not after the warm-up ("+fd target"), and the reverse ("-fd target").
// A descriptor is the same one when it refers to the same thing, whatever its number: the view
// reopens the working file at every page, under whichever number is free.
QStringList DescriptorChanges(const QMap<int, QString> &before, const QMap<int, QString> &after)
{
    QStringList changes;
    const auto unmatched = [&changes](const QMap<int, QString> &these, const QMap<int, QString> &those,
                                      QChar sign) {
        QMap<QString, int> left;
        for (const QString &target : those)
            ++left[target];
        for (auto it = these.cbegin(); it != these.cend(); ++it) {
            if (left.value(it.value()) > 0)
                --left[it.value()];
            else
                changes << QStringLiteral("%1%2 %3").arg(sign).arg(it.key()).arg(it.value());
        }
    };
    unmatched(before, after, u'-');
    unmatched(after, before, u'+');
    return changes;
}

// The threads of the process by name, for a failure message: a descriptor that stays open is often a
// thread's wake-up event.
QString ThreadNames()
{
    QStringList names;
    const QDir tasks(QStringLiteral("/proc/self/task"));
    for (const QString &task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        QFile comm(tasks.filePath(task) + QStringLiteral("/comm"));
        if (comm.open(QIODevice::ReadOnly))
            names << QString::fromLocal8Bit(comm.readAll().trimmed());
    }
    return names.join(u", ");
}

// The page a correct F5 prints and a correct F6 saves: the fitting of the scan as Qt turned it, in the
// scan's own depth, held apart from the program's own write-back of the working file.
std::unique_ptr<raster::Bitmap> ExpectedPage(const QImage &turned, const QString &folder)
{
    const QString source = folder + QStringLiteral("/expected-source.bmp");
    if (!turned.save(source, "BMP"))
        return nullptr;
    return page::FitImageToPage(QFile::encodeName(source).toStdString(), page::kPageWidth, page::kPageHeight);
}

} // namespace

class SoakTest : public ScanningWindowTest
{
    Q_OBJECT
    QTemporaryDir config;
    QTemporaryDir saveFolder;
    QTemporaryDir scratch;

    // F6, and the name typed into the dialog once it shows.
    void SaveAs(const QString &name)
    {
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [name](QWidget *d) { TypeNameAndPressEnter(d, name); });
        Press(Qt::Key_F6);
        QVERIFY(watch.Acted());
    }

    void Cycle(int cycle)
    {
        static const scan::ColorMode modes[] = {scan::ColorMode::Gray, scan::ColorMode::Color,
                                                scan::ColorMode::Lineart};
        ChooseDevice(QStringLiteral("test:0"), modes[cycle % 3]);
        ModalWatcher boxes;

        Press(Qt::Key_F2);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        const QImage original(workingFile);
        QVERIFY(!original.isNull());
        const QImage scanned = original.convertToFormat(QImage::Format_RGB32);

        const bool flip = cycle % 2 == 0;
        Press(flip ? Qt::Key_F3 : Qt::Key_F4);

        const QString printed = SharedOutputFile(kQueue);
        QFile::remove(printed);
        Press(Qt::Key_F5);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        // F5 wrote the turned page back before it printed it.
        const QTransform turn = QTransform().rotate(flip ? 180 : 90);
        const QImage turned = scanned.transformed(turn);
        QCOMPARE(QImage(workingFile).convertToFormat(QImage::Format_RGB32), turned);
        const std::unique_ptr<raster::Bitmap> page = ExpectedPage(original.transformed(turn), scratch.path());
        QVERIFY(page);
        QTRY_COMPARE_WITH_TIMEOUT(ActiveJobs(kQueue), 0, kJobTimeoutMs);
        QCOMPARE(FirstImage(printed), PageAsImage(*page));

        const QString saved = saveFolder.filePath(QStringLiteral("copy %1.bmp").arg(cycle));
        SaveAs(saved);
        QVERIFY2(boxes.Seen().isEmpty(), qPrintable(boxes.Seen().value(0).text));
        const QString expected = scratch.filePath(QStringLiteral("expected.bmp"));
        raster::SaveBitmapToFile(*page, QFile::encodeName(expected).toStdString());
        QCOMPARE(ReadAll(saved), ReadAll(expected));

        QCOMPARE(Entries(saveFolder.path()), QStringList{QFileInfo(saved).fileName()});
        QVERIFY(QFile::remove(saved));
    }

  private slots:
    void initTestCase()
    {
        QVERIFY2(!SharedServer().isEmpty(), "run by scripts/test.sh, which starts the private print server");
        UseServer(SharedServer());
        qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        // The copies go to the default printer, whatever a run of the program left remembered here.
        QFile::remove(QCoreApplication::applicationDirPath() + QStringLiteral("/parvela.ini"));
    }
    void init() { OpenWindow(); }
    void cleanup() { CloseWindow(); }

    void copiesPageAfterPageAndLeavesNothingBehind()
    {
        const int cycles = Cycles();
        const int warmUp = std::max(3, cycles / 10);
        const QString programFolder = QFileInfo(workingFile).path();
        QStringList programFiles = Entries(programFolder);
        programFiles.removeAll(QStringLiteral("0.bmp"));

        qint64 residentAfterWarmUp = 0;
        QMap<int, QString> descriptorsAfterWarmUp;
        QElapsedTimer clock;
        for (int cycle = 0; cycle < cycles; ++cycle) {
            if (cycle == warmUp) {
                LetIdleThreadsEnd();
                residentAfterWarmUp = ResidentKb();
                descriptorsAfterWarmUp = OpenDescriptors();
                clock.start();
            }
            Cycle(cycle);
            if (QTest::currentTestFailed())
                QFAIL(qPrintable(QStringLiteral("cycle %1 of %2 went wrong").arg(cycle + 1).arg(cycles)));
            if ((cycle + 1) % std::max(1, cycles / 10) == 0)
                std::printf("soak: cycle %d, resident %lld kB, main heap in use %zu kB\n", cycle + 1,
                            static_cast<long long>(ResidentKb()), mallinfo2().uordblks / 1024);
            QStringList now = Entries(programFolder);
            now.removeAll(QStringLiteral("0.bmp"));
            QCOMPARE(now, programFiles);
        }
        LetIdleThreadsEnd();
        const qint64 residentAtEnd = ResidentKb();
        const QMap<int, QString> descriptorsAtEnd = OpenDescriptors();
        const double msPerCycle = double(clock.elapsed()) / (cycles - warmUp);
        std::printf("soak: %d cycles, resident %lld kB after %d warm-up cycles, %lld kB at the end; "
                    "%.0f ms per cycle; %d descriptors after warm-up, %d at the end\n",
                    cycles, static_cast<long long>(residentAfterWarmUp), warmUp,
                    static_cast<long long>(residentAtEnd), msPerCycle, int(descriptorsAfterWarmUp.size()),
                    int(descriptorsAtEnd.size()));
        std::fflush(stdout);

        QVERIFY2(
            residentAtEnd - residentAfterWarmUp < kAllowedGrowthKb + ViewCacheBoundKb(),
            qPrintable(
                QStringLiteral("resident memory grew by %1 kB").arg(residentAtEnd - residentAfterWarmUp)));
        const QStringList changes = DescriptorChanges(descriptorsAfterWarmUp, descriptorsAtEnd);
        QVERIFY2(changes.isEmpty(),
                 qPrintable(QStringLiteral("descriptors differ from the warm-up's: %1; threads: %2")
                                .arg(changes.join(u", "), ThreadNames())));
        QCOMPARE(ActiveJobs(kQueue), 0);
        QVERIFY(Entries(saveFolder.path()).isEmpty());
    }
};

QTEST_MAIN(SoakTest)
#include "tst_soak.moc"
