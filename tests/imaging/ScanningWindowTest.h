#pragma once

// What the tests that scan through the real main window share: a fresh window in the real program
// folder for each test, the scanner F2 uses, and keys typed where a person types.

#include "Unit1.h"

#include "ScanSettings.h"

#include "DialogDriver.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QObject>
#include <QPushButton>
#include <QTest>
#include <QTreeWidget>

#include <functional>
#include <memory>

class ScanningWindowTest : public QObject
{
  protected:
    std::unique_ptr<TForm1> form;
    QString workingFile;

    // SANE reads its configuration folder once per process, so which scanners exist is chosen in the
    // test's environment; this picks one of them as the scan control's settings file remembers it.
    static void ChooseDevice(const QString &device, scan::ColorMode mode, int resolution = 50,
                             scan::ScanArea area = scan::ScanArea::WholeBed)
    {
        scan::ScanSettings settings;
        settings.deviceName = device;
        settings.mode = mode;
        settings.resolution = resolution;
        settings.area = area;
        settings.Save(scan::ScanSettings::DefaultPath());
    }

    // F1's dialog, driven as a person drives it: once `listed` holds for its device list (at once when
    // not given), the row of `device` is chosen and OK pressed. Whatever goes wrong, the dialog closes
    // with Cancel, so that F1 returns and the test can fail. The watch must live until F1 returns.
    [[nodiscard]] static DialogWatch ChooseInSourceDialog(const QString &device,
                                                          std::function<bool(QTreeWidget *)> listed = {})
    {
        return WhenShown(
            [] {
                QWidget *modal = QApplication::activeModalWidget();
                return modal && modal->inherits("scan::SourceDialog") ? modal : nullptr;
            },
            [device, listed = std::move(listed)](QWidget *dialog) {
                auto *buttons = dialog->findChild<QDialogButtonBox *>();
                QPushButton *ok = buttons->button(QDialogButtonBox::Ok);
                QPushButton *cancel = buttons->button(QDialogButtonBox::Cancel);
                auto *devices = dialog->findChild<QTreeWidget *>(QStringLiteral("devices"));
                QList<QTreeWidgetItem *> row;
                (void)QTest::qWaitFor(
                    [&] {
                        row = devices->findItems(device, Qt::MatchExactly, DeviceNameColumn);
                        return !row.isEmpty() && (!listed || listed(devices));
                    },
                    30000);
                if (row.isEmpty())
                    return QTest::mouseClick(cancel, Qt::LeftButton);
                devices->setCurrentItem(row.front());
                const bool ready = QTest::qWaitFor([ok] { return ok->isEnabled(); }, 30000);
                QTest::mouseClick(ready ? ok : cancel, Qt::LeftButton);
            });
    }
    static constexpr int DeviceNameColumn = 2;

    // The main window gets the focus back when the scan control's windows close.
    void Press(Qt::Key key)
    {
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        QVERIFY(QApplication::focusWidget());
        QTest::keyClick(QApplication::focusWidget(), key);
    }

    // For init(): no working file from the test before, and a window of its own.
    void OpenWindow()
    {
        workingFile = QCoreApplication::applicationDirPath() + QStringLiteral("/0.bmp");
        QFile::remove(workingFile);
        ShowWindow();
    }
    // A fresh main window, shown and active, over whatever the program folder holds.
    void ShowWindow()
    {
        form = std::make_unique<TForm1>();
        form->show();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
    }
    // For cleanup().
    void CloseWindow()
    {
        form.reset();
        QFile::remove(workingFile);
    }
};
