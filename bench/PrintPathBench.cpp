// F5 through the main window, from the command to the job accepted by the print server, on A4 scans
// at 300, 600 and 1200 dpi, upright and after a quarter turn; set against the save path of the same scan
// after its dialog (write-back, fitting, page written), from a working file laid out as the write-back
// writes it. Run it against a private print server:
// bench/print.sh starts one. Reports medians, the longest time F5 kept the window's thread from a turn
// of its event loop, and the size of the job the printer received; asserts nothing.
// Usage: bench_print_path OUTPUT_PDF [RUNS]   (OUTPUT_PDF: where the default queue writes its jobs)

#include "Unit1.h"
#include "WriteBackFitAndAssign.h"

#include "GuiStall.h"
#include "MemoryReuse.h"
#include "ScanGenerator.h"
#include "WindowDriver.h"

#include "ProgramFolder.h"
#include "TurnedCopy.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace
{

double Median(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

double Ms(const QElapsedTimer &timer)
{
    return static_cast<double>(timer.nsecsElapsed()) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    // The allocator as the program sets it up.
    KeepFreedBuffersForReuse();
    if (argc < 2) {
        std::fputs("usage: bench_print_path OUTPUT_PDF [RUNS]\n", stderr);
        return 2;
    }
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QGuiApplication::setApplicationDisplayName(QStringLiteral("Parvela"));
    const QString output = QString::fromLocal8Bit(argv[1]);
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 9;
    const QString working = toolkit::ProgramFolder() + QStringLiteral("/0.bmp");
    const QString saved = toolkit::ProgramFolder() + QStringLiteral("/bench-saved.bmp");

    Form1 = new TForm1;
    Form1->show();
    bench::GuiStall stall;
    std::vector<bench::ScanRecipe> scans;
    for (const bench::ScanRecipe &recipe : bench::StandardScans())
        if (recipe.dpi >= 300)
            scans.push_back(recipe);
    scans.push_back({bench::ScanKind::Colour, 1200});
    std::printf("%-22s %-5s %10s %10s %12s %14s %12s\n", "scan", "turn", "save ms", "print ms", "beyond ms",
                "longest stall", "job bytes");
    for (const bench::ScanRecipe &recipe : scans) {
        const auto scan = std::make_shared<raster::Dib>(bench::MakeScan(recipe));
        // The layout the write-back gives the file, so that an upright command has nothing to rewrite.
        const auto writeWorkingFile = [&scan, &working] {
            raster::WriteTurnedBitmap([&scan] { return std::make_unique<raster::DibRows>(*scan); },
                                      scan->Format(), 0, QFile::encodeName(working).toStdString());
        };
        for (const int quarterTurns : {0, 1}) {
            std::vector<double> saves, prints, stalls;
            qint64 jobBytes = 0;
            for (int run = 0; run < runs; ++run) {
                writeWorkingFile();
                ScanFileName = working;
                bench::ShowInView(*Form1, working);
                if (quarterTurns)
                    Form1->ImgEdit1->RotateDisplayedImage();
                QElapsedTimer timer;
                timer.start();
                page::WriteBackFitAndAssign(*Form1);
                Form1->Image1->Picture().SaveToFile(saved);
                saves.push_back(Ms(timer));

                writeWorkingFile();
                bench::ShowInView(*Form1, working);
                if (quarterTurns)
                    Form1->ImgEdit1->RotateDisplayedImage();
                QFile::remove(output);
                stall.Start();
                timer.restart();
                Form1->Button9Click(Form1);
                prints.push_back(Ms(timer));
                stalls.push_back(stall.Stop());
                // The queue writes the job out once its filters have run; wait so runs do not overlap.
                for (int i = 0; i < 600 && !QFileInfo::exists(output); ++i)
                    QThread::msleep(50);
                QThread::msleep(200);
                jobBytes = QFileInfo(output).size();
            }
            const double save = Median(saves), print = Median(prints);
            std::printf("%-22s %-5s %10.1f %10.1f %12.1f %11.1f ms %12lld\n", recipe.Name().c_str(),
                        quarterTurns ? "90" : "none", save, print, print - save, Median(stalls),
                        static_cast<long long>(jobBytes));
            std::fflush(stdout);
        }
    }
    QFile::remove(saved);
    QFile::remove(working);
    delete Form1;
    Form1 = nullptr;
    return 0;
}
