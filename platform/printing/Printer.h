#pragma once

#include "CupsQueues.h"
#include "PdfFileDialog.h"

#include <QString>
#include <QStringList>

#include <future>
#include <memory>
#include <optional>

namespace printing
{

class Device;
class Spooler;
class TPrinter;

// The printer's drawing surface; its handle is the device of the current printer.
class Canvas
{
  public:
    explicit Canvas(TPrinter &printer) : m_printer(printer) {}
    // Makes the current printer's device when there is none yet; throws as TPrinter::BeginDoc does.
    Device *Handle();

  private:
    TPrinter &m_printer;
};

// The printer list, the current printer and its one-page jobs. The list holds the CUPS queues in the
// order CUPS gives them, then the built-in printer that writes a PDF file. All of it runs on the
// window's thread; while a finished job travels to its printer, waiting window messages are
// processed, so handlers may run meanwhile, and once that has taken half a second a window that takes
// no input names it. Errors are thrown as toolkit::Error.
class TPrinter
{
  public:
    TPrinter();
    ~TPrinter();
    TPrinter(const TPrinter &) = delete;
    TPrinter &operator=(const TPrinter &) = delete;

    // Built on first use and kept for the life of the object.
    const QStringList &Printers();
    // Asks CUPS for the queues and its default on a worker thread, loading libcups first, so that the
    // window can go on being built meanwhile. The first Printers() waits for the answer and takes it, and
    // the first default resolved takes the default asked with it; later defaults are asked anew. While
    // libcups loads, the dynamic loader holds its lock and no other thread can load a library or start a
    // thread: call this once what the caller must load itself is loaded. Nothing when the list is built
    // or being built.
    void ListQueuesAhead();
    // The current printer's index into Printers(); -1, the value at start, is first resolved to the
    // default printer's. Throws "There is no default printer currently selected".
    int PrinterIndex();
    // -1 selects the default printer. Throws "Printing in progress", "There is no default printer
    // currently selected", "Printer index out of range". Drops the old printer's device.
    void SetPrinterIndex(int index);

    // Starts a one-page job on the current printer. Throws "Printing in progress", "There is no
    // default printer currently selected", "Printer selected is not valid", or the print service's
    // message when it cannot be reached. On the PDF printer it first asks for the file; a cancelled
    // dialog leaves a job that is drawn but never written.
    void BeginDoc();
    // Ends the page and the job and frees the printer, on every path. Throws the print service's own
    // message when it refused or lost the job, or the file layer's when the PDF file cannot be written.
    void EndDoc();
    bool Printing() const { return m_printing; }

    // The printable area of the current printer's device, in its device pixels.
    int PageWidth();
    int PageHeight();
    Canvas *GetCanvas() { return &m_canvas; }

    // Where the jobs of CUPS queues go: the real CUPS spooler unless replaced. Tests replace it with
    // one that holds a job, a state the real scheduler does not keep long enough to test.
    void SetQueueSpooler(std::shared_ptr<Spooler> spooler);

  private:
    friend class Canvas;

    int ResolveDefault();
    bool IsPdfPrinter(int index);
    Device &CurrentDevice();
    void CheckNotPrinting() const;
    void RunSpooler(Spooler &spooler, const QString &printerName, const QByteArray &document);

    // The default CUPS named together with the list asked for ahead: it answers the first default
    // resolved, and every later one is asked afresh.
    struct DefaultAskedAhead {
        bool unused = false;         // the list ahead is read and its default not yet taken
        std::optional<QString> name; // nothing when CUPS named no default
    };

    std::optional<QStringList> m_printers;
    std::future<cups::Queues> m_listing;
    DefaultAskedAhead m_defaultAskedAhead;
    int m_index = -1;
    std::unique_ptr<Device> m_device;
    Canvas m_canvas;
    std::shared_ptr<Spooler> m_queueSpooler;
    bool m_printing = false;
    // The PDF printer's file for the running job; empty when its dialog was cancelled.
    QString m_pdfFile;
    PdfFileDialog m_pdfDialog;
};

// The process-wide printer object.
TPrinter &Printer();

} // namespace printing
