// The view's two heavy moments, on A4 scans at 300 and 600 dpi in 1, 8 and 24 bits, each set against a
// floor measured in the same run:
//   show        Display of a scan just written, until the page is painted at 50 %; floor: read the scan
//               file once and fill a fresh buffer of the shown size once.
//   write-back  WriteDisplayedImage for each orientation F3 and F4 reach; floor: read the scan once and
//               write it once to a new file made durable and renamed into place, as the control's is.
// With --memory KIND DPI (KIND lineart, grey or colour) it instead scans one page with the SANE test
// scanner as F2 does (the scan, then the page shown at 50 %), writes it back and saves the fitted page
// as F6 does, and reports the peak resident memory those took beyond what the process held before,
// against the scan file's size. bench/view.sh runs both. Reports medians; asserts nothing.
// Usage: bench_view [RUNS [SCAN]]   |   bench_view --memory KIND DPI
// (SCAN: only the scans whose name holds it, such as 600dpi-grey)

#include "ImgEditControl.h"
#include "ImgEditInterface.h"
#include "MemoryReuse.h"

#include "BmpWriter.h"
#include "PageFitting.h"
#include "ScanGenerator.h"
#include "ScanRunner.h"
#include "ScannerDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

using automation::DispParams;
using automation::ExceptionInfo;
using automation::InvokeKind;
using automation::Variant;

bool Invoke(imgedit::ImgEditControl &control, imgedit::DispId id, InvokeKind kind,
            std::vector<Variant> args = {})
{
    DispParams params{std::move(args), {}};
    if (kind == InvokeKind::PropertyPut)
        params.namedArgs = {automation::DISPID_PROPERTYPUT};
    ExceptionInfo failure;
    if (automation::Failed(
            control.Invoke(static_cast<automation::DispId>(id), kind, params, nullptr, &failure))) {
        std::fprintf(stderr, "call %d failed: %s\n", int(id), qPrintable(failure.description));
        return false;
    }
    return true;
}

bool Show(imgedit::ImgEditControl &control, const std::string &file)
{
    Invoke(control, imgedit::DispId::Image, InvokeKind::PropertyPut,
           {Variant::BStr(QString::fromStdString(file))});
    return Invoke(control, imgedit::DispId::Display, InvokeKind::Method);
}

bool WriteBack(imgedit::ImgEditControl &control, const std::string &file)
{
    const Variant o = Variant::Omitted();
    return Invoke(control, imgedit::DispId::WriteDisplayedImage, InvokeKind::Method,
                  {o, o, o, o, o, Variant::BStr(QString::fromStdString(file))});
}

// The edit control in a shown window the size of the program's view.
struct ViewWindow {
    QWidget window;
    imgedit::ImgEditControl control{nullptr};
    QWidget *view = nullptr;

    ViewWindow()
    {
        window.resize(798, 502);
        view = control.Activate(&window);
        view->resize(window.size());
        window.show();
    }
};

double Ms(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Reads the whole file through one buffer; copies it to `copy` when given, made durable and renamed
// into place.
void ReadOnce(const std::string &file, const std::string &copy = {})
{
    static std::vector<char> buffer(std::size_t{1} << 20);
    const int in = open(file.c_str(), O_RDONLY);
    const std::string temporary = copy + ".tmp";
    const int out = copy.empty() ? -1 : open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
        if (out >= 0 && write(out, buffer.data(), std::size_t(n)) != n)
            std::fputs("floor write failed\n", stderr);
    close(in);
    if (out >= 0) {
        fdatasync(out);
        close(out);
        rename(temporary.c_str(), copy.c_str());
    }
}

// The shown picture of a scan: half its sides, one byte a pixel for lineart and grey, four for colour.
QImage FreshShownBuffer(const raster::Dib &scan)
{
    QImage buffer((scan.Width() + 1) / 2, (scan.Height() + 1) / 2,
                  scan.BitsPerPixel() == 24 ? QImage::Format_RGB32 : QImage::Format_Grayscale8);
    buffer.fill(0xFF);
    return buffer;
}

int Timings(int runs, const std::string &only)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/view-bench-XXXXXX"));
    const std::string working = dir.filePath(QStringLiteral("0.bmp")).toStdString();
    const std::string other = dir.filePath(QStringLiteral("other.bmp")).toStdString();
    const std::string floorCopy = dir.filePath(QStringLiteral("floor.bmp")).toStdString();
    std::printf("%-20s %-9s %10s %10s %7s\n", "scan", "measure", "floor ms", "ms", "ratio");
    for (const bench::ScanRecipe &recipe : bench::StandardScans()) {
        if (recipe.dpi < 300 || recipe.Name().find(only) == std::string::npos)
            continue;
        const raster::Bitmap scan(std::make_shared<raster::Dib>(bench::MakeScan(recipe)));
        raster::SaveBitmapToFile(scan, working);

        ViewWindow shown;
        imgedit::ImgEditControl &control = shown.control;
        QWidget *view = shown.view;
        Invoke(control, imgedit::DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});

        std::vector<double> showFloors, shows;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            ReadOnce(working);
            const QImage buffer = FreshShownBuffer(*scan.Raster());
            showFloors.push_back(Ms(timer));
            timer.restart();
            Show(control, working);
            view->grab();
            shows.push_back(Ms(timer));
        }
        const double showFloor = Median(showFloors), show = Median(shows);
        std::printf("%-20s %-9s %10.1f %10.1f %7.2f\n", recipe.Name().c_str(), "show", showFloor, show,
                    show / showFloor);

        for (int turns = 0; turns < 4; ++turns) {
            std::vector<double> floors, writes;
            for (int run = 0; run < runs; ++run) {
                Show(control, working);
                for (int i = 0; i < turns; ++i)
                    Invoke(control, imgedit::DispId::RotateDisplayedImage, InvokeKind::Method,
                           {Variant::Omitted()});
                QElapsedTimer timer;
                timer.start();
                ReadOnce(working, floorCopy);
                floors.push_back(Ms(timer));
                timer.restart();
                WriteBack(control, other);
                writes.push_back(Ms(timer));
            }
            const double floor = Median(floors), write = Median(writes);
            char measure[16];
            std::snprintf(measure, sizeof measure, "turn %d", 90 * turns);
            std::printf("%-20s %-9s %10.1f %10.1f %7.2f\n", recipe.Name().c_str(), measure, floor, write,
                        write / floor);
        }
    }
    return 0;
}

