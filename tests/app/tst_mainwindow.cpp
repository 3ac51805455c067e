// The main window against recording controls: its description, the routing of clicks and function
// keys to the handlers, and what a screen reader can read.

#include "RecordingControl.h"

#include "Unit1.h"

#include <QAbstractItemView>
#include <QAccessible>
#include <QApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <utility>

// qt_handleKeyEvent, declared by QtTest, is Qt's own entry for synthetic key events; unlike
// QTest::keyClick it can mark a press as an automatic repeat.

using automation::Variant;

namespace
{

// The control behind the host appends to this record for the whole life of the form, so a test
// either notes its size first and compares only what comes after, or looks at its last entries.
// The hosted control is dereferenced unchecked and must exist.
QStringList Log(automation::OleControl *host)
{
    return RecordedCalls(*host->HostedControl());
}

// Sets a property of the hosted control the way an automation client would, through Invoke. The
// result and the exception details are dropped, so a refused put shows up only when a later check
// of the test fails.
void Configure(automation::OleControl *host, automation::DispId id, const Variant &value)
{
    // Automation passes the new value of a property as an argument named DISPID_PROPERTYPUT; here
    // it is the only argument.
    automation::DispParams params{{value}, {automation::DISPID_PROPERTYPUT}};
    automation::ExceptionInfo ignored;
    host->HostedControl()->Invoke(id, automation::InvokeKind::PropertyPut, params, nullptr, &ignored);
}

// Focus may sit in an unnamed inner widget of a control, so the search climbs to the nearest
// widget with a name, starting with `w` itself. Null, or a chain without names, gives an empty
// string.
QString NamedAncestor(QWidget *w)
{
    while (w && w->objectName().isEmpty())
        w = w->parentWidget();
    return w ? w->objectName() : QString();
}

} // namespace

// QtTest calls init() and cleanup() around each test and each row of its data, so every row gets a
// newly built form and newly recorded logs, and no test can rely on what another left behind.
class MainWindowTest : public QObject
{
    Q_OBJECT
    std::unique_ptr<TForm1> form;

    // The order of this list matters: the function key test takes index 0 for F1 and index 5 for
    // F6.
    QList<toolkit::Action *> Actions() const { return form->MyAction->Actions(); }

  private slots:
    // The window must be active, not merely shown: QApplication::focusWidget(), to which most
    // tests send their keys, is null while no window of the program has the focus.
    void init()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // Destroys the form before the next init(). Left to the assignment there, the new form would
    // be built while the old one still existed.
    void cleanup() { form.reset(); }

