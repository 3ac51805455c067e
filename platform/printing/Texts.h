#pragma once

#include <QString>

// The printing service's messages and names, in one place for the service and its tests.
namespace printing::texts
{

inline QString NoDefaultPrinter()
{
    return QStringLiteral("There is no default printer currently selected");
}
inline QString IndexOutOfRange()
{
    return QStringLiteral("Printer index out of range");
}
inline QString PrintingInProgress()
{
    return QStringLiteral("Printing in progress");
}
inline QString PrinterNotValid()
{
    return QStringLiteral("Printer selected is not valid");
}

// The built-in printer, listed after the CUPS queues.
inline QString PdfPrinterName()
{
    return QStringLiteral("列印成 PDF");
}
inline QString PdfDialogTitle()
{
    return QStringLiteral("列印成 PDF：儲存檔案");
}
inline QString PdfFileFilter()
{
    return QStringLiteral("PDF 檔案 (*.pdf)");
}

// Names the job on its way to the printer, in the window that shows while it takes long.
inline QString SendingToPrinter()
{
    return QStringLiteral("正在傳送到印表機…");
}

// %1: what libcups says about the failed connection.
inline QString ServiceUnavailable()
{
    return QStringLiteral("列印服務沒有回應：%1");
}

} // namespace printing::texts
