#pragma once

#include "Spooler.h"

#include <condition_variable>
#include <mutex>

// A queue that keeps its job until released: the real scheduler accepts a job too fast to catch the
// printer object in the middle of one. Install it with TPrinter::SetQueueSpooler.
class HoldingSpooler final : public printing::Spooler
{
  public:
    void Spool(const QString &printerName, const QByteArray &document) override
    {
        std::unique_lock lock(m_mutex);
        m_held = true;
        m_printer = printerName;
        m_document = document;
        m_changed.wait(lock, [this] { return m_released; });
    }
    // True once a job has arrived and is being held.
    bool Held()
    {
        std::lock_guard lock(m_mutex);
        return m_held;
    }
    void Release()
    {
        std::lock_guard lock(m_mutex);
        m_released = true;
        m_changed.notify_all();
    }
    QString Printer()
    {
        std::lock_guard lock(m_mutex);
        return m_printer;
    }
    QByteArray Document()
    {
        std::lock_guard lock(m_mutex);
        return m_document;
    }

  private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_held = false;
    bool m_released = false;
    QString m_printer;
    QByteArray m_document;
};
