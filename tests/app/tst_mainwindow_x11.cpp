// The main window on a real X server under a window manager: keys typed through the server, as a
// keyboard types them, reach the command button that has the focus.

#include "RecordingControl.h"

#include "Unit1.h"

#include <QApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>

namespace
{

// Types one key through the X server's test extension, so it takes the path a real key takes: through
// the window manager's focus to the window that has it.
void TypeOnTheServer(const QString &keysym)
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("key"), keysym});
    QVERIFY(xdotool.waitForFinished(10000));
    QCOMPARE(xdotool.exitCode(), 0);
}

// The window the window manager calls active; 0 when there is no window manager to ask.
WId ActiveWindowOfTheWindowManager()
{
    QProcess xdotool;
    xdotool.start(QStringLiteral("xdotool"), {QStringLiteral("getactivewindow")});
    if (!xdotool.waitForFinished(10000) || xdotool.exitCode() != 0)
        return 0;
    return xdotool.readAllStandardOutput().trimmed().toULongLong();
}

} // namespace

class MainWindowX11Test : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> form;

  private slots:
    void initTestCase()
    {
        QCOMPARE(QGuiApplication::platformName(), QStringLiteral("xcb"));
        QVERIFY2(!QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty(),
                 "xdotool is missing: scripts/deps.sh test installs it");
    }

    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QTRY_COMPARE(ActiveWindowOfTheWindowManager(), form->winId());
    }
    void cleanup() { form.reset(); }

    void keyTypedOnTheServerClicksTheFocusedButton_data()
    {
        QTest::addColumn<QString>("keysym");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("call");
        QTest::newRow("Return on flip") << "Return"
                                        << "Button3"
                                        << "call 311";
        QTest::newRow("keypad Enter on rotate") << "KP_Enter"
                                                << "Button4"
                                                << "call 321 ERROR:80020004";
        QTest::newRow("Space on flip") << "space"
                                       << "Button3"
                                       << "call 311";
    }
    void keyTypedOnTheServerClicksTheFocusedButton()
    {
        QFETCH(QString, keysym);
        QFETCH(QString, button);
        QFETCH(QString, call);
        auto *target = form->findChild<QPushButton *>(button);
        target->setFocus();
        QTRY_VERIFY(target->hasFocus());
        automation::Control &view = *form->ImgEdit1->HostedControl();
        const qsizetype before = RecordedCalls(view).size();
        TypeOnTheServer(keysym);
        QTRY_COMPARE(RecordedCalls(view).mid(before), QStringList{call});
        // The release that follows must not click a second time.
        QTest::qWait(200);
        QCOMPARE(RecordedCalls(view).mid(before), QStringList{call});
    }
};

QTEST_MAIN(MainWindowX11Test)
#include "tst_mainwindow_x11.moc"
