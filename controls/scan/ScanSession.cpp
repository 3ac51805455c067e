#include "ScanSession.h"

#include "BusyRetry.h"
#include "FrameAssembler.h"
#include "SaneApi.h"
#include "ScanError.h"
#include "ScannerDevice.h"

#include <sane/sane.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <thread>

namespace scan
{

namespace
{

constexpr SANE_Int kReadSize = 64 * 1024;
constexpr int kThreePassFrames = 3;
// Between empty reads, so that waiting on a silent device does not keep a core busy.
constexpr std::chrono::milliseconds kEmptyReadPause{5};

// Ends the scan cycle on every path. SANE wants sane_cancel after a completed image too, not
// only after a failed one: some backends keep the device locked until they see it.
class ScanCycle
{
  public:
    explicit ScanCycle(SANE_Handle handle) : m_handle(handle) {}
    ~ScanCycle() { sane::Api().sane_cancel(m_handle); }
    ScanCycle(const ScanCycle &) = delete;
    ScanCycle &operator=(const ScanCycle &) = delete;

  private:
    SANE_Handle m_handle;
};

class ProgressMeter
{
  public:
    ProgressMeter(const ScanSession::Progress &report, const SANE_Parameters &p, int framesBefore)
        : m_report(report), m_framesBefore(framesBefore)
    {
        m_frames = IsThreePassFrame(FrameFormatOf(p)) ? kThreePassFrames : 1;
        m_frameBytes = p.lines > 0 ? std::int64_t{p.bytes_per_line} * p.lines : 0;
        Publish(0);
    }

    void Add(std::int64_t bytes)
    {
        m_read += bytes;
        Publish(m_read);
    }

  private:
    void Publish(std::int64_t read)
    {
        if (!m_report)
            return;
        int percent = -1;
        if (m_frameBytes > 0) {
            const std::int64_t done = std::min(read, m_frameBytes) + m_framesBefore * m_frameBytes;
            percent = static_cast<int>(std::min<std::int64_t>(100, done * 100 / (m_frameBytes * m_frames)));
        }
        if (percent != m_lastPercent) {
            m_lastPercent = percent;
            m_report(percent);
        }
    }

    const ScanSession::Progress &m_report;
    int m_framesBefore;
    int m_frames = 1;
    std::int64_t m_frameBytes = 0;
    std::int64_t m_read = 0;
    int m_lastPercent = -2;
};

} // namespace

void ScanSession::Scan(int dotsPerInch, RowSink &sink, const Progress &progress)
{
    FrameAssembler assembler(sink, dotsPerInch);
    Read(assembler, progress);
    assembler.Finish();
}

void ScanSession::Read(FrameAssembler &assembler, const Progress &progress)
{
    const SANE_Handle handle = m_device.Handle();
    ThrowIfCancelled();
    const ScanCycle cycle(handle);
    std::array<std::uint8_t, kReadSize> buffer{};

    for (int frame = 0; !assembler.IsComplete(); ++frame) {
        ThrowIfCancelled();
        CheckStatus(RetryWhileBusy([handle] { return sane::Api().sane_start(handle); },
                                   [this] { return IsCancelRequested(); }),
                    QStringLiteral("無法開始掃描"));
        SANE_Parameters parameters{};
        CheckStatus(sane::Api().sane_get_parameters(handle, &parameters), QStringLiteral("無法取得掃描參數"));
        assembler.BeginFrame(parameters);
        ProgressMeter meter(progress, parameters, frame);
        auto lastData = std::chrono::steady_clock::now();

        for (;;) {
            SANE_Int length = 0;
            const SANE_Status status = sane::Api().sane_read(handle, buffer.data(), kReadSize, &length);
            ThrowIfCancelled();
            // The standard says no data comes with EOF, but a length beyond the buffer or with
            // EOF is tolerated rather than trusted.
            length = std::clamp<SANE_Int>(length, 0, kReadSize);
            if (status == SANE_STATUS_GOOD || status == SANE_STATUS_EOF) {
                assembler.AddBytes(std::span(buffer.data(), static_cast<std::size_t>(length)));
                meter.Add(length);
            }
            if (status == SANE_STATUS_EOF)
                break;
            CheckStatus(status, QStringLiteral("掃描時發生錯誤"));
            if (length > 0) {
                lastData = std::chrono::steady_clock::now();
                continue;
            }
            if (std::chrono::steady_clock::now() - lastData > m_silenceLimit)
                ThrowStatus(SANE_STATUS_IO_ERROR, QStringLiteral("掃描器停止傳送資料"));
            std::this_thread::sleep_for(kEmptyReadPause);
        }
        assembler.EndFrame();
    }
}

void ScanSession::Cancel()
{
    m_cancelRequested.store(true);
    // Allowed from any thread while the scanning thread sits in sane_read: the read then returns
    // CANCELLED. Harmless when no scan is running.
    sane::Api().sane_cancel(m_device.Handle());
}

void ScanSession::ThrowIfCancelled() const
{
    if (m_cancelRequested.load())
        throw ScanError(SANE_STATUS_CANCELLED);
}

} // namespace scan
