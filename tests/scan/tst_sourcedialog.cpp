// The scan control's "choose the source" window against the test backend's two virtual scanners.

#include "DialogDriver.h"
#include "ScanProgressDialog.h"
#include "ScanSettings.h"
#include "ScanTestSupport.h"
#include "SourceDialog.h"

#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

// Test rows carry a way to make the window under test.
Q_DECLARE_METATYPE(std::function<std::unique_ptr<QWidget>()>)

using scan::ColorMode;
using scan::ScanSettings;
using scan::SourceDialog;

// Drives the source window as a user would and checks what it shows, what it returns and what it
// writes to the settings file. Tests of the window alone show it and then wait for IsBusy() to
// turn false. Tests of SourceDialog::Choose(), which blocks until the window closes, must set up a
// DialogWatch beforehand, because its action presses the keys from inside that call. Tests that
// pass a settings path use a fresh temporary folder, so no stored choice leaks from one to the
// next.
class TestSourceDialog : public QObject
{
    Q_OBJECT

  private slots:
    void showsItIsBusyWhileListing();
    void listsDevicesAndTheChosenDevicesSettings();
    void startsFromTheCurrentChoice();
    void okStoresAChoiceMadeWithTheKeyboard();
    void choiceThatCannotBeStoredIsStillUsed();
    void cancelChangesNothing_data();
    void cancelChangesNothing();
    void everyControlHasAnAccessibleName_data();
    void everyControlHasAnAccessibleName();
};

namespace
{

// For a choice that is stored: any warning fails the test.
void NoWarning(const QString &warning)
{
    // QFAIL records the failure and returns from this function only, so Choose() still carries on
    // after it.
    QFAIL(qPrintable(QStringLiteral("unexpected warning: ") + warning));
}

QStringList itemTexts(const QComboBox *box)
{
    QStringList texts;
    for (int i = 0; i < box->count(); ++i)
        texts.append(box->itemText(i));
    return texts;
}

} // namespace

