#include "Printer.h"

#include "CupsQueues.h"
#include "CupsSpooler.h"
#include "Device.h"
#include "PdfFilePrinter.h"
#include "Texts.h"

#include "Error.h"
#include "QuietProgress.h"

#include <QApplication>
#include <QEventLoop>
#include <QThread>

#include <exception>
#include <system_error>

namespace printing
{

namespace
{

[[noreturn]] void Fail(const QString &message)
{
    throw toolkit::Error(message.toStdString());
}

// Marks the printer as running a job for as long as it lives: a job that fails to begin, and one that
// ends however its end goes, leaves the printer free. A job that has begun is kept running by Keep().
class RunningJob
{
  public:
    explicit RunningJob(bool &printing) : m_printing(printing) { m_printing = true; }
    ~RunningJob()
    {
        if (!m_kept)
            m_printing = false;
    }
    RunningJob(const RunningJob &) = delete;
    RunningJob &operator=(const RunningJob &) = delete;
    void Keep() { m_kept = true; }

  private:
    bool &m_printing;
    bool m_kept = false;
};

} // namespace

Device *Canvas::Handle()
{
    return &m_printer.CurrentDevice();
}

TPrinter::TPrinter() : m_canvas(*this), m_queueSpooler(std::make_shared<CupsSpooler>()) {}

TPrinter::~TPrinter() = default;

const QStringList &TPrinter::Printers()
{
    if (!m_printers) {
        QStringList names;
        if (m_listing.valid()) {
            cups::Queues queues = m_listing.get();
            names = std::move(queues.names);
            m_defaultAskedAhead = {true, std::move(queues.defaultName)};
        } else {
            names = cups::QueueNames();
        }
        names.append(texts::kPdfPrinterName);
        m_printers = std::move(names);
    }
    return *m_printers;
}

void TPrinter::ListQueuesAhead()
{
    if (m_printers || m_listing.valid())
        return;
    try {
        m_listing = std::async(std::launch::async, &cups::ListQueues);
    } catch (const std::system_error &) {
        // Without a thread to spare, the list is taken when it is first needed, as without asking ahead.
    }
}

bool TPrinter::IsPdfPrinter(int index)
{
    return index == Printers().size() - 1;
}

int TPrinter::ResolveDefault()
{
    const QStringList &printers = Printers();
    std::optional<QString> name;
    if (m_defaultAskedAhead.unused) {
        name = std::move(m_defaultAskedAhead.name);
        m_defaultAskedAhead = {};
    } else {
        name = cups::DefaultQueueName();
    }
    // Without a default named by CUPS, the built-in printer is the default, so that a machine without
    // any printer still prints.
    if (!name)
        return static_cast<int>(printers.size()) - 1;
    // The built-in printer is not a CUPS queue, so a default of the same name is not it.
    for (int i = 0; i + 1 < printers.size(); ++i) {
        if (printers[i].compare(*name, Qt::CaseInsensitive) == 0)
            return i;
    }
    Fail(texts::kNoDefaultPrinter);
}

int TPrinter::PrinterIndex()
{
    if (m_index == -1)
        m_index = ResolveDefault();
    return m_index;
}

void TPrinter::CheckNotPrinting() const
{
    if (m_printing)
        Fail(texts::kPrintingInProgress);
}

void TPrinter::SetPrinterIndex(int index)
{
    CheckNotPrinting();
    // Called for their throws: choosing the default fails as the platform does when there is none, and
    // an index is checked against the list only once a current printer is known, which may fail the same
    // way.
    if (index == -1) {
        ResolveDefault();
    } else {
        PrinterIndex();
        if (index < 0 || index >= Printers().size())
            Fail(texts::kIndexOutOfRange);
    }
    m_index = index;
    m_device.reset();
}

Device &TPrinter::CurrentDevice()
{
    if (!m_device) {
        const int index = PrinterIndex();
        if (IsPdfPrinter(index)) {
            m_device = std::make_unique<Device>(PdfFilePrinter::Layout(), PdfFilePrinter::kResolution);
        } else {
            const cups::QueueGeometry geometry = cups::Geometry(Printers()[index]);
            m_device = std::make_unique<Device>(geometry.layout, geometry.resolution);
        }
    }
    return *m_device;
}

void TPrinter::BeginDoc()
{
    CheckNotPrinting();
    Device &device = CurrentDevice();
    RunningJob job(m_printing);
    m_pdfFile.clear();
    if (IsPdfPrinter(PrinterIndex()))
        m_pdfFile = m_pdfDialog.AskFileName();
    device.BeginPage();
    job.Keep();
}

void TPrinter::EndDoc()
{
    if (!m_printing)
        return;
    const RunningJob ending(m_printing);
    const QByteArray document = m_device->EndPage();
    const int index = PrinterIndex();
    if (IsPdfPrinter(index)) {
        // A cancelled file dialog abandons the job without a word.
        if (m_pdfFile.isEmpty())
            return;
        PdfFilePrinter file(m_pdfFile);
        RunSpooler(file, Printers()[index], document);
    } else {
        // The spooler is kept alive for the job even if a handler replaces it meanwhile.
        const std::shared_ptr<Spooler> spooler = m_queueSpooler;
        RunSpooler(*spooler, Printers()[index], document);
    }
}

void TPrinter::RunSpooler(Spooler &spooler, const QString &printerName, const QByteArray &document)
{
    std::exception_ptr failure;
    const auto spool = [&] {
        try {
            spooler.Spool(printerName, document);
        } catch (...) {
            failure = std::current_exception();
        }
    };
    if (!QCoreApplication::instance()) {
        spool();
    } else {
        // The window keeps painting and taking commands while the job travels; a second job or a
        // change of printer meanwhile fails with "Printing in progress".
        QEventLoop loop;
        const toolkit::QuietProgress progress(QApplication::activeWindow(), texts::kSendingToPrinter);
        std::unique_ptr<QThread> worker(QThread::create(spool));
        QObject::connect(worker.get(), &QThread::finished, &loop, &QEventLoop::quit, Qt::QueuedConnection);
        worker->start();
        loop.exec();
        // The loop also ends when the application quits; the job still finishes first.
        worker->wait();
    }
    if (failure)
        std::rethrow_exception(failure);
}

int TPrinter::PageWidth()
{
    return CurrentDevice().PageWidth();
}

int TPrinter::PageHeight()
{
    return CurrentDevice().PageHeight();
}

void TPrinter::SetQueueSpooler(std::shared_ptr<Spooler> spooler)
{
    m_queueSpooler = spooler ? std::move(spooler) : std::make_shared<CupsSpooler>();
}

TPrinter &Printer()
{
    static TPrinter printer;
    return printer;
}

} // namespace printing
