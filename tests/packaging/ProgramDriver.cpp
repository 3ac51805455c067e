// A person at the keyboard of an installed Parvela, loaded into the installed program with
// LD_PRELOAD so the program under test is the installed file itself, unchanged. It follows the steps
// in PARVELA_DRIVE, separated by ";":
//   status          write the printer panel's text
//   press KEY       press F1..F6 in the main window
//   printer NAME    pick NAME in the printer box as from its list
//   grab FILE       save a picture of the main window as FILE (PNG)
//   quit            close the main window
// and writes what it saw, one line each, to the file PARVELA_DRIVE_REPORT: "status: TEXT",
// "box: TEXT" for each message box (closed with OK), "driver: PROBLEM" when a step cannot be taken.

#include "ModalWatcher.h"
#include "PrinterBox.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace
{

constexpr int WindowTimeoutMs = 30000;

class Report
{
  public:
    Report() : m_file(qEnvironmentVariable("PARVELA_DRIVE_REPORT")) {}
    bool Open() { return m_file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text); }
    void Line(const QString &kind, const QString &text)
    {
        // One line per entry: a message's own line breaks would split it.
        QString flat = text;
        flat.replace(QLatin1Char('\n'), QLatin1Char(' '));
        m_file.write((kind + QStringLiteral(": ") + flat + QLatin1Char('\n')).toUtf8());
        m_file.flush();
    }

  private:
    QFile m_file;
};

QWidget *MainWindow()
{
    for (QWidget *window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("Form1") && window->isVisible())
            return window;
    return nullptr;
}

bool Step(QWidget &window, const QString &step, Report &report)
{
    const QString verb = step.section(QLatin1Char(' '), 0, 0);
    const QString argument = step.section(QLatin1Char(' '), 1);
    if (verb == QLatin1String("status")) {
        auto *panel = window.findChild<QLabel *>(QStringLiteral("StatusBar1Panel1"));
        report.Line(QStringLiteral("status"), panel ? panel->text() : QStringLiteral("(no printer panel)"));
        return true;
    }
    if (verb == QLatin1String("press")) {
        static const QHash<QString, Qt::Key> keys{
            {QStringLiteral("F1"), Qt::Key_F1}, {QStringLiteral("F2"), Qt::Key_F2},
            {QStringLiteral("F3"), Qt::Key_F3}, {QStringLiteral("F4"), Qt::Key_F4},
            {QStringLiteral("F5"), Qt::Key_F5}, {QStringLiteral("F6"), Qt::Key_F6}};
        if (!keys.contains(argument) || !QTest::qWaitForWindowActive(&window) || !QApplication::focusWidget())
            return false;
        ModalWatcher boxes;
        QTest::keyClick(QApplication::focusWidget(), keys.value(argument));
        for (const SeenBox &box : boxes.Seen())
            report.Line(QStringLiteral("box"), box.text);
        return true;
    }
    if (verb == QLatin1String("printer")) {
        auto *box = window.findChild<QComboBox *>(QStringLiteral("ComboBox1"));
        if (!box)
            return false;
        ModalWatcher boxes;
        if (!PickFromList(*box, argument))
            return false;
        QTest::qWait(50);
        for (const SeenBox &seen : boxes.Seen())
            report.Line(QStringLiteral("box"), seen.text);
        return true;
    }
    if (verb == QLatin1String("grab"))
        return window.grab().save(argument, "PNG");
    if (verb == QLatin1String("quit")) {
        window.close();
        return true;
    }
    return false;
}

void Drive()
{
    auto report = std::make_shared<Report>();
    if (!report->Open()) {
        QCoreApplication::exit(99);
        return;
    }
    QWidget *window = nullptr;
    if (!QTest::qWaitFor([&window] { return (window = MainWindow()) != nullptr; }, WindowTimeoutMs)) {
        report->Line(QStringLiteral("driver"), QStringLiteral("the main window never showed"));
        QCoreApplication::exit(99);
        return;
    }
    const QStringList steps =
        qEnvironmentVariable("PARVELA_DRIVE").split(QLatin1Char(';'), Qt::SkipEmptyParts);
    for (const QString &step : steps) {
        if (!Step(*window, step.trimmed(), *report)) {
            report->Line(QStringLiteral("driver"), QStringLiteral("cannot take the step \"%1\"").arg(step));
            QCoreApplication::exit(99);
            return;
        }
    }
}

// Runs once the program's application object exists; the steps start when its event loop does.
void Start()
{
    if (qobject_cast<QApplication *>(QCoreApplication::instance()))
        QTimer::singleShot(0, &Drive);
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(Start)
