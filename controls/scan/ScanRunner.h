#pragma once

#include "ScanResult.h"
#include "ScanSettings.h"
#include "ScannerDevice.h"

#include <QString>

#include <memory>

class QWidget;

namespace scan
{

struct OpenResult {
    ScanResult result;
    std::unique_ptr<ScannerDevice> device; // set when the result succeeded
};

// Scans one page with `device` and `settings` (source, mode, resolution, area) and writes
// it to `bmpPath` as a BMP file (see PageFile). SANE is read on a worker thread behind a modal
// progress window with Cancel, so the user interface keeps painting. When the scan is cancelled
// or fails, no file is left behind and a file already at `bmpPath` is untouched. Shows no message
// box: the caller decides what to say (see ShowScanError). Call on the user-interface thread;
// `device` must not be used elsewhere meanwhile.
ScanResult RunScan(QWidget *parent, ScannerDevice &device, const ScanSettings &settings,
                   const QString &bmpPath);

// Opens the named device, or the first one found when `deviceName` is empty, on a worker thread
// behind the same progress window: finding and opening a network scanner can take seconds.
OpenResult OpenScanner(QWidget *parent, const QString &deviceName);

// The scan control's own error box: a critical message, caption "Parvela", one OK button.
void ShowScanError(QWidget *parent, const QString &message);

} // namespace scan
