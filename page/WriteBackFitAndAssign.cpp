/*
 * Runs the steps in a fixed order, because the fit reads the file the write-back produces.
 */
#include "WriteBackFitAndAssign.h"

#include "Unit1.h"

#include "PageFitting.h"

#include "BusyCommand.h"

namespace page
{

void WriteBackFitAndAssign(TForm1 &form)
{
    toolkit::BusyCommand busy(&form);
    busy.Step(QStringLiteral("正在寫回影像…"));
    form.ImgEdit1->WriteDisplayedImage(ScanFileName);

    busy.Step(QStringLiteral("正在調整頁面…"));
    // Copied before the work starts, so the lambda reads this local and not the shared variable.
    const QString fileName = ScanFileName;
    const std::unique_ptr<raster::Bitmap> page =
        busy.Run([&form, &fileName] { return form.FitImageToPage(fileName, kPageWidth, kPageHeight); });
    form.Image1->Picture().Bitmap().Assign(*page);
}

} // namespace page
