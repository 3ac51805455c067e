#pragma once

// What the tests that scan through the real main window share: a fresh window in the real program
// folder for each test, the scanner F2 uses, and keys typed where a person types.

#include "Unit1.h"

#include "ScanSettings.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QObject>
#include <QTest>

#include <memory>

class ScanningWindowTest : public QObject
{
  protected:
    std::unique_ptr<TForm1> form;
    QString workingFile;

    // SANE reads its configuration folder once per process, so which scanners exist is chosen in the
    // test's environment; this picks one of them as the scan control's settings file remembers it.
    static void ChooseDevice(const QString &device, scan::ColorMode mode, int resolution = 50)
    {
        scan::ScanSettings settings;
        settings.deviceName = device;
        settings.mode = mode;
        settings.resolution = resolution;
        settings.save(scan::ScanSettings::defaultPath());
    }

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
