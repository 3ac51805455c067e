#pragma once

#include <QString>

// The printing service's messages and names, in one place for the service and its tests.
namespace printing::texts
{

inline const QString kNoDefaultPrinter = QStringLiteral("There is no default printer currently selected");
inline const QString kIndexOutOfRange = QStringLiteral("Printer index out of range");
inline const QString kPrintingInProgress = QStringLiteral("Printing in progress");
inline const QString kPrinterNotValid = QStringLiteral("Printer selected is not valid");

// The built-in printer, listed after the CUPS queues.
inline const QString kPdfPrinterName = QStringLiteral("列印成 PDF");
inline const QString kPdfDialogTitle = QStringLiteral("列印成 PDF：儲存檔案");
inline const QString kPdfFileFilter = QStringLiteral("PDF 檔案 (*.pdf)");

// Names the job on its way to the printer, in the window that shows while it takes long.
inline const QString kSendingToPrinter = QStringLiteral("正在傳送到印表機…");

// %1: what libcups says about the failed connection.
inline const QString kServiceUnavailable = QStringLiteral("列印服務沒有回應：%1");

} // namespace printing::texts
