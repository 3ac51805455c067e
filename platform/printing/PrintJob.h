#pragma once

namespace printing
{

class TPrinter;

// A job of the printer from BeginDoc on, ended on every path: End() ends it and reports what ending
// it threw; leaving the scope without End() ends it too, but then the failure that is leaving is the
// one reported, not one from ending the job after it.
class PrintJob
{
  public:
    // Begins the job; throws as TPrinter::BeginDoc does, and then there is no job to end.
    explicit PrintJob(TPrinter &printer);
    ~PrintJob();
    PrintJob(const PrintJob &) = delete;
    PrintJob &operator=(const PrintJob &) = delete;

    // Throws as TPrinter::EndDoc does.
    void End();

  private:
    TPrinter &m_printer;
    bool m_ended = false;
};

} // namespace printing
