// The save command after its dialog, through the main window: the view written back over the working
// file, the page fitted from it and given to the holder, and the page written; on A4 scans from 150 to
// 1200 dpi, upright and after a quarter turn, from a working file as the scan writes it, from one a
// write-back wrote (the next copy of the same view) and from one another program wrote bottom row
// first. Each is set against a floor program that does
// the least I/O a write-back must: read the scan, write it back once, write the page, each write made
// durable as the command's are. Also reports the longest time the window's thread went without a turn
// of its event loop. Reports medians; asserts nothing.
// Usage: bench_save_path [RUNS [SCAN]]   (SCAN: only the scans whose name holds it, such as 1200dpi)

#include "WriteBackFitAndAssign.h"

#include "GuiStall.h"
#include "ScanGenerator.h"
#include "WindowDriver.h"

#include "BmpWriter.h"
#include "ByteSink.h"
#include "MemoryReuse.h"
#include "ProgramFolder.h"
#include "TurnedCopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>

#include <algorithm>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace
{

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

// The scan control's layout: top line first, every colour counted important.
void WriteAsTheScanDoes(const raster::Dib &scan, const std::string &fileName)
{
    raster::DibFormat format = scan.Format();
    format.order = raster::RowOrder::TopDown;
    files::MemorySink headers;
    raster::WriteBitmapHeaders(format, raster::kWorkingFileStyle, headers);
    const int fd = open(fileName.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0666);
    files::FileSink sink(fd);
    sink.Write(headers.Bytes().data(), headers.Bytes().size());
    for (int y = 0; y < scan.Height(); ++y)
        sink.Write(scan.ScanLine(y), scan.Stride());
    sink.Flush();
    // On the disk, as the scan leaves its page: else the write-back runs while the system still writes
    // the scan out.
    fdatasync(fd);
    close(fd);
}

enum class Start { AsScanned, AsWrittenBack, BottomUp };

const char *StartName(Start start)
{
    switch (start) {
    case Start::AsScanned:
        return "as scanned";
    case Start::AsWrittenBack:
        return "written back";
    default:
        return "bottom-up";
    }
}

} // namespace

int main(int argc, char **argv)
{
    // The allocator as the program sets it up.
    KeepFreedBuffersForReuse();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvela"));
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 9;
    const std::string only = argc > 2 ? argv[2] : "";
    const QString working = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
    const std::string workingName = QFile::encodeName(working).toStdString();
    const QString saved = toolkit::ProgramFolder() + QStringLiteral("/bench-saved.bmp");
    const std::string floorScan =
        QFile::encodeName(toolkit::ProgramFolder()).toStdString() + "/bench-floor.bmp";
    const std::string floorPage = QFile::encodeName(saved).toStdString();

    Form1 = new TForm1;
    Form1->show();
    bench::GuiStall stall;
    std::vector<bench::ScanRecipe> scans = bench::StandardScans();
    for (const bench::ScanKind kind :
         {bench::ScanKind::OneBit, bench::ScanKind::Grey, bench::ScanKind::Colour})
        scans.push_back({kind, 1200});

    std::printf("%-22s %-13s %-5s %10s %10s %7s %14s\n", "scan", "working file", "turn", "floor ms",
                "save ms", "ratio", "longest stall");
    for (const bench::ScanRecipe &recipe : scans) {
        if (recipe.Name().find(only) == std::string::npos)
            continue;
        const auto scan = std::make_shared<raster::Dib>(bench::MakeScan(recipe));
        const raster::Bitmap bitmap(scan);
        for (const Start start : {Start::AsScanned, Start::AsWrittenBack, Start::BottomUp}) {
            for (const int quarterTurns : {0, 1}) {
                std::vector<double> floors, saves, stalls;
                for (int run = 0; run < runs; ++run) {
                    if (start == Start::AsScanned)
                        WriteAsTheScanDoes(*scan, workingName);
                    else if (start == Start::AsWrittenBack)
                        raster::WriteTurnedBitmap(
                            [&scan] { return std::make_unique<raster::DibRows>(*scan); }, scan->Format(), 0,
                            workingName);
                    else
                        raster::SaveBitmapToFile(bitmap, workingName);
                    raster::SaveBitmapToFile(bitmap, floorScan);
                    ScanFileName = working;
                    bench::ShowInView(*Form1, working);
                    if (quarterTurns)
                        Form1->ImgEdit1->RotateDisplayedImage();

                    QElapsedTimer timer;
                    timer.start();
                    Floor(floorScan, floorPage);
                    floors.push_back(Ms(timer));

                    stall.Start();
                    timer.restart();
                    page::WriteBackFitAndAssign(*Form1);
                    Form1->Image1->Picture().SaveToFile(saved);
                    saves.push_back(Ms(timer));
                    stalls.push_back(stall.Stop());
                }
                const double floorMs = Median(floors), saveMs = Median(saves);
                std::printf("%-22s %-13s %-5s %10.1f %10.1f %7.2f %11.1f ms\n", recipe.Name().c_str(),
                            StartName(start), quarterTurns ? "90" : "none", floorMs, saveMs, saveMs / floorMs,
                            Median(stalls));
                std::fflush(stdout);
            }
        }
    }
    QFile::remove(saved);
    QFile::remove(working);
    QFile::remove(QString::fromStdString(floorScan));
    delete Form1;
    Form1 = nullptr;
    return 0;
}
