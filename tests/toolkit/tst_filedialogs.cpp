// The program's two file dialogs, the picture save dialog (F6) and the PDF printer's, as a user of
// the Traditional Chinese desktop this test runs in sees them and a screen reader reads them.

#include "Application.h"
#include "PdfFileDialog.h"
#include "SavePictureDialog.h"

#include "DialogDriver.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSplitter>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QVBoxLayout>

#include <functional>
#include <utility>

namespace
{

using Act = std::function<void(QFileDialog *)>;
using Opener = void (*)(QWidget *owner, const Act &act);

// Sets the dialog up, arms the watch, then runs it. The signature is that of Opener, so that a
// test row can hold either dialog.
void OpenSavePictureDialog(QWidget *owner, const Act &act)
{
    toolkit::SavePictureDialog dialog(QStringLiteral("SavePictureDialog1"), owner);
    dialog.SetTitle(QStringLiteral("另存已掃描檔為"));
    dialog.SetFilter(QStringLiteral("Bitmaps (*.bmp)|*.bmp"));
    dialog.SetFileName(QStringLiteral("*.bmp"));
    dialog.SetOptions(toolkit::SavePictureDialog::Option::HideReadOnly |
                      toolkit::SavePictureDialog::Option::EnableSizing);
    // Armed before Execute, which keeps control until the dialog is closed. The dialog is fetched
    // through a function because none is open yet at this point. The cast is unchecked and relies
    // on the open dialog being a QFileDialog.
    const DialogWatch watch = WhenShown([&dialog] { return dialog.OpenDialog(); },
                                        [&act](QWidget *shown) { act(static_cast<QFileDialog *>(shown)); });
    dialog.Execute();
    // Without this, a dialog that never came up would leave act uncalled and its checks silently
    // skipped.
    QVERIFY(watch.Acted());
}

// Takes an owner only to match Opener, as AskFileName is given none. With no access to the dialog
// from outside, the watch finds it by its class name among the modal windows.
void OpenPdfFileDialog(QWidget *, const Act &act)
{
    printing::PdfFileDialog dialog;
    const DialogWatch watch =
        WhenModalShown("QFileDialog", [&act](QWidget *shown) { act(static_cast<QFileDialog *>(shown)); });
    dialog.AskFileName();
    QVERIFY(watch.Acted());
}

// A letter of the Latin alphabet other than those of a format's name.
bool HasLatinWordBesides(const QString &text, const QString &formatName)
{
    // With the format "PDF", the text "PDF 檔案" leaves " 檔案" and gives false, while "PDF File"
    // leaves " File" and gives true. The limit of 0x80 is needed because isLetter also holds for
    // Chinese characters. The removal minds letter case, so a "pdf" would count as a Latin word.
    QString rest = text;
    rest.remove(formatName);
    return std::any_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetter() && c.unicode() < 0x80; });
}

// The name is the one Qt's own widget dialog gives its detailed view. A dialog drawn by the
// platform has no such child, and the result is then null, which callers check.
QTreeView *DetailedList(QFileDialog *dialog)
{
    return dialog->findChild<QTreeView *>(QStringLiteral("treeView"));
}

// The accessible names of the dialog's buttons and panes, by the part's object name.
QMap<QString, QString> PartNames(QFileDialog *dialog)
{
    QMap<QString, QString> names;
    for (QWidget *part : dialog->findChildren<QWidget *>()) {
        // A part without an object name has no key to be compared by in the other dialog, so it is
        // left out.
        if (part->objectName().isEmpty() ||
            (!qobject_cast<QAbstractButton *>(part) && !qobject_cast<QSplitter *>(part)))
            continue;
        names.insert(part->objectName(),
                     QAccessible::queryAccessibleInterface(part)->text(QAccessible::Name));
    }
    return names;
}

} // namespace

// Lets a test row hold the function pointer.
Q_DECLARE_METATYPE(Opener)

class FileDialogsTest : public QObject
{
    Q_OBJECT
    QTemporaryDir dir;
    // A member, so that it outlives Open and cleanup can destroy it even when a check has ended
    // the test early.
    std::unique_ptr<QWidget> window;

    // Shows an owner window and opens the dialog over it, returning once the dialog has closed. A
    // failed check in here marks the test as failed but returns only to the caller, which carries
    // on. A second call within one test replaces the first window.
    void Open(Opener open, const Act &act)
    {
        window = std::make_unique<QWidget>();
        auto *layout = new QVBoxLayout(window.get());
        layout->addWidget(new QPushButton(QStringLiteral("(F6)存檔")));
        window->show();
        // The dialog is opened only once its owner is the active window, as it is when a user
        // presses the key.
        QVERIFY(QTest::qWaitForWindowActive(window.get()));
        open(window.get(), act);
    }

