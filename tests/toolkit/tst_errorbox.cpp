// What the error boxes say, and the handler edge that shows them.

#include "ActionList.h"
#include "Application.h"
#include "Error.h"
#include "ErrorBox.h"
#include "ProgramFolder.h"

#include "ModalWatcher.h"

#include <QApplication>
#include <QMessageBox>
#include <QTest>

// Lets the kind travel in a test table, whose cells are held as QVariant.
Q_DECLARE_METATYPE(toolkit::BoxKind)

class ErrorBoxTest : public QObject
{
    Q_OBJECT
  private slots:
    // The rows fit one rule: a full stop is added when the last character's code is above that of
    // the full stop, 46. Space (32), "!" (33), ")" (41) and "," (44) lie below it and add nothing,
    // while digits, letters and Chinese characters lie above.
    void fullStopIsAppendedUnlessTheMessageEndsInOne_data()
    {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain message") << "Printing in progress"
                                       << "Printing in progress.";
        // There is no last character to judge, and the text stays empty instead of becoming a lone
        // full stop.
        QTest::newRow("empty message") << ""
                                       << "";
        QTest::newRow("ends in a full stop") << "Done."
                                             << "Done.";
        QTest::newRow("ends in a space") << "Trailing "
                                         << "Trailing ";
        QTest::newRow("ends in an exclamation mark") << "Stop!"
                                                     << "Stop!";
        QTest::newRow("ends in a closing parenthesis") << "Code (5)"
                                                       << "Code (5)";
        QTest::newRow("ends in a comma") << "a,"
                                         << "a,";
        // The slash is 47, one above the full stop, so this row pins the edge of the rule.
        QTest::newRow("ends in a slash, just above the full stop") << "C:/"
                                                                   << "C:/.";
        QTest::newRow("ends in a digit") << "Code 5"
                                         << "Code 5.";
        // The stop added is the plain ASCII one, even after Chinese text.
        QTest::newRow("ends in a Chinese character") << "掃描失敗"
                                                     << "掃描失敗.";
        // Only the end of the whole text counts. The stop that closes the first line does not
        // spare the second line its own.
        QTest::newRow("line break inside, letter at the end")
            << "System Error.  Code: 8.\nNot enough memory"
            << "System Error.  Code: 8.\nNot enough memory.";
    }
    void fullStopIsAppendedUnlessTheMessageEndsInOne()
    {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(toolkit::ErrorBoxText(message), shown);
    }

    void fatalTextNamesKindModuleAddressAndMessage()
    {
        // The address is written as sixteen upper-case hexadecimal digits: the six of 4A2B10
        // follow ten zeros, and a null address gives sixteen zeros. The message gets its full stop
        // by the same rule as in the plain box, so "Ends." does not get a second one.
        const auto *address = reinterpret_cast<const void *>(quintptr(0x4A2B10));
        QCOMPARE(toolkit::FatalErrorText("OleSysError", "parvela", address, "Class not registered"),
                 QStringLiteral(
                     "Exception OleSysError in module parvela at 00000000004A2B10.\nClass not registered."));
        QCOMPARE(toolkit::FatalErrorText("E", "m", nullptr, "Ends."),
                 QStringLiteral("Exception E in module m at 0000000000000000.\nEnds."));
    }

    void handlerErrorEndsTheHandlerAndShowsTheBox()
    {
        QCoreApplication::setApplicationName("Parvela");
        QStringList steps;
        // Made before the handler runs, because the box comes and goes within RunHandler and is
        // over when the next line is reached.
        ModalWatcher watcher;
        // The error must not leave RunHandler: if it did, the checks below would not be reached.
        toolkit::RunHandler([&] {
            steps << "before";
            throw toolkit::Error("Printer selected is not valid");
            steps << "after";
        });
        QCOMPARE(steps, QStringList{"before"});
        QCOMPARE(watcher.Seen().size(), 1);
        QCOMPARE(watcher.Seen()[0].caption, QStringLiteral("Parvela"));
        QCOMPARE(watcher.Seen()[0].text, QStringLiteral("Printer selected is not valid."));
    }

