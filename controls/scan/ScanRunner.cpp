#include "ScanRunner.h"

#include "LineartSink.h"
#include "PageFile.h"
#include "ScanError.h"
#include "ScanProgressDialog.h"
#include "ScanSession.h"

#include <QThread>

#include <functional>

namespace scan
{

namespace
{

QString UnexpectedScanError()
{
    return QStringLiteral("掃描時發生未預期的錯誤");
}

// Runs `work` on its own thread while `dialog` is shown modally; the dialog's Cancel calls
// `cancel` (on this thread). Returns once the work has ended, however the dialog was closed.
void RunBehind(ScanProgressDialog &dialog, std::function<void()> work, const std::function<void()> &cancel)
{
    QObject::connect(&dialog, &ScanProgressDialog::CancelRequested, &dialog, cancel);
    const std::unique_ptr<QThread> thread(QThread::create(std::move(work)));
    QObject::connect(thread.get(), &QThread::finished, &dialog, &ScanProgressDialog::Finish);
    thread->start();
    dialog.exec();
    if (dialog.result() != QDialog::Accepted)
        cancel();
    thread->wait();
}

std::function<void(int)> ProgressTo(ScanProgressDialog &dialog)
{
    return [&dialog](int percent) {
        QMetaObject::invokeMethod(
            &dialog, [&dialog, percent] { dialog.SetPercent(percent); }, Qt::QueuedConnection);
    };
}

} // namespace

ScanResult RunScan(QWidget *parent, ScannerDevice &device, const ScanSettings &settings,
                   const QString &bmpPath)
{
    ScanSession session(device);
    ScanProgressDialog dialog(parent);
    dialog.SetText(QStringLiteral("正在掃描，請稍候…"));
    ScanResult result;
    RunBehind(
        dialog,
        [&] {
            result = OutcomeOf(
                [&] {
                    const AppliedSettings applied = device.ApplySettings(settings);
                    // The rows go into the file as they come; it takes the name only at commit.
                    PageFile page(bmpPath);
                    LineartSink lineart(page);
                    session.Scan(applied.dotsPerInch,
                                 applied.lineartFromGray ? static_cast<RowSink &>(lineart) : page,
                                 ProgressTo(dialog));
                    // A Cancel pressed after the last byte arrived still means "no new page".
                    page.Commit([&session] { return !session.IsCancelRequested(); });
                },
                UnexpectedScanError());
        },
        [&session] { session.Cancel(); });
    return result;
}

OpenResult OpenScanner(QWidget *parent, const QString &deviceName)
{
    ScanProgressDialog dialog(parent);
    dialog.SetText(QStringLiteral("正在連接掃描器，請稍候…"));
    OpenResult opened;
    // sane_open cannot be interrupted: Cancel waits for it and then closes the device again.
    RunBehind(
        dialog,
        [&] {
            opened.result = OutcomeOf([&] { opened.device = std::make_unique<ScannerDevice>(deviceName); },
                                      UnexpectedScanError());
        },
        [] {});
    if (dialog.IsCancelRequested()) {
        opened.device.reset();
        opened.result = {ScanResult::Outcome::Cancelled, ScanError::TextFor(SANE_STATUS_CANCELLED)};
    }
    return opened;
}

} // namespace scan
