// With SANE enabling no backend at all (SANE_CONFIG_DIR names a folder whose dll.conf is empty):
// what the user sees when there is no scanner.

#include "ScanRunner.h"
#include "SourceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

// Two Qt Test cases run the scan code where no device can be found. One shows the source window,
// lets its search finish, then reads its child widgets by object name; the other calls OpenScanner
// directly and looks at the returned outcome, message and device. Both look for the same Chinese
// message.
class TestNoScanner : public QObject
{
    Q_OBJECT

  private slots:
    void sourceWindowSaysThereIsNoScanner();
    void openingTheFirstScannerSaysThereIsNone();
};

void TestNoScanner::sourceWindowSaysThereIsNoScanner()
{
    scan::SourceDialog dialog({});
    dialog.show();
    // QTRY_VERIFY runs the event loop while it waits; the checks below would otherwise read a
    // window still searching.
    QTRY_VERIFY(!dialog.IsBusy());
    QCOMPARE(dialog.findChild<QTreeWidget *>(QStringLiteral("devices"))->topLevelItemCount(), 0);
    QVERIFY(dialog.findChild<QLabel *>(QStringLiteral("status"))
                ->text()
                .contains(QStringLiteral("找不到掃描器")));
    QVERIFY(!dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
    QVERIFY(dialog.findChild<QPushButton *>(QStringLiteral("refresh"))->isEnabled());
}

void TestNoScanner::openingTheFirstScannerSaysThereIsNone()
{
    const scan::OpenResult opened = scan::OpenScanner(nullptr, {});
    QCOMPARE(opened.result.outcome, scan::ScanResult::Outcome::Failed);
    QVERIFY2(opened.result.message.contains(QStringLiteral("找不到掃描器")),
             qPrintable(opened.result.message));
    QVERIFY(!opened.device);
}

QTEST_MAIN(TestNoScanner)
#include "tst_noscanner.moc"
