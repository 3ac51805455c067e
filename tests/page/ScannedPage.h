#pragma once

// What the scan command and the scan control leave behind for the page commands' tests: a working
// file with a picture in it and the view showing it.

#include "Unit1.h"

#include "ImgEditInterface.h"

#include <QImage>

// A picture whose every pixel differs from its neighbours, so a turn or a lost row shows.
inline QImage Pattern(QSize size, QImage::Format format = QImage::Format_RGB888)
{
    QImage image(size, QImage::Format_RGB32);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            image.setPixel(x, y, qRgb((x * 37 + y * 11) & 0xFF, (y * 53) & 0xFF, ((x + y) * 29) & 0xFF));
    return image.convertToFormat(format);
}

// Writes the scan to workingFile, sets ScanFileName and has the form's view show it. False when the
// view could not show it.
inline bool ShowScanned(TForm1 &form, const QImage &scan, const QString &workingFile)
{
    if (!scan.save(workingFile, "BMP"))
        return false;
    ScanFileName = workingFile;
    automation::Control *view = form.ImgEdit1->HostedControl();
    automation::ExceptionInfo failure;
    automation::DispParams put{{automation::Variant::BStr(workingFile)}, {automation::DISPID_PROPERTYPUT}};
    if (view->Invoke(automation::DispId(imgedit::DispId::Image), automation::InvokeKind::PropertyPut, put,
                     nullptr, &failure) != automation::S_OK)
        return false;
    automation::DispParams none;
    return view->Invoke(automation::DispId(imgedit::DispId::Display), automation::InvokeKind::Method, none,
                        nullptr, &failure) == automation::S_OK;
}
