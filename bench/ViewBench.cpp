// The view's heavy moments on A4 scans, each set against a floor measured in the same run:
//   show        Display of a scan just written, until every visible device pixel is painted from the
//               file, at 150 to 1200 dpi in 1, 8 and 24 bits; floor: read the part of the file the view
//               shows once, a row's slice at a time, and fill a buffer of the visible device pixels once.
//   repaint     the shown screen painted again from the tiles the view holds, through the same widget
//               path: the part of show that is painting and handing the pixels to the window.
//   turn        F4, until the turned view is painted again (median of the four quarter turns).
//   busy        the longest the GUI thread spent on one event or call while showing, scrolling to the
//               page's end and back with the keys, and turning: against a frame's 50 ms budget.
//   held        the most memory the view held by its own count, against two screens of device pixels
//               at 4 bytes each plus 16 MB.
//   write-back  WriteDisplayedImage for each orientation F3 and F4 reach (300 and 600 dpi); floor: read
//               the scan once and write it once to a new file made durable and renamed into place.
// --ratio R runs everything on a screen of R device pixels per logical pixel (QT_SCALE_FACTOR).
// With --memory KIND DPI (KIND lineart, grey or colour) it instead scans one page with the SANE test
// scanner as F2 does (the scan, then the page shown at 50 %), writes it back and saves the fitted page
// as F6 does, and reports the peak resident memory those took beyond what the process held before,
// against the scan file's size. bench/view.sh runs both. Reports medians; asserts nothing.
// Usage: bench_view [--ratio R] [RUNS [SCAN]]   |   bench_view --memory KIND DPI
// (SCAN: only the scans whose name holds it, such as 600dpi-grey)

#include "ImgEditControl.h"
#include "ImgEditInterface.h"
#include "MemoryReuse.h"

#include "BmpLayout.h"
#include "BmpWriter.h"
#include "ByteSource.h"
#include "PageFitting.h"
#include "ScanGenerator.h"
#include "ScanRunner.h"
#include "ScannerDevice.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QScreen>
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

// Times every event the GUI thread handles, keeping the longest: how long the window could not answer.
class TimedApplication : public QApplication
{
  public:
    using QApplication::QApplication;

    bool notify(QObject *receiver, QEvent *event) override
    {
        if (m_depth++ > 0) {
            const bool handled = QApplication::notify(receiver, event);
            --m_depth;
            return handled;
        }
        QElapsedTimer timer;
        timer.start();
        const bool handled = QApplication::notify(receiver, event);
        --m_depth;
        Busy(timer);
        return handled;
    }

    void Busy(const QElapsedTimer &timer) { m_longestNs = std::max(m_longestNs, timer.nsecsElapsed()); }
    double TakeLongestMs()
    {
        const double ms = static_cast<double>(m_longestNs) / 1e6;
        m_longestNs = 0;
        return ms;
    }

  private:
    int m_depth = 0;
    qint64 m_longestNs = 0;
};

TimedApplication *App()
{
    return static_cast<TimedApplication *>(QCoreApplication::instance());
}

// The edit control in a shown window the size of the program's view.
struct ViewWindow {
    QWidget window;
    imgedit::ImgEditControl control{nullptr};
    imgedit::ImageView *view = nullptr;

    ViewWindow()
    {
        window.resize(798, 502);
        view = static_cast<imgedit::ImageView *>(control.Activate(&window));
        view->resize(window.size());
        window.show();
    }
};

// Lets the window run until the view has painted all it shows from the file.
void UntilDrawn(imgedit::ImageView *view)
{
    QElapsedTimer limit;
    limit.start();
    do
        QApplication::processEvents();
    while (!view->Drawn() && limit.elapsed() < 60000);
}

