#pragma once

#include <atomic>
#include <chrono>
#include <functional>

namespace scan
{

class FrameAssembler;
class RowSink;
class ScannerDevice;

// The SANE scan protocol for one page: start, parameters, read to the end of the frame, and the
// next frame for a three-pass scanner; the bytes go to a FrameAssembler. Scan() runs on one
// thread (a worker) while Cancel() may come from any other (the user-interface thread).
class ScanSession
{
  public:
    // Called on the scanning thread with the share of the page read so far, 0 to 100, or -1
    // while the height of the page is unknown.
    using Progress = std::function<void(int percent)>;

    // In blocking mode a read returns data or waits for it. Reads that keep coming back empty mean
    // the device went away: SANE's net backend answers so, at once and for ever, once the server it
    // scans from has vanished mid-page. After this long without a byte the scan fails.
    static constexpr std::chrono::milliseconds kSilenceLimit{20000};

    explicit ScanSession(ScannerDevice &device, std::chrono::milliseconds silenceLimit = kSilenceLimit)
        : m_device(device), m_silenceLimit(silenceLimit)
    {
    }

    // Scans one page into `sink`, each row as soon as it is complete (the rows of a three-pass
    // scan once the last pass is in). Throws ScanError: with a CANCELLED status once Cancel() was
    // called, even when the device went on to deliver the whole page; the sink may have had rows
    // then.
    void Scan(int dotsPerInch, RowSink &sink, const Progress &progress = {});

    void Cancel();
    bool IsCancelRequested() const { return m_cancelRequested.load(); }

  private:
    void ThrowIfCancelled() const;
    void Read(FrameAssembler &assembler, const Progress &progress);

    ScannerDevice &m_device;
    std::chrono::milliseconds m_silenceLimit;
    std::atomic_bool m_cancelRequested = false;
};

} // namespace scan