void TestSourceDialog::showsItIsBusyWhileListing()
{
    SourceDialog dialog({});
    dialog.show();
    // The list is read on a worker thread, whose answer arrives through the event loop.
    QVERIFY(dialog.IsBusy());
    QVERIFY(dialog.findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible());
    QVERIFY(!dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());

    // QTRY_VERIFY runs the event loop while it polls, which lets the worker's answer arrive; a
    // plain QVERIFY would not.
    QTRY_VERIFY(!dialog.IsBusy());
    QVERIFY(!dialog.findChild<QProgressBar *>(QStringLiteral("busy"))->isVisible());
    QVERIFY(dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
}

void TestSourceDialog::listsDevicesAndTheChosenDevicesSettings()
{
    SourceDialog dialog({});
    dialog.show();
    QTRY_VERIFY(!dialog.IsBusy());

    const auto *devices = dialog.findChild<QTreeWidget *>(QStringLiteral("devices"));
    QCOMPARE(devices->topLevelItemCount(), 2);
    const QTreeWidgetItem *second = devices->topLevelItem(1);
    QCOMPARE(second->text(0), QStringLiteral("Noname"));
    QCOMPARE(second->text(1), QStringLiteral("frontend-tester"));
    QCOMPARE(second->text(2), QStringLiteral("test:1"));
    QCOMPARE(devices->currentItem()->text(2), QStringLiteral("test:0"));

    QCOMPARE(itemTexts(dialog.findChild<QComboBox *>(QStringLiteral("source"))),
             QStringList({"平台", "自動進紙器"}));
    QCOMPARE(itemTexts(dialog.findChild<QComboBox *>(QStringLiteral("mode"))),
             QStringList({"彩色", "灰階", "黑白（線條）"}));
    const auto *resolution = dialog.findChild<QComboBox *>(QStringLiteral("resolution"));
    QCOMPARE(resolution->currentText(), QStringLiteral("150 dpi"));
    // The sizes are compared with a bed of 300 × 300 mm. Legal is 215.9 × 355.6 mm, so its width
    // fits but its length is cut to 300, and the entry has to say so.
    QCOMPARE(itemTexts(dialog.findChild<QComboBox *>(QStringLiteral("area"))),
             QStringList({"A4（210 × 297 公釐）", "Letter（215.9 × 279.4 公釐）",
                          "Legal（掃描平台放不下整張，只掃描 215.9 × 300 公釐）",
                          "整個掃描平台（300 × 300 公釐）"}));
    // Empty settings went in, so these are the window's own starting values. They hold the
    // backend's names, not the labels: the list shows 平台 where the settings say Flatbed.
    QCOMPARE(dialog.SelectedSettings(), (ScanSettings{"test:0", "Flatbed", ColorMode::Color, 150}));
}

void TestSourceDialog::startsFromTheCurrentChoice()
{
    // Each value differs from what the window picks for empty settings, so falling back to those
    // would fail the test.
    const ScanSettings current{"test:1", "Automatic Document Feeder", ColorMode::Lineart, 300};
    SourceDialog dialog(current);
    dialog.show();
    QTRY_VERIFY(!dialog.IsBusy());
    QCOMPARE(dialog.SelectedSettings(), current);
}

void TestSourceDialog::okStoresAChoiceMadeWithTheKeyboard()
{
    QTemporaryDir dir;
    // The parvela folder does not exist yet, so storing the choice has to create it.
    const QString path = dir.filePath(QStringLiteral("parvela/scanner.ini"));
    const DialogWatch watch = WhenModalShown("scan::SourceDialog", [](QWidget *window) {
        auto *dialog = static_cast<SourceDialog *>(window);
        QTRY_VERIFY(!dialog->IsBusy());
        QCOMPARE(QApplication::focusWidget(), dialog->findChild<QTreeWidget *>(QStringLiteral("devices")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down); // the second scanner
        // Waiting again after the move keeps the next keys from reaching a window that is still
        // busy with the new scanner.
        QTRY_VERIFY(!dialog->IsBusy());
        // Each Alt+letter goes to the dialog and moves the focus to another list, so focusWidget()
        // is asked afresh for the key that follows.
        QTest::keyClick(dialog, Qt::Key_M, Qt::AltModifier);          // mode
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);   // colour -> grey
        QTest::keyClick(dialog, Qt::Key_E, Qt::AltModifier);          // resolution
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);    // the highest one
        QTest::keyClick(dialog, Qt::Key_A, Qt::AltModifier);          // scan area
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_End);    // the whole bed
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return); // OK is the default button
    });
    const std::optional<ScanSettings> chosen = SourceDialog::Choose(nullptr, ScanSettings{}, NoWarning, path);

    // The source was not touched and stays Flatbed. One Down from the first mode gives Gray, End
    // gives the last resolution, 1200, and End in the area list gives its fourth entry, the whole
    // bed.
    const ScanSettings expected{"test:1", "Flatbed", ColorMode::Gray, 1200, scan::ScanArea::WholeBed};
    QVERIFY(chosen);
    QCOMPARE(*chosen, expected);
    QCOMPARE(ScanSettings::Load(path), expected);
}