    // The icon says what kind of message it is, to the eye and to a screen reader.
    void eachKindOfMessageTakesItsIconByName_data()
    {
        QTest::addColumn<toolkit::BoxKind>("kind");
        // An int, to compare directly with the icon the watcher recorded.
        QTest::addColumn<int>("icon");
        QTest::addColumn<QString>("iconName");
        QTest::newRow("error") << toolkit::BoxKind::Error << int(QMessageBox::Critical) << "錯誤";
        QTest::newRow("warning") << toolkit::BoxKind::Warning << int(QMessageBox::Warning) << "警告";
        QTest::newRow("information") << toolkit::BoxKind::Information << int(QMessageBox::Information)
                                     << "資訊";
    }
    void eachKindOfMessageTakesItsIconByName()
    {
        QFETCH(toolkit::BoxKind, kind);
        QFETCH(int, icon);
        QFETCH(QString, iconName);
        ModalWatcher watcher;
        toolkit::ShowMessageBox(nullptr, QStringLiteral("Parvela"), QStringLiteral("掃描器已就緒"), kind);
        QCOMPARE(watcher.Seen().size(), 1);
        QCOMPARE(watcher.Seen()[0].text, QStringLiteral("掃描器已就緒"));
        QCOMPARE(watcher.Seen()[0].icon, icon);
        QCOMPARE(watcher.Seen()[0].iconName, iconName);
    }

    // A short message must not make the box so narrow that a window manager's title buttons cut the
    // caption: the caption and room for four buttons of two dozen pixels each.
    void boxIsWideEnoughForItsWholeCaption_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::newRow("the program's title") << "Parvela";
        QTest::newRow("a long title") << "Application Error in a program with a long name";
    }
    void boxIsWideEnoughForItsWholeCaption()
    {
        QFETCH(QString, caption);
        ModalWatcher watcher;
        // The message is one character, so the width asked for below cannot come from the message.
        toolkit::ShowErrorBox(nullptr, caption, QStringLiteral("錯"));
        QCOMPARE(watcher.Seen().size(), 1);
        // The window manager's own title font cannot be asked for, so the width is measured in
        // Qt's title bar font for inner windows, made bold to be on the wide side.
        QFont titleFont = QApplication::font("QMdiSubWindowTitleBar");
        titleFont.setBold(true);
        const int captionWidth = QFontMetrics(titleFont).horizontalAdvance(caption);
        // Four buttons of 24 pixels make 96, so a caption 60 pixels wide needs a box of at least
        // 156.
        QVERIFY2(watcher.Seen()[0].width >= captionWidth + 4 * 24,
                 qPrintable(QStringLiteral("%1 px for a caption of %2 px")
                                .arg(watcher.Seen()[0].width)
                                .arg(captionWidth)));
    }

    void shortcutValuesBecomeKeySequences_data()
    {
        QTest::addColumn<int>("shortCut");
        QTest::addColumn<QKeySequence>("keys");
        // The low byte is the key and the high bits are the modifiers: 0x2000 Shift, 0x4000 Ctrl,
        // 0x8000 Alt. F1 to F12 run upwards from 112, and a letter is its upper-case character
        // code. Ctrl+Alt+F5 is thus 0x74 with 0xC000, or 0xC074.
        QTest::newRow("F1") << 112 << QKeySequence(Qt::Key_F1);
        QTest::newRow("F6") << 117 << QKeySequence(Qt::Key_F6);
        QTest::newRow("Shift+F2") << (113 | 0x2000) << QKeySequence(Qt::SHIFT | Qt::Key_F2);
        QTest::newRow("Ctrl+Alt+F5") << (116 | 0x4000 | 0x8000)
                                     << QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_F5);
        QTest::newRow("Ctrl+S") << ('S' | 0x4000) << QKeySequence(Qt::CTRL | Qt::Key_S);
    }
    void shortcutValuesBecomeKeySequences()
    {
        QFETCH(int, shortCut);
        QFETCH(QKeySequence, keys);
        QCOMPARE(toolkit::KeySequenceOf(toolkit::ShortCut(shortCut)), keys);
    }

    void programFolderIsThisProgramsFolder()
    {
        // Qt gives this path without a slash at its end, so code that adds a file name to
        // ProgramFolder has to put the separator in.
        QCOMPARE(toolkit::ProgramFolder(), QCoreApplication::applicationDirPath());
    }
};

// Makes a full QApplication, which the message boxes and fonts need.
QTEST_MAIN(ErrorBoxTest)
#include "tst_errorbox.moc"