  private slots:
    void initTestCase()
    {
        // One folder and one file for each dialog's filter. The column test counts on this, so a
        // further file of either kind would change its row count.
        QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("掃描")));
        for (const QString &name : {QStringLiteral("page.bmp"), QStringLiteral("page.pdf")}) {
            QFile page(dir.filePath(name));
            QVERIFY(page.open(QIODevice::WriteOnly));
            page.write(QByteArray(2'170'000, 'x'));
            // Set after the writing, which would stamp the file with the present time, and before
            // the file closes, as Qt sets times only on an open one. The fixed date has a
            // one-digit month, day and hour, which shows whether they are padded.
            QVERIFY(page.setFileTime(QDateTime(QDate(2027, 1, 2), QTime(8, 39)),
                                     QFileDevice::FileModificationTime));
        }
    }
    // Runs after each row, so no window is carried over into the next.
    void cleanup() { window.reset(); }

    // The rows shared by the tests that run on both dialogs. Each has a data function that calls
    // this one. QtTest does not run a slot as a test when its name ends in _data, so this one
    // needs no test of its own.
    void dialogs_data()
    {
        QTest::addColumn<Opener>("open");
        QTest::addColumn<QString>("file"); // one the dialog's filter shows
        QTest::addColumn<QString>("format");
        QTest::newRow("picture save dialog") << Opener(OpenSavePictureDialog) << "page.bmp"
                                             << "BMP";
        QTest::newRow("PDF printer's dialog") << Opener(OpenPdfFileDialog) << "page.pdf"
                                              << "PDF";
    }

    void typesAndDatesReadInChinese_data() { dialogs_data(); }
    void typesAndDatesReadInChinese()
    {
        QFETCH(Opener, open);
        QFETCH(QString, file);
        QFETCH(QString, format);
        // Filled while the dialog is open and compared after it has closed, so that a wrong text
        // cannot leave the function before Escape is pressed.
        QString folderType, fileType, fileDate;
        Open(open, [&](QFileDialog *d) {
            d->setDirectory(dir.path());
            QTreeView *list = DetailedList(d);
            QVERIFY(list && list->isVisible());
            // Finds a row by the name shown, or gives -1 while the list does not have it yet.
            const auto row = [&](const QString &name) {
                const QModelIndex parent = list->rootIndex();
                for (int r = 0; r < list->model()->rowCount(parent); ++r) {
                    if (list->model()->index(r, 0, parent).data().toString() == name)
                        return r;
                }
                return -1;
            };
            // Qt reads the folder in the background, so the rows turn up some time after
            // setDirectory.
            QTRY_VERIFY(row(file) >= 0 && row(QStringLiteral("掃描")) >= 0);
            // Looks the row up afresh each time, since rows can move while the list is still
            // filling and sorting.
            const auto cell = [&](const QString &name, int column) {
                return list->model()->index(row(name), column, list->rootIndex()).data().toString();
            };
            // Columns count from 0: name, size, type, date.
            folderType = cell(QStringLiteral("掃描"), 2);
            fileType = cell(file, 2);
            fileDate = cell(file, 3);
            PressEscape(d);
        });
        QCOMPARE(folderType, QStringLiteral("資料夾"));
        // The type must name the format and otherwise be free of Latin letters, so an untranslated
        // "BMP File" fails.
        QVERIFY2(fileType.contains(format) && !HasLatinWordBesides(fileType, format), qPrintable(fileType));
        QCOMPARE(fileDate, QStringLiteral("2027/01/02 08:39"));
    }

    // Name, size, type and date, each with its heading and its widest text whole, without widening
    // the dialog or scrolling.
    void everyColumnIsShownWholeWhenTheDialogOpens_data() { dialogs_data(); }
    void everyColumnIsShownWholeWhenTheDialogOpens()
    {
        QFETCH(Opener, open);
        // Collects every column that is cut, so that one run reports them all with their
        // measurements.
        QStringList cut;
        Open(open, [&](QFileDialog *d) {
            d->setDirectory(dir.path());
            QTreeView *list = DetailedList(d);
            QVERIFY(list && list->isVisible());
            QHeaderView *header = list->header();
            QCOMPARE(header->count(), 4);
            // The filter hides the other page, which is why two rows are expected and not three.
            QTRY_VERIFY(list->model()->rowCount(list->rootIndex()) == 2); // the folder and one page
            const QFontMetrics font = list->fontMetrics();
            for (int column = 0; column < header->count(); ++column) {
                const int left = header->sectionViewportPosition(column);
                const int width = header->sectionSize(column);
                // Starts from what the heading needs and grows to the widest cell text. The cells'
                // margins are not counted, so this is the least width that can do.
                int widest = header->sectionSizeHint(column);
                for (int r = 0; r < list->model()->rowCount(list->rootIndex()); ++r) {
                    const QString text = list->model()->index(r, column, list->rootIndex()).data().toString();
                    widest = std::max(widest, font.horizontalAdvance(text));
                }
                // A negative left edge means the list has been scrolled sideways. On the right, a
                // column at 300 that is 120 wide ends at 420 and is cut in a view of 400.
                if (header->isSectionHidden(column) || left < 0 || left + width > list->viewport()->width() ||
                    width < widest)
                    cut << QStringLiteral("%1: %2 px from %3, needs %4 of %5 shown")
                               .arg(list->model()->headerData(column, Qt::Horizontal).toString())
                               .arg(width)
                               .arg(left)
                               .arg(widest)
                               .arg(list->viewport()->width());
            }
            PressEscape(d);
        });
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u'\n')));
    }

    // One set of names: a screen reader says the same for the same button in either dialog, and names
    // every pane and the handles between them.
    void theSamePartsCarryTheSameNamesInBothDialogs()
    {
        // The dialogs are opened one after the other and only their names are kept, so nothing
        // here refers to a closed dialog.
        QMap<QString, QString> pictureDialog, pdfDialog;
        Open(OpenSavePictureDialog, [&](QFileDialog *d) {
            pictureDialog = PartNames(d);
            PressEscape(d);
        });
        Open(OpenPdfFileDialog, [&](QFileDialog *d) {
            pdfDialog = PartNames(d);
            PressEscape(d);
        });
        for (const QString &part : {QStringLiteral("backButton"), QStringLiteral("toParentButton"),
                                    QStringLiteral("listModeButton"), QStringLiteral("splitter")}) {
            // The names must not be empty, or two dialogs that both lack a name would agree. A
            // part missing from the PDF dialog gives an empty name and fails the comparison.
            QVERIFY2(!pictureDialog.value(part).isEmpty(), qPrintable(part));
            QCOMPARE(pdfDialog.value(part), pictureDialog.value(part));
        }
        for (auto part = pdfDialog.cbegin(); part != pdfDialog.cend(); ++part) {
            // A part that only one dialog has is no fault. Only parts found in both must agree.
            if (pictureDialog.contains(part.key()))
                QCOMPARE(part.value(), pictureDialog.value(part.key()));
        }
    }

    void everySplitterHandleIsNamed_data() { dialogs_data(); }
    void everySplitterHandleIsNamed()
    {
        QFETCH(Opener, open);
        QStringList unnamed;
        int handles = 0;
        Open(open, [&](QFileDialog *d) {
            for (QSplitter *splitter : d->findChildren<QSplitter *>()) {
                // Handle 0 lies before the first pane and Qt keeps it hidden, so a splitter of two
                // panes has one handle to name, number 1.
                for (int i = 1; i < splitter->count(); ++i) {
                    ++handles;
                    if (QAccessible::queryAccessibleInterface(splitter->handle(i))
                            ->text(QAccessible::Name)
                            .isEmpty())
                        unnamed << QStringLiteral("%1 handle %2").arg(splitter->objectName()).arg(i);
                }
            }
            PressEscape(d);
        });
        // Guards against passing because no splitter was found at all.
        QVERIFY(handles > 0);
        QVERIFY2(unnamed.isEmpty(), qPrintable(unnamed.join(u", ")));
    }

    // The folder box and the type box are read with the label beside them (on Linux Qt reads a box's
    // text as its name), and nothing inside the dialog is read as a window of its own.
    void boxesAreReadWithTheirLabelsAndNoPartAsAWindow_data() { dialogs_data(); }
    void boxesAreReadWithTheirLabelsAndNoPartAsAWindow()
    {
        QFETCH(Opener, open);
        QStringList unlabelled, windows;
        Open(open, [&](QFileDialog *d) {
            for (const auto &[labelName, boxName] :
                 {std::pair{"lookInLabel", "lookInCombo"}, std::pair{"fileTypeLabel", "fileTypeCombo"}}) {
                auto *label = d->findChild<QLabel *>(QString::fromLatin1(labelName));
                auto *box = d->findChild<QComboBox *>(QString::fromLatin1(boxName));
                QStringList labels;
                if (label && box) {
                    // Asks which objects are tied to the box as its label. Standing beside it on
                    // the screen is not enough.
                    for (const auto &[other, relation] :
                         QAccessible::queryAccessibleInterface(box)->relations(QAccessible::Label))
                        labels << other->text(QAccessible::Name);
                }
                // A missing box leaves the list empty, so it is reported just like one without its
                // label.
                if (!label || !labels.contains(label->text()))
                    unlabelled << QString::fromLatin1(boxName);
            }
            for (QWidget *part : d->findChildren<QWidget *>()) {
                // The role tells a screen reader what a part is. A part inside the dialog with
                // either of these two roles is reported with its class and object name.
                const QAccessible::Role role = QAccessible::queryAccessibleInterface(part)->role();
                if (role == QAccessible::Window || role == QAccessible::Border)
                    windows << QStringLiteral("%1 %2").arg(part->metaObject()->className(),
                                                           part->objectName());
            }
            PressEscape(d);
        });
        QVERIFY2(unlabelled.isEmpty(), qPrintable(unlabelled.join(u", ")));
        QVERIFY2(windows.isEmpty(), qPrintable(windows.join(u", ")));
    }
};

// The program's application object: Qt's own texts of the dialogs come in Traditional Chinese too.
int main(int argc, char **argv)
{
    // Made before the test object, whose window needs it, and so destroyed after it. QTEST_MAIN
    // would make a plain QApplication instead of the program's own.
    toolkit::Application application(argc, argv);
    FileDialogsTest test;
    return QTest::qExec(&test, argc, argv);
}
#include "tst_filedialogs.moc"