void TestSourceDialog::choiceThatCannotBeStoredIsStillUsed()
{
    QTemporaryDir dir;
    // A plain file in the folder's place makes storing fail whatever rights the test runs with,
    // root's included.
    QVERIFY(WriteAll(dir.filePath(QStringLiteral("parvela")), "a file where the folder should be"));
    QStringList warnings;
    const DialogWatch watch = WhenModalShown("scan::SourceDialog", [](QWidget *window) {
        auto *dialog = static_cast<SourceDialog *>(window);
        QTRY_VERIFY(!dialog->IsBusy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    });
    const auto chosen = SourceDialog::Choose(
        nullptr, ScanSettings{}, [&warnings](const QString &warning) { warnings << warning; },
        dir.filePath(QStringLiteral("parvela/scanner.ini")));

    QCOMPARE(chosen, std::optional(ScanSettings{"test:0", "Flatbed", ColorMode::Color, 150}));
    // This check returns on failure, so warnings[0] below is read only when there is an entry.
    QCOMPARE(warnings.size(), 1);
    QVERIFY2(warnings[0].contains(QStringLiteral("無法儲存掃描器設定")), qPrintable(warnings[0]));
}

void TestSourceDialog::cancelChangesNothing_data()
{
    QTest::addColumn<bool>("escape");
    QTest::addColumn<bool>("fileBefore");
    QTest::newRow("Cancel button, a stored choice stays") << false << true;
    QTest::newRow("Escape key, a stored choice stays") << true << true;
    QTest::newRow("Escape key, nothing stored before") << true << false;
}

void TestSourceDialog::cancelChangesNothing()
{
    QFETCH(bool, escape);
    QFETCH(bool, fileBefore);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scanner.ini"));
    // test:1 is the second row of the list, so Key_Up in the action really changes the choice to
    // test:0 before it is cancelled.
    const ScanSettings stored{"test:1", "Flatbed", ColorMode::Lineart, 75};
    if (fileBefore)
        stored.Save(path);
    const QByteArray before = ReadAll(path);

    const DialogWatch watch = WhenModalShown("scan::SourceDialog", [escape](QWidget *window) {
        auto *dialog = static_cast<SourceDialog *>(window);
        QTRY_VERIFY(!dialog->IsBusy());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Up); // another scanner
        if (escape)
            QTest::keyClick(dialog, Qt::Key_Escape);
        else
            QTest::mouseClick(dialog->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Cancel),
                              Qt::LeftButton);
    });
    QCOMPARE(SourceDialog::Choose(nullptr, fileBefore ? stored : ScanSettings{}, NoWarning, path),
             std::nullopt);
    QCOMPARE(ReadAll(path), before);
    // Comparing contents alone could miss a file that cancelling created; the folder listing shows
    // it.
    QCOMPARE(Entries(dir.path()), fileBefore ? QStringList{"scanner.ini"} : QStringList{});
}

void TestSourceDialog::everyControlHasAnAccessibleName_data()
{
    using Factory = std::function<std::unique_ptr<QWidget>()>;
    QTest::addColumn<Factory>("make");
    // The row holds a factory so that the window is made inside the test function. The explicit
    // Factory() is needed because a bare lambda has a type of its own, not the column's.
    QTest::newRow("source window") << Factory([] { return std::make_unique<SourceDialog>(ScanSettings{}); });
    QTest::newRow("progress window") << Factory([] { return std::make_unique<scan::ScanProgressDialog>(); });
}

void TestSourceDialog::everyControlHasAnAccessibleName()
{
    using Factory = std::function<std::unique_ptr<QWidget>()>;
    QFETCH(Factory, make);

    const std::unique_ptr<QWidget> window = make();
    window->show();
    if (auto *dialog = qobject_cast<SourceDialog *>(window.get()))
        QTRY_VERIFY(!dialog->IsBusy());

    int controls = 0;
    for (QWidget *widget : window->findChildren<QWidget *>()) {
        if (widget->focusPolicy() == Qt::NoFocus || !widget->isVisibleTo(window.get()))
            continue;
        // Such a widget takes the focus on its parent's behalf, so it is not counted as a control
        // of its own. The parent goes through this loop separately, unless it is the window
        // itself.
        if (widget->parentWidget() && widget->parentWidget()->focusProxy() == widget)
            continue;
        ++controls;
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(widget);
        QVERIFY(accessible);
        QVERIFY2(!accessible->text(QAccessible::Name).isEmpty(), widget->metaObject()->className());
    }
    // Without this, a window whose widgets were all filtered out would pass with nothing checked.
    QVERIFY(controls > 0);
}

QTEST_MAIN(TestSourceDialog)
#include "tst_sourcedialog.moc"
