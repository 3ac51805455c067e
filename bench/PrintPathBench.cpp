// F5 through the main window, from the command to the job accepted by the print server, on A4 scans
// at 300 and 600 dpi, upright; set against the save path of the same scan (write-back, fitting, page
// written). Run it against a private print server: bench/print.sh starts one. Reports medians and the
// size of the job the printer received; asserts nothing.
// Usage: bench_print_path OUTPUT_PDF [RUNS]   (OUTPUT_PDF: where the default queue writes its jobs)

#include "Unit1.h"

#include "ImgEditInterface.h"
#include "MemoryReuse.h"
#include "ScanGenerator.h"

#include "BmpWriter.h"
#include "ProgramFolder.h"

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

void Show(TForm1 &form, const QString &file)
{
    automation::Control *view = form.ImgEdit1->HostedControl();
    automation::ExceptionInfo failure;
    automation::DispParams put{{automation::Variant::BStr(file)}, {automation::DISPID_PROPERTYPUT}};
    view->Invoke(automation::DispId(imgedit::DispId::Image), automation::InvokeKind::PropertyPut, put,
                 nullptr, &failure);
    automation::DispParams none;
    view->Invoke(automation::DispId(imgedit::DispId::Display), automation::InvokeKind::Method, none, nullptr,
                 &failure);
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
    std::printf("%-22s %10s %10s %12s %12s\n", "scan", "save ms", "print ms", "beyond ms", "job bytes");
    for (const bench::ScanRecipe &recipe : bench::StandardScans()) {
        if (recipe.dpi < 300)
            continue;
        const raster::Bitmap scan(std::make_shared<raster::Dib>(bench::MakeScan(recipe)));
        std::vector<double> saves, prints;
        qint64 jobBytes = 0;
        for (int run = 0; run < runs; ++run) {
            raster::SaveBitmapToFile(scan, QFile::encodeName(working).toStdString());
            ScanFileName = working;
            Show(*Form1, working);
            QElapsedTimer timer;
            timer.start();
            Form1->ImgEdit1->WriteDisplayedImage(working);
            {
                const std::unique_ptr<raster::Bitmap> page = Form1->FitImageToPage(working, 794, 1123);
                Form1->Image1->Picture().Bitmap().Assign(*page);
            }
            Form1->Image1->Picture().SaveToFile(saved);
            saves.push_back(Ms(timer));

            raster::SaveBitmapToFile(scan, QFile::encodeName(working).toStdString());
            Show(*Form1, working);
            QFile::remove(output);
            timer.restart();
            Form1->Button9Click(Form1);
            prints.push_back(Ms(timer));
            // The queue writes the job out once its filters have run; wait so runs do not overlap.
            for (int i = 0; i < 600 && !QFileInfo::exists(output); ++i)
                QThread::msleep(50);
            QThread::msleep(200);
            jobBytes = QFileInfo(output).size();
        }
        const double save = Median(saves), print = Median(prints);
        std::printf("%-22s %10.1f %10.1f %12.1f %12lld\n", recipe.Name().c_str(), save, print, print - save,
                    static_cast<long long>(jobBytes));
    }
    QFile::remove(saved);
    QFile::remove(working);
    delete Form1;
    Form1 = nullptr;
    return 0;
}
