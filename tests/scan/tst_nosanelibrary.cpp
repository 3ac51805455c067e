// With the system's SANE library unusable (LD_LIBRARY_PATH names a folder whose libsane.so.1 is no
// library): the scan control says so where it would have spoken to SANE, and goes on working.

#include "ScanRunner.h"
#include "SourceDialog.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

namespace
{

const QString LoadFailure = QStringLiteral("無法載入掃描器程式庫 libsane.so.1：");

} // namespace

class TestNoSaneLibrary : public QObject
{
    Q_OBJECT

  private slots:
    void sourceWindowSaysTheLibraryCannotBeLoadedAtEveryTry();
    void openingAScannerSaysTheLibraryCannotBeLoaded();
};

void TestNoSaneLibrary::sourceWindowSaysTheLibraryCannotBeLoadedAtEveryTry()
{
    scan::SourceDialog dialog({});
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    auto *status = dialog.findChild<QLabel *>(QStringLiteral("status"));
    auto *refresh = dialog.findChild<QPushButton *>(QStringLiteral("refresh"));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTRY_VERIFY(!dialog.IsBusy());
        QVERIFY2(status->text().contains(LoadFailure), qPrintable(status->text()));
        QCOMPARE(dialog.findChild<QTreeWidget *>(QStringLiteral("devices"))->topLevelItemCount(), 0);
        QVERIFY(!dialog.findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->isEnabled());
        // The library is looked for again on every refresh, not given up for the run.
        QVERIFY(refresh->isEnabled());
        refresh->setFocus();
        QTest::keyClick(refresh, Qt::Key_Space);
    }
}

void TestNoSaneLibrary::openingAScannerSaysTheLibraryCannotBeLoaded()
{
    const scan::OpenResult opened = scan::OpenScanner(nullptr, QStringLiteral("test:0"));
    QCOMPARE(opened.result.outcome, scan::ScanResult::Outcome::Failed);
    QVERIFY2(opened.result.message.contains(LoadFailure), qPrintable(opened.result.message));
    QVERIFY(!opened.device);
}

QTEST_MAIN(TestNoSaneLibrary)
#include "tst_nosanelibrary.moc"
