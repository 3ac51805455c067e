// The scan and view commands against recording controls: which calls they make, in which order, and
// where a failure stops them.

#include "RecordingControl.h"

#include "Unit1.h"

#include "Error.h"

#include <QFile>
#include <QTest>

using automation::Variant;

namespace
{

// Reads the log through the control's own dispatch interface, one logged call to a line. Empty
// parts are skipped, so a control without calls gives an empty list, not a list of one empty
// string.
QStringList TimedLog(automation::OleControl *host)
{
    automation::DispParams none;
    Variant log;
    automation::ExceptionInfo ignored;
    host->HostedControl()->Invoke(RecordingControl::TimedLog, automation::InvokeKind::PropertyGet, none, &log,
                                  &ignored);
    return log.AsBStr().split(u'\n', Qt::SkipEmptyParts);
}

// The value travels under the name DISPID_PROPERTYPUT, as a property put requires. The status is
// dropped, so a setting that was not taken shows only in the later comparisons of a test.
void Configure(automation::OleControl *host, automation::DispId id, const Variant &value)
{
    automation::DispParams params{{value}, {automation::DISPID_PROPERTYPUT}};
    automation::ExceptionInfo ignored;
    host->HostedControl()->Invoke(id, automation::InvokeKind::PropertyPut, params, nullptr, &ignored);
}

} // namespace

class ScanCommandsTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> form;
    QString folder;

    // The calls both controls received since the window was built, in the order they came, each
    // named after its control; loading and connecting are left out.
    QStringList Calls()
    {
        QStringList merged;
        for (const QString &line : TimedLog(form->ImgScan1))
            merged << line.section(u' ', 0, 0) + " scan " + line.section(u' ', 1);
        for (const QString &line : TimedLog(form->ImgEdit1))
            merged << line.section(u' ', 0, 0) + " edit " + line.section(u' ', 1);
        // Every line still begins with its time stamp, so sorting the text interleaves the two
        // logs by time. That holds only while the stamps sort as text in the order of their times,
        // and it is why the control's name goes in after the stamp.
        merged.sort();
        for (QString &line : merged)
            line = line.section(u' ', 1);
        return merged;
    }

    // The calls one scan must make. The image path has no extension, although the working file is
    // 0.bmp. A scanner that answers "not ready" to 104 adds call 100 before the scan, making seven
    // calls instead of six.
    QStringList Sequence(bool ready) const
    {
        QStringList calls{"scan put 1 BSTR:" + folder + "/0", "edit put 5 R4:50", "scan put 15 R4:50",
                          "scan call 104"};
        if (!ready)
            calls << "scan call 100";
        return calls << "scan call 102"
                     << "scan call 103";
    }

  private slots:
    void init()
    {
        folder = QCoreApplication::applicationDirPath();
        QFile::remove(folder + "/0.bmp");
        // This name outlives the window, so a value left by the previous test would hide a scan
        // that never set it.
        ScanFileName.clear();
        form = std::make_unique<TForm1>();
    }
    void cleanup()
    {
        form.reset();
        QFile::remove(folder + "/0.bmp");
    }

    void scanRunsItsSequenceInOrder_data()
    {
        QTest::addColumn<bool>("ready");
        QTest::addColumn<bool>("oldWorkingFile");
        QTest::newRow("scanner ready, no old working file") << true << false;
        QTest::newRow("scanner not ready: prepared first") << false << false;
        QTest::newRow("old working file is deleted first") << true << true;
    }
    void scanRunsItsSequenceInOrder()
    {
        QFETCH(bool, ready);
        QFETCH(bool, oldWorkingFile);
        if (oldWorkingFile) {
            QFile old(folder + "/0.bmp");
            QVERIFY(old.open(QIODevice::WriteOnly));
            // The file is closed at the end of this block, so the old page is on disk before the
            // button is clicked.
            old.write("a page from an earlier run");
        }
        Configure(form->ImgScan1, RecordingControl::ReadyAnswer, Variant::Bool(ready));
        form->Button2Click(form->Button2);
        QCOMPARE(Calls(), Sequence(ready));
        QCOMPARE(ScanFileName, folder + "/0.bmp");
        QVERIFY(!QFile::exists(folder + "/0.bmp"));
    }

    // The second scan adds to the same logs, so the expected list is the whole sequence twice. No
    // readiness is configured here; the recorder's default must count as ready.
    void everyScanSetsTheSameWorkingFileName()
    {
        form->Button2Click(nullptr);
        const QString first = ScanFileName;
        form->Button2Click(nullptr);
        QCOMPARE(ScanFileName, first);
        QCOMPARE(Calls(), Sequence(true) + Sequence(true));
    }

    // The refused call is logged too and counts in callsMade: a refused 102 gives five calls, 104
    // being the fourth. The name is set only once the image path has been accepted.
    void failureEndsTheScanAtThatStep_data()
    {
        QTest::addColumn<int>("failingId");
        QTest::addColumn<bool>("onEditControl");
        QTest::addColumn<int>("callsMade");
        QTest::addColumn<bool>("nameSet");
        QTest::newRow("image path refused: no name") << 1 << false << 1 << false;
        QTest::newRow("edit zoom refused") << 5 << true << 2 << true;
        QTest::newRow("scan zoom refused") << 15 << false << 3 << true;
        QTest::newRow("readiness query fails") << 104 << false << 4 << true;
        QTest::newRow("scan fails: no release") << 102 << false << 5 << true;
        QTest::newRow("release fails") << 103 << false << 6 << true;
    }
    void failureEndsTheScanAtThatStep()
    {
        QFETCH(int, failingId);
        QFETCH(bool, onEditControl);
        QFETCH(int, callsMade);
        QFETCH(bool, nameSet);
        // The cast gives both branches of the conditional one common pointer type.
        automation::OleControl *failing =
            onEditControl ? static_cast<automation::OleControl *>(form->ImgEdit1) : form->ImgScan1;
        Configure(failing, RecordingControl::FailAt, Variant::I4(failingId));
        try {
            form->Button2Click(nullptr);
            QFAIL("the failure did not end the command");
        } catch (const toolkit::Error &e) {
            QCOMPARE(QString::fromUtf8(e.what()), QStringLiteral("recorder refused %1").arg(failingId));
        }
        QCOMPARE(Calls(), Sequence(true).mid(0, callsMade));
        QCOMPARE(ScanFileName.isEmpty(), !nameSet);
    }

    void chooseFlipAndRotateMakeOneCallEach()
    {
        form->Button1Click(nullptr);
        form->Button3Click(nullptr);
        form->Button4Click(nullptr);
        // 80020004 is the standard code for an omitted optional argument, so the rotation passes
        // its parameter as left out.
        QCOMPARE(Calls(), (QStringList{"scan call 105", "edit call 311", "edit call 321 ERROR:80020004"}));
    }
};

QTEST_MAIN(ScanCommandsTest)
#include "tst_scan_commands.moc"
