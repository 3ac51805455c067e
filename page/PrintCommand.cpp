// The print command of the main window (F5): the page the view shows, fitted into an A4 page and
// stretched over the whole printable area of the current printer, as a one-page job.

#include "Unit1.h"

#include "WriteBackFitAndAssign.h"

#include "BmpInfoHeader.h"
#include "DibCopy.h"

#include "Error.h"
#include "PrintJob.h"
#include "Printer.h"
#include "StretchDIBits.h"

#include <QFileInfo>

#include <cstdint>
#include <memory>
#include <new>

namespace
{

// A memory block of the device-independent copy, released when the command ends.
std::unique_ptr<std::uint8_t[]> AllocateBlock(std::uint32_t size)
{
    std::unique_ptr<std::uint8_t[]> block(new (std::nothrow) std::uint8_t[size]);
    if (!block)
        throw toolkit::Error("Out of memory");
    return block;
}

} // namespace

void TForm1::Button9Click(QObject *)
{
    if (!QFileInfo(ScanFileName).isFile())
        return;
    // Flips and turns made in the view reach the page only through the working file.
    page::WriteBackFitAndAssign(*this);
    const raster::Bitmap &bitmap = Image1->Picture().Bitmap().Image();
    std::uint32_t infoSize = 0;
    std::uint32_t imageSize = 0;
    raster::GetDIBSizes(bitmap, infoSize, imageSize);
    // The job prints from these two blocks, so a command run while it spools cannot change its page.
    // Declared in this order, the pixel block is released before the info block.
    const std::unique_ptr<std::uint8_t[]> info = AllocateBlock(infoSize);
    const std::unique_ptr<std::uint8_t[]> bits = AllocateBlock(imageSize);
    raster::GetDIB(bitmap, info.get(), bits.get());

    const raster::BmpInfoHeader header = raster::ParseBmpInfoHeader(info.get());

    printing::TPrinter &printer = printing::Printer();
    printing::PrintJob job(printer);
    printing::StretchDIBits(printer.GetCanvas()->Handle(), 0, 0, printer.PageWidth(), printer.PageHeight(), 0,
                            0, static_cast<int>(header.width), static_cast<int>(header.height), bits.get(),
                            info.get());
    job.End();
}
