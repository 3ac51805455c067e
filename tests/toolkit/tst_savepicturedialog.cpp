// The picture save dialog, driven with keys as a person drives it, and its preview pane.

#include "PicturePreview.h"
#include "SavePictureDialog.h"

#include "DialogDriver.h"
#include "ModalWatcher.h"

#include <QAccessible>
#include <QApplication>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

using toolkit::SavePictureDialog;

namespace
{

// Saved in the format named here, whatever the path ends in. A failing QVERIFY returns from this
// helper alone: the test is marked failed, but the caller runs on.
void WriteBmp(const QString &path, QSize size)
{
    QImage image(size, QImage::Format_RGB888);
    image.fill(Qt::red);
    QVERIFY(image.save(path, "BMP"));
}

} // namespace

// Each test gets its own window and dialog from init(), while the temporary folder is shared by
// the whole run, so a picture written by one test is still there for the next. A test that needs a
// file in a known state writes it itself.
class SavePictureDialogTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    std::unique_ptr<QWidget> window;
    // Owned by the window through its layout, so the pointer is good only between init() and
    // cleanup().
    QPushButton *button = nullptr;
    SavePictureDialog *dialog = nullptr;

    // Opens the dialog and has the user act on it once it shows; returns what Execute() returned.
    bool Open(std::function<void(QFileDialog *)> act)
    {
        // The watch has to be set up before Execute(), which returns only once the dialog has
        // closed. So act runs inside that call and must end the dialog itself, with Escape or an
        // accepted name; what it learns comes out through captured variables. The dialog window is
        // asked for through a function because OpenDialog() gives none while nothing is open.
        const DialogWatch watch =
            WhenShown([this] { return dialog->OpenDialog(); },
                      [act](QWidget *shown) { act(static_cast<QFileDialog *>(shown)); });
        return dialog->Execute();
    }

  private slots:
    // Runs before every test and every data row. If a check in here fails, that test is not run.
    void init()
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        // Comes before the button that gets the focus, so focus merely falling to the first
        // control in the window would not pass for focus restored.
        layout->addWidget(new QPushButton(QStringLiteral("a")));
        button = new QPushButton(QStringLiteral("b"));
        layout->addWidget(button);
        window->show();
        // A widget gets the keyboard focus only in an active window, so setFocus() has to wait for
        // this.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        button->setFocus();
        dialog = new SavePictureDialog(QStringLiteral("SavePictureDialog1"), window.get());
        dialog->SetTitle(QStringLiteral("另存已掃描檔為"));
        // Description and pattern parted by a bar; the file dialog is expected to show them as
        // "Bitmaps (*.bmp)".
        dialog->SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
        dialog->SetFilterIndex(1);
        dialog->SetFileName(QStringLiteral("*.bmp"));
        // Given as a pattern, yet it must arrive in the file dialog as the bare suffix "bmp".
        dialog->SetDefaultExt(QStringLiteral("*.bmp"));
        dialog->SetOptions(SavePictureDialog::Option::HideReadOnly | SavePictureDialog::Option::EnableSizing);
    }
    void cleanup() { window.reset(); }

    void settingsReachTheDialogAndEscapeCancels()
    {
        // The callback only copies values out. They are compared after Execute() has returned, so
        // a failed comparison cannot leave the modal dialog open.
        QFileDialog *seen = nullptr;
        QString title, nameField, filter, suffix;
        QStringList filters;
        bool modal = false, noOverwriteQuestion = false, saving = false;
        const bool accepted = Open([&](QFileDialog *d) {
            seen = d;
            title = d->windowTitle();
            filters = d->nameFilters();
            filter = d->selectedNameFilter();
            suffix = d->defaultSuffix();
            nameField = NameFieldText(d);
            modal = d->isModal();
            noOverwriteQuestion = d->testOption(QFileDialog::DontConfirmOverwrite);
            saving = d->acceptMode() == QFileDialog::AcceptSave && d->fileMode() == QFileDialog::AnyFile;
            PressEscape(d);
        });
        QVERIFY(!accepted);
        // Still null if the callback never ran, in which case the values below would mean nothing.
        QVERIFY(seen);
        QCOMPARE(title, QStringLiteral("另存已掃描檔為"));
        QCOMPARE(filters, QStringList{QStringLiteral("Bitmaps (*.bmp)")});
        QCOMPARE(filter, QStringLiteral("Bitmaps (*.bmp)"));
        QCOMPARE(suffix, QStringLiteral("bmp"));
        QCOMPARE(nameField, QStringLiteral("*.bmp"));
        QVERIFY(modal);
        QVERIFY(noOverwriteQuestion);
        QVERIFY(saving);
        QCOMPARE(dialog->FileName(), QStringLiteral("*.bmp"));
        QCOMPARE(dialog->FilterIndex(), 1);
        // Once Execute() is over no dialog counts as open, even though the window itself is kept
        // for the next opening.
        QVERIFY(!dialog->OpenDialog());
    }

    void typedNameIsAcceptedAsTheDialogGivesIt_data()
    {
        // Both columns are relative to the temporary folder. "page" becomes "page.bmp" through the
        // default suffix, while "page.jpg" already has one and stays as typed, although the filter
        // lists only bmp.
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("a bmp name") << "page.bmp"
                                    << "page.bmp";
        QTest::newRow("a jpg name keeps its extension") << "page.jpg"
                                                        << "page.jpg";
        QTest::newRow("a name without extension gets the default one") << "page"
                                                                       << "page.bmp";
        QTest::newRow("an existing file is taken without a question") << "old.bmp"
                                                                      << "old.bmp";
        QTest::newRow("a folder that does not exist is the command's concern") << "missing/page.bmp"
                                                                               << "missing/page.bmp";
    }
    void typedNameIsAcceptedAsTheDialogGivesIt()
    {
        QFETCH(QString, typed);
        QFETCH(QString, chosen);
        // Written for every row, though only the row that types "old.bmp" meets it.
        WriteBmp(dir.filePath("old.bmp"), {4, 4});
        // Created before the dialog opens, so that it is already watching when Enter is pressed.
        ModalWatcher questions;
        QVERIFY(Open([&](QFileDialog *d) { TypeNameAndPressEnter(d, dir.filePath(typed)); }));
        QCOMPARE(dialog->FileName(), dir.filePath(chosen));
        QVERIFY(questions.Seen().isEmpty());
    }

    void nextOpeningStartsWithTheAcceptedNameAndCancelKeepsIt()
    {
        const QString first = dir.filePath("first.bmp");
        QVERIFY(Open([&](QFileDialog *d) { TypeNameAndPressEnter(d, first); }));
        QString shownName;
        QString shownFolder;
        QVERIFY(!Open([&](QFileDialog *d) {
            shownName = NameFieldText(d);
            shownFolder = d->directory().absolutePath();
            PressEscape(d);
        }));
        // The remembered full path is split again: the name field shows the last part only, and
        // the folder is the dialog's current directory.
        QCOMPARE(shownName, QStringLiteral("first.bmp"));
        QCOMPARE(shownFolder, QDir(dir.path()).absolutePath());
        QCOMPARE(dialog->FileName(), first);
    }

    // One dialog window for every opening, so that Qt's caches do not grow with each one; what a
    // cancelled opening left in it is gone at the next.
    void everyOpeningIsTheSameDialogStartingFromTheRememberedName()
    {
        const QString first = dir.filePath("first.bmp");
        // Addresses are kept as plain numbers, for comparison only.
        QList<quintptr> seen;
        QVERIFY(Open([&](QFileDialog *d) {
            seen.append(quintptr(d));
            TypeNameAndPressEnter(d, first);
        }));
        QVERIFY(!Open([&](QFileDialog *d) {
            seen.append(quintptr(d));
            TypeName(d, dir.filePath("typed then cancelled.bmp"));
            d->selectNameFilter(QString());
            PressEscape(d);
        }));
        QString shownName;
        QString shownFilter;
        QVERIFY(!Open([&](QFileDialog *d) {
            seen.append(quintptr(d));
            shownName = NameFieldText(d);
            shownFilter = d->selectedNameFilter();
            PressEscape(d);
        }));
        QCOMPARE(seen.size(), 3);
        QCOMPARE(seen[1], seen[0]);
        QCOMPARE(seen[2], seen[0]);
        QCOMPARE(shownName, QStringLiteral("first.bmp"));
        QCOMPARE(shownFilter, QStringLiteral("Bitmaps (*.bmp)"));
        QCOMPARE(dialog->FileName(), first);
        // Equal addresses alone could come from a dialog deleted and another made in its place.
        // One child still there after the last closing shows that the window was kept and none
        // were left over.
        QCOMPARE(window->findChildren<QFileDialog *>().size(), 1);
    }

    // Every paint of the file list asks its header for a picture; a new picture each time would take a
    // new entry in Qt's pixmap cache each time, for as long as the program runs.
    void theFileListsHeaderPictureIsMadeOnce()
    {
        // Taken as the header takes it: an icon, or else a pixmap.
        const auto headerPicture = [](QFileDialog *d) -> qint64 {
            const auto *list = d->findChild<QTreeView *>(QStringLiteral("treeView"));
            // Zero stands for no list found, and a null pixmap has the key zero too.
            if (!list)
                return 0;
            const QVariant picture = list->model()->headerData(0, Qt::Horizontal, Qt::DecorationRole);
            // Copies of one icon or pixmap share a cache key, while a newly made one gets a key of
            // its own, so equal keys mean the same picture.
            const QIcon icon = qvariant_cast<QIcon>(picture);
            return icon.isNull() ? qvariant_cast<QPixmap>(picture).cacheKey() : icon.cacheKey();
        };
        QList<qint64> pictures;
        // Two readings in each of two openings give four keys, which covers repeated paints as
        // well as reopening.
        for (int opening = 0; opening < 2; ++opening) {
            QVERIFY(!Open([&](QFileDialog *d) {
                pictures << headerPicture(d) << headerPicture(d);
                PressEscape(d);
            }));
        }
        QCOMPARE(pictures.size(), 4);
        // Four zeros would also be equal, so a missing picture has to be ruled out first.
        QVERIFY(pictures[0] != 0);
        QCOMPARE(pictures.count(pictures[0]), 4);
    }

    void focusGoesBackToTheControlThatHadIt()
    {
        QVERIFY(!Open([](QFileDialog *d) { PressEscape(d); }));
        // The window system activates the window some time after the dialog closes, hence the
        // retries here and below.
        QTRY_COMPARE(QApplication::activeWindow(), window.get());
        QTRY_COMPARE(QApplication::focusWidget(), button);
    }

    void enterOnThePatternSavesNothingAndKeepsTheDialogOpen()
    {
        bool stillOpen = false;
        QVERIFY(!Open([&](QFileDialog *d) {
            QTest::keyClick(d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")), Qt::Key_Return);
            // Gives the event loop time to carry out a closing that Enter might have set off,
            // before visibility is read.
            QTest::qWait(50);
            stillOpen = d->isVisible();
            PressEscape(d);
        }));
        QVERIFY(stillOpen);
        QCOMPARE(dialog->FileName(), QStringLiteral("*.bmp"));
    }

    void everyControlHasAnAccessibleName()
    {
        QStringList unnamed;
        Open([&](QFileDialog *d) {
            for (QWidget *w : d->findChildren<QWidget *>()) {
                // Only controls the user can reach now matter: hidden ones and those that never
                // take the focus are passed over.
                if (!w->isVisible() || w->focusPolicy() == Qt::NoFocus)
                    continue;
                QAccessibleInterface *a = QAccessible::queryAccessibleInterface(w);
                // A control without an accessible interface, or with a name of blanks only, counts
                // as unnamed.
                if (!a || a->text(QAccessible::Name).trimmed().isEmpty())
                    unnamed << QStringLiteral("%1 (%2)").arg(w->objectName(), w->metaObject()->className());
            }
            QVERIFY(d->findChild<toolkit::PicturePreview *>());
            PressEscape(d);
        });
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    }

    void previewShowsTheSelectedPictureAndItsSize()
    {
        const QString existing = dir.filePath("old.bmp");
        WriteBmp(existing, {30, 20});
        // A full path to an existing file makes the dialog open with that picture chosen, so no
        // key is needed to fill the preview.
        dialog->SetFileName(existing);
        QString size;
        bool shown = false;
        Open([&](QFileDialog *d) {
            auto *preview = d->findChild<toolkit::PicturePreview *>();
            // The picture is decoded in the background, so the size text is empty at first and has
            // to be waited for while the dialog is open.
            QTRY_VERIFY(!preview->SizeText().isEmpty());
            size = preview->SizeText();
            shown = !preview->Shown().isNull();
            PressEscape(d);
        });
        QCOMPARE(size, QStringLiteral("30 × 20 像素"));
        QVERIFY(shown);
    }

    void fileThatIsNoPictureShowsNoPreview()
    {
        toolkit::PicturePreview preview;
        const QString text = dir.filePath("notes.bmp");
        QFile f(text);
        QVERIFY(f.open(QIODevice::WriteOnly));
        // Starts with the two letters that open every Windows bitmap and has the matching
        // extension, so only decoding it can show that it is no picture.
        f.write("BM but not a bitmap at all");
        f.close();
        preview.ShowFile(text);
        // The size text is also empty while decoding goes on, so the checks below prove something
        // only after the work has ended.
        QTRY_VERIFY(!preview.Busy());
        QCOMPARE(preview.SizeText(), QString());
        QVERIFY(preview.Shown().isNull());
        QVERIFY(!preview.findChild<QPushButton *>()->isEnabled());
    }

    // The dialog stays responsive: the decoding of a large scan is still going on when the pane
    // has already returned to the event loop.
    void largeScanIsDecodedOffTheUserInterfaceThread()
    {
        const QString large = dir.filePath("large.bmp");
        // About 34.8 million pixels, some 104 MB at three bytes each, so that decoding takes long
        // enough to be caught in progress.
        WriteBmp(large, {4960, 7016});
        toolkit::PicturePreview preview;
        preview.ShowFile(large);
        // Asked straight after ShowFile(), before the event loop has run again.
        QVERIFY(preview.Busy());
        // Allows 20 seconds instead of the usual five, for slow machines.
        QTRY_COMPARE_WITH_TIMEOUT(preview.SizeText(), QStringLiteral("4960 × 7016 像素"), 20000);
        // The pane keeps a reduced picture that fits in 200 × 200, while the text gives the size
        // of the file's own picture.
        QVERIFY(preview.Shown().width() <= 200 && preview.Shown().height() <= 200);
    }
};

// Widgets need the QApplication that this macro creates.
QTEST_MAIN(SavePictureDialogTest)
#include "tst_savepicturedialog.moc"
