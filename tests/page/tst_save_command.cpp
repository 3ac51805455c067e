// F6 through the real main window and image edit control: the dialog driven with keys, the saved
// page's layout and pixels, and what survives each failure.

#include "TestFiles.h"
#include "Unit1.h"

#include "BmpWriter.h"
#include "PageFitting.h"
#include "ScannedPage.h"

#include "BmpHeader.h"
#include "DialogDriver.h"
#include "ModalWatcher.h"

#include "ProgramFolder.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDateTime>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace
{

// 14 bytes of file header, 40 of bitmap header and 256 palette entries of 4 bytes make 1078; 1123
// rows of 796 bytes add 893908.
constexpr qint64 SavedFileSize = 894986;
// A row has 794 one-byte pixels, and bitmap rows are padded to a multiple of four bytes.
constexpr int RowBytes = 796;

// The page file a correct save writes for a source: the fitting's own page, written by the raster layer.
QByteArray ExpectedPage(const QImage &source, const QString &folder)
{
    // Both helper files have fixed names, so a second call in the same folder overwrites those of
    // the first. The bytes are read before returning, so earlier results stay valid.
    const QString path = folder + QStringLiteral("/expected-source.bmp");
    // The empty result matches no saved page, so a source that could not be written fails the
    // caller's comparison.
    if (!source.save(path, "BMP"))
        return {};
    const std::unique_ptr<raster::Bitmap> page =
        page::FitImageToPage(QFile::encodeName(path).toStdString(), 794, 1123);
    const QString pagePath = folder + QStringLiteral("/expected-page.bmp");
    raster::SaveBitmapToFile(*page, QFile::encodeName(pagePath).toStdString());
    return ReadAll(pagePath);
}

} // namespace

class SaveCommandTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // Made in init and destroyed in cleanup, so no case sees the dialog name or the picture
    // another one left.
    std::unique_ptr<TForm1> form;
    QString workingFile;

    // What the scan command and the scan control leave behind: the working file and the view showing it.
    void Scanned(const QImage &scan) { QVERIFY(ShowScanned(*form, scan, workingFile)); }

    // The key goes to the focused part, and the call returns only when the command it triggers is
    // through. F6 runs its dialog inside this call, so whatever is to answer the dialog has to be
    // set up before the key is pressed.
    void Press(Qt::Key key)
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // F6, and the name typed into the dialog once it shows.
    void SaveAs(const QString &name)
    {
        // The watch must exist before F6 is pressed and live until the dialog has closed: the name
        // is typed from within the key press, while the command waits for the dialog.
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [name](QWidget *d) { TypeNameAndPressEnter(d, name); });
        Press(Qt::Key_F6);
        // The command has to be finished with its dialog when the key press returns; a dialog
        // still open here would disturb the next step.
        QVERIFY(!form->SavePictureDialog1->OpenDialog());
    }

  private slots:
    void initTestCase()
    {
        // Message boxes carry this name as their caption, which
        // missingFolderIsReportedAfterTheWorkingFileWasRewritten checks.
        QCoreApplication::setApplicationName(QStringLiteral("Parvela"));
        workingFile = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
    }
    // The old working file and the scan name are cleared before the window is made, so it starts
    // as in a run without a scan.
    void init()
    {
        QFile::remove(workingFile);
        ScanFileName.clear();
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    void cleanup()
    {
        form.reset();
        QFile::remove(workingFile);
        ScanFileName.clear();
    }

    void f6WithoutAScanOfThisRunShowsNoDialog_data()
    {
        // Each row supplies one half of what a scan leaves: false gives a working file without
        // ScanFileName, true gives ScanFileName without the file. Neither half alone may open the
        // dialog.
        QTest::addColumn<bool>("scanFileNameSet");
        QTest::newRow("no scan yet, an old working file present") << false;
        QTest::newRow("scanned, but no page was written") << true;
    }
    void f6WithoutAScanOfThisRunShowsNoDialog()
    {
        QFETCH(bool, scanFileNameSet);
        if (scanFileNameSet)
            ScanFileName = workingFile;
        else
            QVERIFY(Pattern({3, 2}, QImage::Format_RGB888).save(workingFile, "BMP"));
        // The dialog is not expected. Should it open after all, Escape closes it, so that the case
        // fails on Acted instead of hanging in the dialog.
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [](QWidget *d) { PressEscape(d); });
        ModalWatcher boxes;
        Press(Qt::Key_F6);
        // Leaves time for a dialog or box that opens late.
        QTest::qWait(100);
        QVERIFY(!watch.Acted());
        QVERIFY(boxes.Seen().isEmpty());
        // The name the dialog starts with, unchanged because nothing was accepted.
        QCOMPARE(form->SavePictureDialog1->FileName(), QStringLiteral("*.bmp"));
        QVERIFY(!form->Image1->Picture().HasGraphic());
    }

    // What the window itself gives its save dialog, read from the dialog that F6 opens.
    void f6OpensTheWindowsSaveDialog()
    {
        Scanned(Pattern({30, 20}));
        // The dialog can be read only while it is open, so its properties are copied here from
        // within the key press and compared after it has closed.
        QString title, nameField, filter, suffix;
        QStringList filters;
        bool saving = false, noOverwriteQuestion = false, sizable = false, modal = false;
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [&](QWidget *d) {
                                                auto *dialog = qobject_cast<QFileDialog *>(d);
                                                // For a dialog of another kind the values stay empty
                                                // and false, and the comparisons below fail. Escape
                                                // is pressed in either case, or F6 would never
                                                // return.
                                                if (dialog) {
                                                    title = dialog->windowTitle();
                                                    filters = dialog->nameFilters();
                                                    filter = dialog->selectedNameFilter();
                                                    suffix = dialog->defaultSuffix();
                                                    nameField = NameFieldText(dialog);
                                                    saving = dialog->acceptMode() == QFileDialog::AcceptSave;
                                                    noOverwriteQuestion =
                                                        dialog->testOption(QFileDialog::DontConfirmOverwrite);
                                                    sizable = dialog->isSizeGripEnabled();
                                                    modal = dialog->isModal();
                                                }
                                                PressEscape(d);
                                            });
        Press(Qt::Key_F6);
        QVERIFY(watch.Acted());
        QCOMPARE(title, QStringLiteral("另存已掃描檔為"));
        QCOMPARE(filters, QStringList{QStringLiteral("Bitmaps (*.bmp)")});
        QCOMPARE(filter, QStringLiteral("Bitmaps (*.bmp)"));
        QCOMPARE(nameField, QStringLiteral("*.bmp"));
        QCOMPARE(suffix, QStringLiteral("bmp"));
        QVERIFY(saving);
        // The dialog asks nothing before replacing a file;
        // anyNameGetsBitmapContentAndAnExistingFileIsReplacedWithoutAQuestion shows the result.
        QVERIFY(noOverwriteQuestion);
        QVERIFY(sizable);
        QVERIFY(modal);
    }

    void savedFileHasThePageLayoutWhateverTheSource_data()
    {
        QTest::addColumn<QSize>("size");
        // The format travels as an int and is turned back into a QImage::Format in the test.
        QTest::addColumn<int>("format");
        // The rows vary depth and proportions: one bit, grey and colour, smaller than the page,
        // larger, very flat and exactly its size. The header checks are the same for all of them.
        QTest::newRow("one-bit 2 x 3") << QSize(2, 3) << int(QImage::Format_Mono);
        QTest::newRow("grey 397 x 300, enlarged") << QSize(397, 300) << int(QImage::Format_Grayscale8);
        QTest::newRow("colour 1700 x 2200, shrunk") << QSize(1700, 2200) << int(QImage::Format_RGB888);
        QTest::newRow("colour 4 x 1, a band") << QSize(4, 1) << int(QImage::Format_RGB888);
        QTest::newRow("colour 794 x 1123, the page itself") << QSize(794, 1123) << int(QImage::Format_RGB888);
    }
    void savedFileHasThePageLayoutWhateverTheSource()
    {
        QFETCH(QSize, size);
        QFETCH(int, format);
        const QImage scan = Pattern(size, QImage::Format(format));
        Scanned(scan);
        const QString name = dir.filePath(QStringLiteral("page.bmp"));
        ModalWatcher boxes;
        SaveAs(name);
        QVERIFY(boxes.Seen().isEmpty());
        const QByteArray bytes = ReadAll(name);
        // Checked before the header and the padding, because the loop below indexes the bytes up
        // to the very end of a file of this size.
        QCOMPARE(bytes.size(), SavedFileSize);
        const testsupport::BmpHeader saved = testsupport::readBmp(bytes);
        QVERIFY(saved.valid);
        QCOMPARE(saved.fileSize, quint32(SavedFileSize));
        QCOMPARE(saved.reserved1, 0);
        QCOMPARE(saved.reserved2, 0);
        // The pixels start after 14 + 40 + 256 * 4 bytes.
        QCOMPARE(saved.dataOffset, 1078u);
        QCOMPARE(saved.headerSize, 40u);
        QCOMPARE(saved.width, 794);
        QCOMPARE(saved.height, 1123);
        QCOMPARE(saved.planes, 1);
        QCOMPARE(saved.bitsPerPixel, 8);
        QCOMPARE(saved.compression, 0u);
        // 796 bytes times 1123 rows, the padding included.
        QCOMPARE(saved.imageSize, 893908u);
        QCOMPARE(saved.pixelsPerMetreX, 0);
        QCOMPARE(saved.pixelsPerMetreY, 0);
        QCOMPARE(saved.coloursUsed, 256u);
        QCOMPARE(saved.coloursImportant, 0u);
        for (int row = 0; row < 1123; ++row) {
            // The two bytes after the 794 pixels of a row. For row 0 they are at 1872 and 1873,
            // for the last row, 1122, at 894984 and 894985, the end of the file.
            const int padding = 1078 + row * RowBytes + 794;
            QVERIFY2(bytes[padding] == 0 && bytes[padding + 1] == 0, qPrintable(QString::number(row)));
        }
        // The checks above name the field that is wrong; this one covers all the rest, palette and
        // pixels included.
        QCOMPARE(bytes, ExpectedPage(scan, dir.path()));
        // The holder keeps the saved page, shared, not copied.
        QCOMPARE(form->Image1->Picture().Width(), 794);
        QCOMPARE(form->Image1->size(), QSize(794, 1123));
    }

    void turnsMadeInTheViewReachTheSavedPage_data()
    {
        QTest::addColumn<QList<int>>("keys");
        QTest::addColumn<int>("degrees");
        QTest::newRow("F3 flips") << QList<int>{Qt::Key_F3} << 180;
        QTest::newRow("F4 turns a quarter") << QList<int>{Qt::Key_F4} << 90;
        QTest::newRow("F4 three times") << QList<int>{Qt::Key_F4, Qt::Key_F4, Qt::Key_F4} << 270;
        // The turns add up: 180 for F3 and 90 for F4 give 270, the same as F4 three times.
        QTest::newRow("F3 then F4") << QList<int>{Qt::Key_F3, Qt::Key_F4} << 270;
    }
    void turnsMadeInTheViewReachTheSavedPage()
    {
        QFETCH(QList<int>, keys);
        QFETCH(int, degrees);
        // The sides differ, so a quarter turn that got lost would change the shape of the fitted
        // page as well as its pixels.
        const QImage scan = Pattern({300, 170}, QImage::Format_RGB888);
        Scanned(scan);
        for (int key : keys)
            Press(Qt::Key(key));
        const QString name = dir.filePath(QStringLiteral("turned.bmp"));
        SaveAs(name);
        // The turn is made here by Qt on the original pattern, independently of the view, and goes
        // through the same fitting.
        QCOMPARE(ReadAll(name), ExpectedPage(scan.transformed(QTransform().rotate(degrees)), dir.path()));
    }

    // A second copy of a view that is still upright finds the working file as the first one wrote it
    // and leaves it alone; a turn has it written again.
    void theNextCopyOfAnUprightViewLeavesTheWorkingFileAsItIs()
    {
        const QImage scan = Pattern({120, 70}, QImage::Format_Grayscale8);
        Scanned(scan);
        // Tells a file that was replaced by a new one from a file left in place: the replacement
        // has another inode number. Gives 0 when there is no file.
        const auto inode = [this] {
            struct stat status {
            };
            return stat(QFile::encodeName(workingFile).constData(), &status) == 0 ? status.st_ino : ino_t{0};
        };
        const ino_t scanned = inode();
        const QString first = dir.filePath(QStringLiteral("first.bmp"));
        const QString second = dir.filePath(QStringLiteral("second.bmp"));
        SaveAs(first);
        const ino_t written = inode();
        // The first save does write the view back, even though nothing was turned; the second is
        // compared with this state.
        QVERIFY(written != scanned);
        const QByteArray afterFirst = ReadAll(workingFile);
        const QDateTime writtenAt = QFileInfo(workingFile).lastModified();

        SaveAs(second);
        // The same inode rules out a replacement, the unchanged time rules out writing in place,
        // and the bytes confirm the content.
        QCOMPARE(inode(), written);
        QCOMPARE(QFileInfo(workingFile).lastModified(), writtenAt);
        QCOMPARE(ReadAll(workingFile), afterFirst);
        QCOMPARE(ReadAll(first), ExpectedPage(scan, dir.path()));
        QCOMPARE(ReadAll(second), ReadAll(first));

        // The turn makes the view differ from the working file, so the next save has to write it
        // again.
        Press(Qt::Key_F4);
        SaveAs(dir.filePath(QStringLiteral("turned.bmp")));
        QVERIFY(inode() != written);
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("turned.bmp"))),
                 ExpectedPage(scan.transformed(QTransform().rotate(90)), dir.path()));
    }

    void anyNameGetsBitmapContentAndAnExistingFileIsReplacedWithoutAQuestion()
    {
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        const QString jpg = dir.filePath(QStringLiteral("page.jpg"));
        QFile old(jpg);
        QVERIFY(old.open(QIODevice::WriteOnly));
        old.write("an older file of that name");
        old.close();
        // Watches for a question about overwriting, which would appear as a box of its own.
        ModalWatcher questions;
        SaveAs(jpg);
        QVERIFY(questions.Seen().isEmpty());
        const QByteArray saved = ReadAll(jpg);
        QCOMPARE(saved.size(), SavedFileSize);
        // The content is a bitmap whatever the extension says: the name does not choose the
        // format.
        QVERIFY(saved.startsWith("BM"));
        // The dialog gives a typed name without extension the default one; the picture itself appends
        // nothing to the name it is given.
        const QString bare = dir.filePath(QStringLiteral("bare"));
        // Called on the picture directly, past the dialog that would add .bmp to the name. It
        // writes the page still held from the save above, so the bytes must be equal.
        form->Image1->Picture().SaveToFile(bare);
        QCOMPARE(ReadAll(bare), saved);
    }

    void secondOpeningShowsTheFirstAcceptedName()
    {
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        const QString first = dir.filePath(QStringLiteral("first.bmp"));
        SaveAs(first);
        QCOMPARE(form->SavePictureDialog1->FileName(), first);
        QString shown;
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [&shown](QWidget *d) {
                                                // Read before Escape, while the dialog still shows
                                                // the name it was opened with.
                                                shown =
                                                    static_cast<QFileDialog *>(d)->selectedFiles().value(0);
                                                PressEscape(d);
                                            });
        Press(Qt::Key_F6);
        QCOMPARE(shown, first);
        // The cancelled second opening must not change the name accepted the first time.
        QCOMPARE(form->SavePictureDialog1->FileName(), first);
    }

    void cancelLeavesTheWorkingFileAsItWas()
    {
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        // The turn leaves the view ahead of the working file, so there is something to write back.
        // A command that did so before the dialog was accepted would be caught here.
        Press(Qt::Key_F4);
        // A day back, so that even a rewrite with identical bytes shows in the file's time,
        // however coarse the file system's clock is.
        const QDateTime past = QDateTime::currentDateTime().addDays(-1);
        {
            QFile f(workingFile);
            QVERIFY(f.open(QIODevice::ReadWrite));
            // Setting the time needs an open file; the block closes it again before the file is
            // read.
            QVERIFY(f.setFileTime(past, QFileDevice::FileModificationTime));
        }
        const QByteArray before = ReadAll(workingFile);
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [](QWidget *d) { PressEscape(d); });
        Press(Qt::Key_F6);
        QCOMPARE(ReadAll(workingFile), before);
        QCOMPARE(QFileInfo(workingFile).lastModified(), past);
        QCOMPARE(form->SavePictureDialog1->FileName(), QStringLiteral("*.bmp"));
        // Cancelling stops the command before a page is fitted, so the holder stays empty.
        QVERIFY(!form->Image1->Picture().HasGraphic());
    }

    void noCommandRunsWhileTheDialogIsOpenAndTheFocusComesBack()
    {
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        // A known starting point for the focus, which has to return here once the dialog has
        // closed.
        form->Button3->setFocus();
        QSignalSpy flips(form->Aflip, &QAction::triggered);
        QSignalSpy saves(form->Asave, &QAction::triggered);
        const DialogWatch watch =
            WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                      [](QWidget *d) {
                          // F6 is among the keys as well, so a count of one save below also shows
                          // that the command does not start a second time from within its own
                          // dialog.
                          for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4, Qt::Key_F6, Qt::Key_F2})
                              QTest::keyClick(QApplication::focusWidget(), key);
                          PressEscape(d);
                      });
        QTest::keyClick(form->Button3, Qt::Key_F6);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(flips.count(), 0);
        QVERIFY(watch.Acted());
        // Activation and focus come back through events after the dialog has closed, so both are
        // waited for.
        QTRY_COMPARE(QApplication::activeWindow(), form.get());
        QTRY_COMPARE(QApplication::focusWidget(), form->Button3);
    }

    // F3 and F4 typed into the window while F6 writes the view back and fits the page do nothing, then
    // or later: the command is still running.
    void keysTypedWhileTheCommandWorksAreDropped()
    {
        // Grey, in another layout than the write-back's and large enough that writing it back takes a
        // while on the write-back's own thread.
        const QImage scan = Pattern({1600, 1200}, QImage::Format_Grayscale8);
        Scanned(scan);
        QSignalSpy flips(form->Aflip, &QAction::triggered);
        QSignalSpy turns(form->Arotate, &QAction::triggered);
        QSignalSpy saves(form->Asave, &QAction::triggered);
        const QString name = dir.filePath(QStringLiteral("typed-meanwhile.bmp"));
        bool typed = false, typedDuringTheCommand = false;
        // Once the dialog has closed and the window is active again, the turns of the event loop are the
        // command's own waits.
        QTimer typing;
        typing.setInterval(1);
        QObject::connect(&typing, &QTimer::timeout, [&] {
            // Holds back until the dialog is gone and the main window is active again, and lets
            // the typing happen once only.
            if (form->SavePictureDialog1->OpenDialog() || QApplication::activeWindow() != form.get() || typed)
                return;
            // Set before the keys are sent, so that a timer turn during the typing cannot send
            // them a second time.
            typed = true;
            for (Qt::Key key : {Qt::Key_F3, Qt::Key_F4})
                QTest::keyClick(form->Button3, key);
            // Its last step, the page file, is still to come.
            typedDuringTheCommand = !QFileInfo::exists(name);
        });
        const DialogWatch watch = WhenShown([this] { return form->SavePictureDialog1->OpenDialog(); },
                                            [&](QWidget *d) {
                                                // Started before the name is entered, so the timer
                                                // is already running when the dialog closes and the
                                                // command goes on working.
                                                typing.start();
                                                TypeNameAndPressEnter(d, name);
                                            });
        Press(Qt::Key_F6);
        // Without this the counts below would prove nothing: keys typed too late, or not at all,
        // would also leave them at zero.
        QVERIFY(typedDuringTheCommand);
        // Gives keys that were merely put off, instead of dropped, the chance to take effect
        // before the counts are read.
        QTest::qWait(50);
        QCOMPARE(flips.count(), 0);
        QCOMPARE(turns.count(), 0);
        QCOMPARE(saves.count(), 1);
        QCOMPARE(ReadAll(name), ExpectedPage(scan, dir.path()));
        // The view is as it was: a turn now is the first.
        Press(Qt::Key_F4);
        // The typing timer is still running here, but typed is already true, so it sends nothing
        // more.
        SaveAs(dir.filePath(QStringLiteral("turned.bmp")));
        QCOMPARE(ReadAll(dir.filePath(QStringLiteral("turned.bmp"))),
                 ExpectedPage(scan.transformed(QTransform().rotate(90)), dir.path()));
    }

    void missingFolderIsReportedAfterTheWorkingFileWasRewritten()
    {
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        Press(Qt::Key_F4);
        // Read after the turn and before F6, so a difference later on comes from the save command
        // and not from F4.
        const QByteArray scanned = ReadAll(workingFile);
        const QString name = dir.filePath(QStringLiteral("no such folder/page.bmp"));
        ModalWatcher boxes;
        SaveAs(name);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].caption, QStringLiteral("Parvela"));
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Cannot create file %1.").arg(name));
        // The view is written back and the page fitted before the page file is created, so both
        // have happened although the save failed.
        QVERIFY(ReadAll(workingFile) != scanned);
        QCOMPARE(form->Image1->Picture().Width(), 794);
        // The missing folder is reported, not created.
        QVERIFY(!QFileInfo::exists(QFileInfo(name).path()));
    }

    // A small file system that the page does not fit on: the file already there must survive whole.
    void fullMediumIsAStreamWriteErrorAndTheOldFileSurvives()
    {
        if (geteuid() != 0)
            QSKIP("mounting a small file system needs the superuser");
        const QString mountPoint = dir.filePath(QStringLiteral("small"));
        QVERIFY(QDir().mkpath(mountPoint));
        if (QProcess::execute(QStringLiteral("mount"),
                              {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                               QStringLiteral("size=512k"), QStringLiteral("tmpfs"), mountPoint}) != 0)
            QSKIP("this machine lets no tmpfs be mounted here");
        // Detaches the file system on every way out, failed checks included. With -l this works
        // even while something still uses it, so that the temporary folder can be removed
        // afterwards.
        const auto unmount = qScopeGuard([&] {
            QProcess::execute(QStringLiteral("umount"), {QStringLiteral("-l"), mountPoint});
        });
        const QString name = mountPoint + QStringLiteral("/page.bmp");
        // Small enough to fit on the medium, and of one repeated letter, so that any part
        // overwritten by the page would show.
        const QByteArray old(100000, 'o');
        {
            QFile f(name);
            QVERIFY(f.open(QIODevice::WriteOnly));
            QCOMPARE(f.write(old), qint64(old.size()));
        }
        Scanned(Pattern({40, 60}, QImage::Format_RGB888));
        ModalWatcher boxes;
        SaveAs(name);
        QCOMPARE(boxes.Seen().size(), 1);
        QCOMPARE(boxes.Seen()[0].text, QStringLiteral("Stream write error."));
        QCOMPARE(ReadAll(name), old);
        // Hidden files are listed too, so a partly written page left under another name would be
        // found.
        QCOMPARE(QDir(mountPoint).entryList(QDir::Files | QDir::Hidden),
                 QStringList{QStringLiteral("page.bmp")});
    }
};

QTEST_MAIN(SaveCommandTest)
#include "tst_save_command.moc"