long StatusKb(const char *field)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::size_t length = std::strlen(field);
    while (std::getline(status, line))
        if (line.compare(0, length, field) == 0)
            return std::stol(line.substr(length + 1));
    return -1;
}

int Memory(const QString &kind, int dpi)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/view-memory-XXXXXX"));
    const QString working = dir.filePath(QStringLiteral("0.bmp"));
    const std::string saved = dir.filePath(QStringLiteral("saved.bmp")).toStdString();
    scan::ScanSettings settings;
    settings.deviceName = QStringLiteral("test:0");
    settings.resolution = dpi;
    settings.mode = kind == QLatin1String("lineart") ? scan::ColorMode::Lineart
                    : kind == QLatin1String("grey")  ? scan::ColorMode::Gray
                                                     : scan::ColorMode::Color;

    ViewWindow shown;
    imgedit::ImgEditControl &control = shown.control;
    QWidget *view = shown.view;
    scan::ScannerDevice device(settings.deviceName);
    QApplication::processEvents();

    // The first copy of a run also pays for loading the progress window's fonts and the like; a copy
    // after it shows what each further copy costs.
    for (const char *copy : {"first copy", "next copy"}) {
        // The peak from here on: writing 5 to clear_refs resets the high-water mark to what is resident
        // now.
        std::ofstream("/proc/self/clear_refs") << "5";
        const long before = StatusKb("VmRSS:");
        QElapsedTimer timer;
        timer.start();
        const scan::ScanResult result = scan::RunScan(&shown.window, device, settings, working);
        if (!result.Succeeded()) {
            std::fprintf(stderr, "scan failed: %s\n", qPrintable(result.message));
            return 1;
        }
        const double scanMs = Ms(timer);
        timer.restart();
        Invoke(control, imgedit::DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});
        Show(control, working.toStdString());
        view->grab();
        const double showMs = Ms(timer);
        const long afterScan = StatusKb("VmHWM:");
        WriteBack(control, working.toStdString());
        {
            const std::unique_ptr<raster::Bitmap> page =
                page::FitImageToPage(working.toStdString(), page::kPageWidth, page::kPageHeight);
            raster::SaveBitmapToFile(*page, saved);
        }
        const long peak = StatusKb("VmHWM:");
        const double fileKb = double(QFileInfo(working).size()) / 1024.0;
        std::printf(
            "%-8s %4d dpi %-10s file %7.0f kB  scan %5.0f ms  shown in %5.1f ms  peak growth: F2 %6ld kB, "
            "F2+F6 %6ld kB  %.2f of the file\n",
            qPrintable(kind), dpi, copy, fileKb, scanMs, showMs, afterScan - before, peak - before,
            double(peak - before) / fileKb);
    }
    return 0;
}

} // namespace

int main(int argc, char **argv)
{
    // The allocator as the program sets it up.
    KeepFreedBuffersForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return Memory(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    return Timings(argc > 1 ? std::max(3, std::atoi(argv[1])) : 7, argc > 2 ? argv[2] : "");
}
