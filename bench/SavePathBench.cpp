// The save command after its dialog: the view written back over the working file, the page fitted
// from it and the page written, on the nine standard A4 scans, upright and after a quarter turn. Each
// is set against a floor program that does the least I/O the command must: read the scan, write it
// back once, write the page, each write made durable as the command's are. Reports medians, the ratio
// and where the time goes; asserts nothing.
// Usage: bench_save_path [RUNS [SCAN]]   (SCAN: only the scans whose name holds it, such as 150dpi-1bit)

#include "ImgEditControl.h"
#include "ImgEditInterface.h"
#include "MemoryReuse.h"

#include "BmpWriter.h"
#include "PageFitting.h"
#include "ScanGenerator.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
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

double Ms(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Writes size bytes, the buffer over and over when size is larger.
void WriteAll(int fd, const std::vector<char> &bytes, std::size_t size)
{
    while (size > 0) {
        const ssize_t n = write(fd, bytes.data(), std::min(bytes.size(), size));
        if (n <= 0)
            return;
        size -= static_cast<std::size_t>(n);
    }
}

// Reads the scan once and writes as many bytes back, then a page file's worth, each through a new file
// flushed to disk and renamed into place, through one buffer touched once.
void Floor(const std::string &scan, const std::string &page)
{
    static std::vector<char> buffer(1 << 20, 'B');
    const auto replace = [](const std::string &name, int in, std::size_t size) {
        const std::string temporary = name + ".tmp";
        const int out = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
        if (in >= 0) {
            for (ssize_t n; (n = read(in, buffer.data(), buffer.size())) > 0;)
                WriteAll(out, buffer, static_cast<std::size_t>(n));
        } else {
            WriteAll(out, buffer, size);
        }
        fdatasync(out);
        close(out);
        rename(temporary.c_str(), name.c_str());
    };
    const int in = open(scan.c_str(), O_RDONLY);
    replace(scan, in, 0);
    close(in);
    replace(page, -1, 894986);
}

} // namespace

int main(int argc, char **argv)
{
    // The allocator as the program sets it up.
    KeepFreedBuffersForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/save-bench-XXXXXX"));
    const std::string working = dir.filePath(QStringLiteral("0.bmp")).toStdString();
    const std::string saved = dir.filePath(QStringLiteral("saved.bmp")).toStdString();
    const std::string floorScan = dir.filePath(QStringLiteral("floor-scan.bmp")).toStdString();

    std::printf("%-22s %-6s %10s %10s %7s %12s %10s %10s\n", "scan", "turn", "floor ms", "save ms", "ratio",
                "write-back", "fit", "page");
    const std::string only = argc > 2 ? argv[2] : "";
    for (const bench::ScanRecipe &recipe : bench::StandardScans()) {
        if (recipe.Name().find(only) == std::string::npos)
            continue;
        const raster::Bitmap scan(std::make_shared<raster::Dib>(bench::MakeScan(recipe)));
        for (const int quarterTurns : {0, 1}) {
            std::vector<double> floors, totals, writeBacks, fits, pages;
            for (int run = 0; run < runs; ++run) {
                raster::SaveBitmapToFile(scan, working);
                raster::SaveBitmapToFile(scan, floorScan);
                imgedit::ImgEditControl control(nullptr);
                Invoke(control, imgedit::DispId::Image, InvokeKind::PropertyPut,
                       {Variant::BStr(QString::fromStdString(working))});
                Invoke(control, imgedit::DispId::Display, InvokeKind::Method);
                if (quarterTurns)
                    Invoke(control, imgedit::DispId::RotateDisplayedImage, InvokeKind::Method,
                           {Variant::Omitted()});

                QElapsedTimer timer;
                timer.start();
                Floor(floorScan, saved);
                floors.push_back(Ms(timer));

                timer.restart();
                // Automation's order: the last argument first.
                Invoke(control, imgedit::DispId::WriteDisplayedImage, InvokeKind::Method,
                       {Variant::Omitted(), Variant::Omitted(), Variant::Omitted(), Variant::Omitted(),
                        Variant::Omitted(), Variant::BStr(QString::fromStdString(working))});
                const double writeBack = Ms(timer);
                const std::unique_ptr<raster::Bitmap> page =
                    page::FitImageToPage(working, page::kPageWidth, page::kPageHeight);
                const double fit = Ms(timer) - writeBack;
                raster::SaveBitmapToFile(*page, saved);
                const double total = Ms(timer);
                totals.push_back(total);
                writeBacks.push_back(writeBack);
                fits.push_back(fit);
                pages.push_back(total - writeBack - fit);
            }
            const double floorMs = Median(floors);
            const double saveMs = Median(totals);
            std::printf("%-22s %-6s %10.1f %10.1f %7.2f %12.1f %10.1f %10.1f\n", recipe.Name().c_str(),
                        quarterTurns ? "90" : "none", floorMs, saveMs, saveMs / floorMs, Median(writeBacks),
                        Median(fits), Median(pages));
        }
    }
    return 0;
}
