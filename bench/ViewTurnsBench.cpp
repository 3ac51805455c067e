// How long one flip or quarter turn of the view takes, until the turned view is painted from the file,
// on A4 scans, against the 33 ms between two automatic key repeats. Reports medians; asserts nothing.

#include "ImgEditControl.h"
#include "ImgEditInterface.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

using automation::DispParams;
using automation::ExceptionInfo;
using automation::InvokeKind;
using automation::Variant;

// Returns nothing and drops the failure description, so a failed call goes unnoticed here; main
// makes its Display call directly for that reason.
void Invoke(imgedit::ImgEditControl &control, imgedit::DispId id, InvokeKind kind,
            std::vector<Variant> args = {})
{
    DispParams params{std::move(args), {}};
    // By the automation convention, a property's new value is passed as an argument named
    // DISPID_PROPERTYPUT.
    if (kind == InvokeKind::PropertyPut)
        params.namedArgs = {automation::DISPID_PROPERTYPUT};
    ExceptionInfo ignored;
    control.Invoke(static_cast<automation::DispId>(id), kind, params, nullptr, &ignored);
}

// Lets the window run until the view has painted all it shows from the file.
void UntilDrawn(imgedit::ImageView *view)
{
    // The limit ends the wait after 60 seconds if the view never reports itself drawn; the sample
    // taken then is about 60000 ms, not an error.
    QElapsedTimer limit;
    limit.start();
    do
        QApplication::processEvents();
    while (!view->Drawn() && limit.elapsed() < 60000);
}

// Takes a copy, as sorting reorders the samples. The list must not be empty; with the 31 samples
// taken below, the result is element 15, the true middle.
double MedianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

} // namespace

int main(int argc, char **argv)
{
    // Has to be set before the QApplication is constructed, which is when Qt picks its platform
    // plugin.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QTemporaryDir dir;
    std::printf("%-22s %12s %12s %12s\n", "page", "show (ms)", "flip (ms)", "rotate (ms)");
    const struct {
        const char *name;
        int dpi;
        QImage::Format format;
    } pages[] = {{"300 dpi grey", 300, QImage::Format_Grayscale8},
                 {"600 dpi colour", 600, QImage::Format_RGB888},
                 {"600 dpi lineart", 600, QImage::Format_Mono}};
    for (const auto &page : pages) {
        // A4 is 8.27 by 11.69 inches. Multiplying before dividing keeps the sum exact in integers:
        // 300 dpi gives 2481 by 3507 pixels, 600 dpi gives 4962 by 7014.
        QImage scan(page.dpi * 827 / 100, page.dpi * 1169 / 100, page.format);
        // A new QImage holds uninitialised pixels until it is filled.
        scan.fill(Qt::white);
        const QString path = dir.filePath(QStringLiteral("page.bmp"));
        if (!scan.save(path))
            std::printf("cannot write %s\n", page.name);

        QWidget window;
        window.resize(798, 502);
        imgedit::ImgEditControl control(nullptr);
        auto *view = static_cast<imgedit::ImageView *>(control.Activate(&window));
        view->resize(window.size());
        window.show();
        // At 50 % even the 300 dpi page, about 1240 by 1753 pixels, is larger than the window, so
        // the timings cover the visible part and not the whole page.
        Invoke(control, imgedit::DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});
        Invoke(control, imgedit::DispId::Image, InvokeKind::PropertyPut, {Variant::BStr(path)});
        QElapsedTimer timer;
        timer.start();
        DispParams none;
        ExceptionInfo failure;
        if (automation::Failed(control.Invoke(static_cast<automation::DispId>(imgedit::DispId::Display),
                                              InvokeKind::Method, none, nullptr, &failure)))
            std::printf("cannot show %s: %s\n", page.name, qPrintable(failure.description));
        UntilDrawn(view);
        const double showMs = static_cast<double>(timer.nsecsElapsed()) / 1e6;

        std::vector<double> flips, rotations;
        // Orientation is not reset between samples: each flip or turn starts from where the last
        // one left the page.
        for (int i = 0; i < 31; ++i) {
            timer.restart();
            Invoke(control, imgedit::DispId::FlipDisplayedImage, InvokeKind::Method);
            UntilDrawn(view);
            flips.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
            timer.restart();
            Invoke(control, imgedit::DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
            UntilDrawn(view);
            rotations.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e6);
        }
        // The show time is a single sample, while flip and rotate are medians of 31.
        std::printf("%-22s %12.1f %12.2f %12.2f\n", page.name, showMs, MedianMs(flips), MedianMs(rotations));
    }
    return 0;
}
