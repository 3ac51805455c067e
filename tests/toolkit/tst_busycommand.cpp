// A command at work off the window's thread: the window paints but takes no input, a window names the
// step once the work has taken half a second, and what the work returns or throws comes back.

#include "BusyCommand.h"
#include "Error.h"

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace
{

// A window whose paint events are counted.
class CountingWindow : public QWidget
{
  public:
    // The window owns both children from the start. The layout only arranges them, so the two
    // pointers stay valid for as long as the window lives.
    CountingWindow() : edit(new QLineEdit(this)), button(new QPushButton(QStringLiteral("按鈕"), this))
    {
        auto *layout = new QVBoxLayout(this);
        layout->addWidget(edit);
        layout->addWidget(button);
        resize(300, 120);
    }
    QLineEdit *edit;
    QPushButton *button;
    int paints = 0;

  protected:
    void paintEvent(QPaintEvent *event) override
    {
        ++paints;
        QWidget::paintEvent(event);
    }
};

// Work that lasts until the window's thread lets it go.
struct HeldWork {
    // Atomic because the window's thread sets it while the thread doing the work reads it.
    std::atomic<bool> released{false};
    void Wait() const
    {
        // Polls every 2 ms. The work ends only if the window's thread keeps handling events during
        // Run, since the release comes from a timer there.
        while (!released)
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
};

// Runs check on the window's thread while the work is held, then releases the work.
void WhileHeld(HeldWork &work, int afterMs, std::function<void()> check)
{
    // Call this before Run, which does not return until the work is done. The work is held by
    // reference and must outlive the timer. A failed check inside the function returns from that
    // function alone, so the release still follows.
    QTimer::singleShot(afterMs, [&work, check = std::move(check)] {
        check();
        work.released = true;
    });
}

} // namespace

class BusyCommandTest : public QObject
{
    Q_OBJECT

  private slots:
    void theWindowPaintsButTakesNoInput()
    {
        CountingWindow window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        window.activateWindow();
        window.edit->setFocus();
        QSignalSpy clicks(window.button, &QPushButton::clicked);

        HeldWork work;
        // Both start at -1 and closed starts at true, so the checks at the end fail if the timer's
        // function never ran or gave up early.
        int paintsBefore = -1, paintsAfterUpdate = -1;
        bool closed = true;
        WhileHeld(work, 50, [&] {
            QTest::keyClicks(window.edit, QStringLiteral("abc"));
            QTest::keyClick(window.edit, Qt::Key_F5);
            QTest::mouseClick(window.button, Qt::LeftButton);
            closed = window.close();
            paintsBefore = window.paints;
            window.update();
            // Handles events while it waits, so the paint asked for by update() can arrive with
            // the work still held.
            QTRY_VERIFY(window.paints > paintsBefore);
            paintsAfterUpdate = window.paints;
        });
        {
            // The inner block ends the command's life before the checks below, because input comes
            // back when the command goes.
            toolkit::BusyCommand busy(&window);
            busy.Run([&work] { work.Wait(); });
        }
        QVERIFY(paintsAfterUpdate > paintsBefore);
        QCOMPARE(window.edit->text(), QString());
        QCOMPARE(clicks.count(), 0);
        QVERIFY(!closed);
        QVERIFY(window.isVisible());

        // Once the command has ended, the window takes input again.
        QTest::keyClicks(window.edit, QStringLiteral("x"));
        QCOMPARE(window.edit->text(), QStringLiteral("x"));
    }

    void aWindowNamesTheStepOnceTheWorkHasTakenHalfASecond()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        toolkit::BusyCommand busy(&window);
        busy.Step(QStringLiteral("正在調整頁面…"));

        HeldWork work;
        // Starts at true so that a timer that never fired counts as a failure.
        bool shownEarly = true;
        QString step, nextStep, title;
        int buttons = -1;
        bool modal = false, stillThere = false;
        QTimer::singleShot(200, [&] { shownEarly = busy.ProgressWindow() != nullptr; });
        QTimer::singleShot(250, [&] {
            // Starts looking at 250 ms, before the half second is up, and allows ten seconds for a
            // slow machine.
            QTRY_VERIFY_WITH_TIMEOUT(busy.ProgressWindow(), 10000);
            QDialog *progress = busy.ProgressWindow();
            title = progress->windowTitle();
            step = progress->findChild<QLabel *>(QStringLiteral("step"))->text();
            buttons = static_cast<int>(progress->findChildren<QPushButton *>().size());
            modal = progress->isModal() || progress->windowModality() == Qt::ApplicationModal;
            busy.Step(QStringLiteral("正在寫回影像…"));
            // The first step was read from the label's text. This one is read from its accessible
            // name, so a step that changes only what the eye sees is caught.
            nextStep = progress->findChild<QLabel *>(QStringLiteral("step"))->accessibleName();
            // Escape would close an ordinary dialog.
            QTest::keyClick(progress, Qt::Key_Escape);
            progress->close();
            // Must be read before the release, since the command may end at any time after it.
            stillThere = busy.ProgressWindow() != nullptr;
            work.released = true;
        });
        busy.Run([&work] { work.Wait(); });
        QVERIFY(!shownEarly);
        QCOMPARE(step, QStringLiteral("正在調整頁面…"));
        QCOMPARE(nextStep, QStringLiteral("正在寫回影像…"));
        QVERIFY(!title.isEmpty());
        QCOMPARE(buttons, 0);
        QVERIFY(modal);
        QVERIFY(stillThere);
    }

    void theWindowGoesWithTheCommand()
    {
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        {
            toolkit::BusyCommand busy(&window);
            // 700 ms is past the half second, so the window has come up by the time Run returns.
            // It stays until the command object is destroyed, not just until the work ends.
            busy.Run([] { std::this_thread::sleep_for(std::chrono::milliseconds(700)); });
            QVERIFY(busy.ProgressWindow());
        }
        for (QWidget *widget : QApplication::topLevelWidgets())
            QVERIFY2(!qobject_cast<QDialog *>(widget) || !widget->isVisible(), "a dialog is left showing");
    }

    void whatTheWorkReturnsOrThrowsComesBack()
    {
        QWidget window;
        toolkit::BusyCommand busy(&window);
        // A unique_ptr cannot be copied, so this compiles only while Run moves the result out.
        const std::unique_ptr<int> result = busy.Run([] { return std::make_unique<int>(42); });
        QCOMPARE(*result, 42);
        QString message;
        try {
            // The return type is spelled out because a lambda that only throws would be taken to
            // return void. The same command object runs a second piece of work here.
            busy.Run([]() -> int { throw toolkit::Error("Stream write error"); });
        } catch (const toolkit::Error &error) {
            message = QString::fromStdString(error.what());
        }
        QCOMPARE(message, QStringLiteral("Stream write error"));
    }
};

QTEST_MAIN(BusyCommandTest)
#include "tst_busycommand.moc"