// A call made straight on the GUI thread, timed as an event would be.
template <class Call> void OnGuiThread(Call call)
{
    QElapsedTimer timer;
    timer.start();
    call();
    App()->Busy(timer);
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

// Reads what the view shows of the file at its top left once, a row's slice at a time, and fills a
// buffer of the visible device pixels once.
void ReadVisibleOnce(const std::string &file, QSize deviceView, double deviceScale)
{
    raster::FileByteSource source(file);
    const raster::BmpLayout layout = raster::ReadBmpLayout(source);
    const raster::DibFormat &format = layout.format;
    const int columns = std::min(format.width, int(std::ceil(deviceView.width() / deviceScale)));
    const int lines = std::min(format.height, int(std::ceil(deviceView.height() / deviceScale)));
    const std::size_t slice = (std::size_t(columns) * std::size_t(format.bitsPerPixel) + 7) / 8;
    static std::vector<char> buffer;
    buffer.resize(slice);
    for (int line = 0; line < lines; ++line)
        source.ReadAt(layout.pixelOffset + std::uint64_t(format.StorageRow(line)) * format.Stride(),
                      buffer.data(), slice);
    // The screen's device pixels are four bytes whatever the scan's depth.
    QImage visible(deviceView.boundedTo(QSize(int(std::lround(format.width * deviceScale)),
                                              int(std::lround(format.height * deviceScale)))),
                   QImage::Format_RGB32);
    visible.fill(0xFFFFFFFF);
}

void Row(const std::string &scan, double ratio, const char *measure, double floor, double value)
{
    std::printf("%-20s %5.1f %-10s %10.2f %10.2f %7.2f\n", scan.c_str(), ratio, measure, floor, value,
                value / floor);
}

void ShowTimings(const bench::ScanRecipe &recipe, const std::string &working, int runs)
{
    ViewWindow shown;
    imgedit::ImgEditControl &control = shown.control;
    imgedit::ImageView *view = shown.view;
    Invoke(control, imgedit::DispId::Zoom, InvokeKind::PropertyPut, {Variant::R4(50.0f)});
    QApplication::processEvents();
    const double ratio = view->devicePixelRatioF();
    const QSize deviceView(qRound(view->viewport()->width() * ratio),
                           qRound(view->viewport()->height() * ratio));

    std::vector<double> floors, shows, repaints, turns;
    App()->TakeLongestMs();
    std::size_t held = 0;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        ReadVisibleOnce(working, deviceView, 0.5 * ratio);
        floors.push_back(Ms(timer));
        timer.restart();
        OnGuiThread([&] { Show(control, working); });
        UntilDrawn(view);
        shows.push_back(Ms(timer));
        held = std::max(held, view->HeldBytes());
        // The same screen painted again from the tiles now held: what painting and handing the
        // window's pixels on costs, without any drawing from the file.
        timer.restart();
        OnGuiThread([&] { view->viewport()->repaint(); });
        repaints.push_back(Ms(timer));
    }
    // Scrolling to the end of the page and back with the keys, then each quarter turn.
    for (const int key : {Qt::Key_PageDown, Qt::Key_End, Qt::Key_PageUp, Qt::Key_Home}) {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(view, &press);
        UntilDrawn(view);
        held = std::max(held, view->HeldBytes());
    }
    for (int turn = 0; turn < 4; ++turn) {
        QElapsedTimer timer;
        timer.start();
        OnGuiThread([&] {
            Invoke(control, imgedit::DispId::RotateDisplayedImage, InvokeKind::Method, {Variant::Omitted()});
        });
        UntilDrawn(view);
        turns.push_back(Ms(timer));
        held = std::max(held, view->HeldBytes());
    }
    const double busy = App()->TakeLongestMs();
    const QSize screen = view->screen()->geometry().size();
    const double bound = 2.0 * (screen.width() * ratio) * (screen.height() * ratio) * 4 + double(16 << 20);
    const double floor = Median(floors);
    Row(recipe.Name(), ratio, "show", floor, Median(shows));
    Row(recipe.Name(), ratio, "repaint", floor, Median(repaints));
    Row(recipe.Name(), ratio, "turn", floor, Median(turns));
    Row(recipe.Name(), ratio, "busy", 50.0, busy);
    Row(recipe.Name(), ratio, "held MB", bound / double(1 << 20), double(held) / double(1 << 20));
}

int Timings(int runs, const std::string &only)
{
    QTemporaryDir dir(QDir::currentPath() + QStringLiteral("/view-bench-XXXXXX"));
    const std::string working = dir.filePath(QStringLiteral("0.bmp")).toStdString();
    const std::string other = dir.filePath(QStringLiteral("other.bmp")).toStdString();
    const std::string floorCopy = dir.filePath(QStringLiteral("floor.bmp")).toStdString();
    std::printf("%-20s %5s %-10s %10s %10s %7s\n", "scan", "ratio", "measure", "floor", "value", "ratio");
    std::vector<bench::ScanRecipe> scans = bench::StandardScans();
    for (const bench::ScanKind kind :
         {bench::ScanKind::OneBit, bench::ScanKind::Grey, bench::ScanKind::Colour})
        scans.push_back({kind, 1200});
    for (const bench::ScanRecipe &recipe : scans) {
        if (recipe.Name().find(only) == std::string::npos)
            continue;
        {
            const raster::Bitmap scan(std::make_shared<raster::Dib>(bench::MakeScan(recipe)));
            raster::SaveBitmapToFile(scan, working);
        }
        ShowTimings(recipe, working, runs);
        if (recipe.dpi < 300 || recipe.dpi > 600)
            continue;

        ViewWindow shown;
        imgedit::ImgEditControl &control = shown.control;
        const double ratio = shown.view->devicePixelRatioF();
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
            std::snprintf(measure, sizeof measure, "write %d", 90 * turns);
            Row(recipe.Name(), ratio, measure, floor, write);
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
    imgedit::ImageView *view = shown.view;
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
        UntilDrawn(view);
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
    if (argc > 2 && std::strcmp(argv[1], "--ratio") == 0) {
        qputenv("QT_SCALE_FACTOR", argv[2]);
        argv[2] = argv[0];
        argc -= 2;
        argv += 2;
    }
    TimedApplication app(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--memory") == 0)
        return Memory(QString::fromLocal8Bit(argv[2]), std::atoi(argv[3]));
    return Timings(argc > 1 ? std::max(3, std::atoi(argv[1])) : 7, argc > 2 ? argv[2] : "");
}