    // Bounds are relative to the parent named in the same row, for a form whose client area is 800
    // by 553.
    void componentsSitWhereTheDescriptionPutsThem_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("parent");
        QTest::addColumn<QRect>("bounds");
        QTest::newRow("command bar") << "Panel1"
                                     << "Form1" << QRect(0, 0, 800, 49);
        QTest::newRow("F1") << "Button1"
                            << "Panel1" << QRect(2, 8, 77, 33);
        QTest::newRow("F2") << "Button2"
                            << "Panel1" << QRect(80, 8, 93, 33);
        QTest::newRow("F3") << "Button3"
                            << "Panel1" << QRect(178, 8, 72, 33);
        QTest::newRow("F4") << "Button4"
                            << "Panel1" << QRect(253, 8, 73, 33);
        QTest::newRow("printer combo box") << "ComboBox1"
                                           << "Panel1" << QRect(327, 13, 256, 21);
        QTest::newRow("F5") << "Button9"
                            << "Panel1" << QRect(586, 7, 96, 33);
        QTest::newRow("F6") << "Button7"
                            << "Panel1" << QRect(686, 7, 76, 33);
        // The view takes what the command bar leaves: 553 - 49 = 504 high.
        QTest::newRow("view area") << "Panel2"
                                   << "Form1" << QRect(0, 49, 800, 504);
        // One pixel of border on each side: 800 - 2 = 798 wide and 504 - 2 = 502 high.
        QTest::newRow("image edit control") << "ImgEdit1"
                                            << "Panel2" << QRect(1, 1, 798, 502);
        QTest::newRow("scan control") << "ImgScan1"
                                      << "ImgEdit1" << QRect(224, 16, 32, 32);
        // Inside the edit control's one-pixel border: 0, 475 in its client area.
        QTest::newRow("status bar") << "StatusBar1"
                                    << "ImgEdit1" << QRect(1, 476, 796, 25);
    }
    void componentsSitWhereTheDescriptionPutsThem()
    {
        QFETCH(QString, name);
        QFETCH(QString, parent);
        QFETCH(QRect, bounds);
        // A maximised window would not keep the size the table is written for. The window system
        // may apply the resize later, hence the retrying comparison before any bounds are read.
        form->showNormal();
        form->resize(800, 553);
        QTRY_COMPARE(form->size(), QSize(800, 553));
        auto *w = form->findChild<QWidget *>(name);
        QVERIFY(w);
        // findChild() searches at every depth, so finding the widget does not show where it sits;
        // its direct parent is checked separately.
        QCOMPARE(w->parentWidget()->objectName(), parent);
        QCOMPARE(w->geometry(), bounds);
    }

    void windowOpensMaximisedAndRestoresToItsStoredPlace()
    {
        // A form of its own, because the one from init() has already been shown. The first check
        // reads the stored place before any show; the last one proves that maximising did not
        // overwrite it.
        TForm1 fresh;
        QCOMPARE(fresh.geometry(), QRect(182, 366, 800, 553));
        fresh.showMaximized();
        QVERIFY(fresh.isMaximized());
        fresh.showNormal();
        QCOMPARE(fresh.geometry(), QRect(182, 366, 800, 553));
    }

    // The icon is read with the format named and no guessing; a reader that fails leaves it empty.
    void windowCarriesTheProgramIcon()
    {
        // An empty icon yields a null pixmap of size 0 by 0, so comparing the size also catches an
        // icon that failed to load.
        QCOMPARE(form->windowIcon().pixmap(QSize(32, 32)).size(), QSize(32, 32));
    }

    // The window grows by 200 by 147 from its stored size. The view goes from 504 to 651 high, and
    // the status bar keeps its height of 25 while its top moves from 476 to 623.
    void growingTheWindowWidensBarAndViewButMovesNoButton()
    {
        form->showNormal();
        form->resize(1000, 700);
        QTRY_COMPARE(form->size(), QSize(1000, 700));
        QCOMPARE(form->Panel1->geometry(), QRect(0, 0, 1000, 49));
        QCOMPARE(form->Panel2->geometry(), QRect(0, 49, 1000, 651));
        QCOMPARE(form->ImgEdit1->geometry(), QRect(1, 1, 998, 649));
        QCOMPARE(form->StatusBar1->geometry(), QRect(1, 623, 996, 25));
        QCOMPARE(form->Button9->geometry(), QRect(586, 7, 96, 33));
        QCOMPARE(form->ComboBox1->geometry(), QRect(327, 13, 256, 21));
    }

    void tabVisitsTheCommandBarInDescriptionOrder()
    {
        // The ring is walked from the first button, which must hold the focus as soon as the
        // window opens.
        QCOMPARE(NamedAncestor(QApplication::focusWidget()), QStringLiteral("Button1"));
        QStringList visited;
        // Seven stops and one more Tab, which must lead back to Button1. The order is not the one
        // on screen: Button7 and Button9 come before the combo box although they stand to its
        // right.
        for (int i = 0; i < 8; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            visited << NamedAncestor(QApplication::focusWidget());
        }
        QCOMPARE(visited, (QStringList{"Button2", "Button7", "Button9", "ComboBox1", "Button3", "Button4",
                                       "ImgEdit1", "Button1"}));
    }

    void functionKeysRunTheirActionOnlyWithoutModifiers_data()
    {
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("focus");
        QTest::addColumn<int>("expectedAction");
        const std::pair<int, const char *> modifiers[] = {{Qt::NoModifier, "alone"},
                                                          {Qt::ShiftModifier, "with Shift"},
                                                          {Qt::ControlModifier, "with Ctrl"},
                                                          {Qt::AltModifier, "with Alt"}};
        // Three places of focus, six keys and four modifier states give 72 rows.
        for (const char *focus : {"Button2", "ComboBox1", "ImgEdit1"}) {
            for (int f = 0; f < 6; ++f) {
                for (const auto &[modifier, label] : modifiers) {
                    // The expected value is an index into Actions(), or -1 for none. With f = 2,
                    // the row for F3 alone expects action 2, while F3 with Shift expects -1, which
                    // equals no index, so every count must then be 0.
                    QTest::addRow("F%d %s, focus in %s", f + 1, label, focus)
                        << int(Qt::Key_F1 + f) << modifier << QString::fromLatin1(focus)
                        << (modifier == Qt::NoModifier ? f : -1);
                }
            }
        }
    }
    void functionKeysRunTheirActionOnlyWithoutModifiers()
    {
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, focus);
        QFETCH(int, expectedAction);
        // For the edit control the focus belongs in the hosted control's own window, not in the
        // widget that hosts it.
        QWidget *target =
            focus == "ImgEdit1" ? form->ImgEdit1->ControlWindow() : form->findChild<QWidget *>(focus);
        target->setFocus();
        // QSignalSpy cannot be copied, and QList needs elements that can, so the list holds shared
        // pointers. Spies are added in the order of Actions(), which keeps their indexes equal to
        // those of the actions.
        QList<std::shared_ptr<QSignalSpy>> spies;
        for (toolkit::Action *action : Actions())
            spies << std::make_shared<QSignalSpy>(action, &QAction::triggered);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        // All actions are checked, not just the expected one, so a key that also sets off a second
        // command fails the row.
        for (int i = 0; i < spies.size(); ++i)
            QCOMPARE(spies[i]->count(), i == expectedAction ? 1 : 0);
    }

    void clickAndFunctionKeyReachTheSameHandler_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        // Tells whose log receives the call: the scan control's when true, the edit control's when
        // false.
        QTest::addColumn<bool>("scanControl");
        QTest::addColumn<QString>("call");
        QTest::newRow("choose source") << "Button1" << int(Qt::Key_F1) << true << "call 105";
        QTest::newRow("flip") << "Button3" << int(Qt::Key_F3) << false << "call 311";
        // An argument left out of the call is recorded as an ERROR value, not as a missing entry.
        QTest::newRow("rotate, its angle omitted")
            << "Button4" << int(Qt::Key_F4) << false << "call 321 ERROR:80020004";
    }
    void clickAndFunctionKeyReachTheSameHandler()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(bool, scanControl);
        QFETCH(QString, call);
        // The two hosts have different pointer types; casting one to the base gives the
        // conditional a common type.
        automation::OleControl *control =
            scanControl ? static_cast<automation::OleControl *>(form->ImgScan1) : form->ImgEdit1;
        const qsizetype before = Log(control).size();
        QTest::mouseClick(form->findChild<QPushButton *>(button), Qt::LeftButton);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key));
        // One entry from the click and one from the key, both alike; a further call, or a
        // different one, fails the comparison.
        QCOMPARE(Log(control).mid(before), (QStringList{call, call}));
    }

    void focusedButtonIsClickedBySpaceAndEnter_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("modifiers");
        QTest::addColumn<QString>("call");
        const struct {
            const char *label;
            Qt::Key key;
            Qt::KeyboardModifiers modifiers;
        } keys[] = {{"Space", Qt::Key_Space, Qt::NoModifier},
                    {"Return", Qt::Key_Return, Qt::NoModifier},
                    {"keypad Enter", Qt::Key_Enter, Qt::KeypadModifier}};
        // The keypad's Enter arrives with KeypadModifier set, unlike Return, so it needs rows of
        // its own. Three keys on two buttons make six rows.
        for (const auto &k : keys) {
            QTest::addRow("%s on flip", k.label) << "Button3" << int(k.key) << int(k.modifiers) << "call 311";
            QTest::addRow("%s on rotate", k.label)
                << "Button4" << int(k.key) << int(k.modifiers) << "call 321 ERROR:80020004";
        }
    }
    void focusedButtonIsClickedBySpaceAndEnter()
    {
        QFETCH(QString, button);
        QFETCH(int, key);
        QFETCH(int, modifiers);
        QFETCH(QString, call);
        auto *target = form->findChild<QPushButton *>(button);
        target->setFocus();
        // Without this check, a key that went to another widget would look like a button that
        // ignores it.
        QVERIFY(target->hasFocus());
        const qsizetype before = Log(form->ImgEdit1).size();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key(key), Qt::KeyboardModifiers(modifiers));
        QCOMPARE(Log(form->ImgEdit1).mid(before), QStringList{call});
    }

    void heldEnterClicksOnceAndElsewhereClicksNothing()
    {
        form->Button3->setFocus();
        QWindow *window = form->windowHandle();
        const qsizetype before = Log(form->ImgEdit1).size();
        // The last argument marks an automatic repeat: one real press, two repeats and one
        // release, as when the key is held down. Only the first may click.
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, false);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, true);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier, {}, true);
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier, {}, false);
        QCOMPARE(Log(form->ImgEdit1).mid(before), QStringList{"call 311"});

        // Enter in the printer box or the view belongs to them, not to a button of the window.
        form->ComboBox1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        form->ImgEdit1->ControlWindow()->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        // Still counted from the same starting point, so the single entry is the click made above
        // and neither later Enter has added anything.
        QCOMPARE(Log(form->ImgEdit1).mid(before), QStringList{"call 311"});
    }

    void f4InTheComboBoxRotatesAndLeavesItsListClosed()
    {
        // An empty combo box opens no list at all, so it needs items for the check on the closed
        // list to mean something. F4 is the key with which QComboBox itself opens its list.
        form->ComboBox1->addItems({"a", "b"});
        form->ComboBox1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QVERIFY(!form->ComboBox1->view()->isVisible());
        QCOMPARE(Log(form->ImgEdit1).last(), QStringLiteral("call 321 ERROR:80020004"));
    }

    void keyTakenByTheFocusedControlRunsNoCommand()
    {
        // Makes the control claim F3 for itself while it has the focus; F4 stays unclaimed.
        Configure(form->ImgEdit1, RecordingControl::AcceleratorKey, Variant::I4(Qt::Key_F3));
        form->ImgEdit1->ControlWindow()->setFocus();
        QSignalSpy flips(form->Aflip, &QAction::triggered);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F4);
        QCOMPARE(flips.count(), 0);
        const QStringList log = Log(form->ImgEdit1);
        // The last two entries show both paths: F3 was offered to the control and stopped there,
        // while F4 went on to its command and left no accelerator entry.
        QCOMPARE(log.mid(log.size() - 2), (QStringList{QStringLiteral("accelerator %1").arg(int(Qt::Key_F3)),
                                                       "call 321 ERROR:80020004"}));
        // Elsewhere in the window the same key is a command again.
        form->Button1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_F3);
        QCOMPARE(flips.count(), 1);
    }

    // Unlike Enter on a button, a held function key runs its action again on each repeat: one
    // press and two repeats make three flips, and the release adds none.
    void everyAutomaticRepeatFlipsOnceMore()
    {
        QSignalSpy flips(form->Aflip, &QAction::triggered);
        QWindow *window = form->windowHandle();
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, {}, false);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, {}, true);
        qt_handleKeyEvent(window, QEvent::KeyPress, Qt::Key_F3, Qt::NoModifier, {}, true);
        qt_handleKeyEvent(window, QEvent::KeyRelease, Qt::Key_F3, Qt::NoModifier, {}, false);
        QCOMPARE(flips.count(), 3);
    }

    void pageInTheHiddenHolderChangesNothingOnScreen()
    {
        QTemporaryDir dir;
        QImage scan(2, 3, QImage::Format_RGB888);
        scan.fill(Qt::black);
        QVERIFY(scan.save(dir.filePath("0.bmp")));
        form->showNormal();
        // The size must have settled before the first picture is taken, or a late resize would
        // make the two pictures differ.
        QTRY_COMPARE(form->size(), QSize(800, 553));
        const QImage before = form->grab().toImage();
        const std::unique_ptr<raster::Bitmap> page = form->FitImageToPage(dir.filePath("0.bmp"), 794, 1123);
        form->Image1->Picture().Bitmap().Assign(*page);
        QCOMPARE(form->Image1->Picture().Bitmap().Image().Raster(), page->Raster());
        // The holder takes the size of the page, which is more than twice the height of the
        // window. The checks that follow make sure that this neither shows it nor stretches the
        // form.
        QCOMPARE(form->Image1->size(), QSize(794, 1123));
        QVERIFY(!form->Image1->isVisible());
        QCOMPARE(form->size(), QSize(800, 553));
        QCOMPARE(form->grab().toImage(), before);
    }

    void screenReadersReadEveryCaption()
    {
        for (QPushButton *b :
             {form->Button1, form->Button2, form->Button3, form->Button4, form->Button9, form->Button7}) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(b);
            QVERIFY(a);
            QCOMPARE(a->text(QAccessible::Name), b->text());
            QCOMPARE(a->role(), QAccessible::Button);
        }
    }

    // A screen reader announces the window as a window, the command bar and the view as panels
    // inside it (not as windows of their own), and finds the status bar by its role when asked to
    // read it.
    void screenReadersReadTheWindowAndItsContainersByRole()
    {
        const std::pair<QWidget *, QAccessible::Role> parts[] = {{form.get(), QAccessible::Window},
                                                                 {form->Panel1, QAccessible::Pane},
                                                                 {form->Panel2, QAccessible::Pane},
                                                                 {form->StatusBar1, QAccessible::StatusBar}};
        for (const auto &[widget, role] : parts) {
            QAccessibleInterface *a = QAccessible::queryAccessibleInterface(widget);
            QVERIFY(a);
            QCOMPARE(a->role(), role);
            // A top-level window is read by its title, a container inside it by the accessible
            // name given to it.
            QCOMPARE(a->text(QAccessible::Name),
                     widget->isWindow() ? form->windowTitle() : widget->accessibleName());
        }
    }

    // The printer box is read as 印表機, whatever printer it shows: that printer is its value, and
    // follows the user's choice. Its text field carries the same name.
    void printerBoxIsNamedPrinterWithTheCurrentPrinterAsItsValue()
    {
        // Removes whatever entries the form put there, so the test does not depend on the printers
        // of the machine.
        form->ComboBox1->clear();
        form->ComboBox1->addItems({QStringLiteral("eveA4"), QStringLiteral("eveLetter")});
        form->ComboBox1->setCurrentIndex(0);
        QAccessibleInterface *printer = QAccessible::queryAccessibleInterface(form->ComboBox1);
        QCOMPARE(printer->role(), QAccessible::ComboBox);
        QCOMPARE(printer->text(QAccessible::Name), QStringLiteral("印表機"));
        QCOMPARE(printer->text(QAccessible::Value), QStringLiteral("eveA4"));

        form->ComboBox1->setFocus();
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Down);
        // The same interface object is asked again after the choice has changed: the name must
        // stay and only the value may follow.
        QCOMPARE(printer->text(QAccessible::Name), QStringLiteral("印表機"));
        QCOMPARE(printer->text(QAccessible::Value), QStringLiteral("eveLetter"));

        // Gathers the names of all editable children, so the comparison also requires that there
        // is exactly one such field.
        QStringList fields;
        for (int i = 0; i < printer->childCount(); ++i) {
            if (printer->child(i)->role() == QAccessible::EditableText)
                fields << printer->child(i)->text(QAccessible::Name);
        }
        QCOMPARE(fields, QStringList{QStringLiteral("印表機")});
        QVERIFY(
            printer->actionInterface()->actionNames().contains(QAccessibleActionInterface::showMenuAction()));
    }

    // The status bar's first panel stays empty: a click there leaves the keyboard where it was, so a
    // screen reader never lands on a panel with nothing to read. The printer text can be reached.
    void emptyStatusPanelTakesNoFocus()
    {
        form->ComboBox1->setFocus();
        // StatusBar names its panels after itself with an index from 0, which is how the two are
        // found here.
        QWidget *empty = form->StatusBar1->findChild<QWidget *>(QStringLiteral("StatusBar1Panel0"));
        QWidget *printerText = form->StatusBar1->findChild<QWidget *>(QStringLiteral("StatusBar1Panel1"));
        QVERIFY(empty && printerText);
        QTest::mouseClick(empty, Qt::LeftButton);
        QCOMPARE(NamedAncestor(QApplication::focusWidget()), QStringLiteral("ComboBox1"));
        // Setting a text is what makes the panel focusable, so this must come before the click. It
        // also sets the accessible name checked at the end.
        form->StatusBar1->SetPanelText(1, QStringLiteral("預設印表機: eveA4"));
        QTest::mouseClick(printerText, Qt::LeftButton);
        QCOMPARE(QApplication::focusWidget(), printerText);
        QCOMPARE(QAccessible::queryAccessibleInterface(printerText)->text(QAccessible::Name),
                 QStringLiteral("預設印表機: eveA4"));
    }
};

// Creates the application object the widgets need and runs the private slots as tests. The class
// is declared in a source file, so its moc output has to be included below it.
QTEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
