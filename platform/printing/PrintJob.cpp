#include "PrintJob.h"

#include "Printer.h"

namespace printing
{

PrintJob::PrintJob(TPrinter &printer) : m_printer(printer)
{
    m_printer.BeginDoc();
}

PrintJob::~PrintJob()
{
    if (m_ended)
        return;
    try {
        m_printer.EndDoc();
    } catch (...) {
        // A failure is already on its way out; this one would only hide it.
    }
}

void PrintJob::End()
{
    m_ended = true;
    m_printer.EndDoc();
}

} // namespace printing
