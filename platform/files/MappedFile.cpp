#include "MappedFile.h"

#include "FileErrors.h"

#include <atomic>
#include <csetjmp>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <mutex>

#include <sys/mman.h>
#include <unistd.h>

namespace files
{

namespace
{

// What the thread copying out of a mapping would return to if the copy faulted.
struct FaultRecovery {
    sigjmp_buf resume;
    const std::uint8_t *begin;
    const std::uint8_t *end;
};

thread_local std::atomic<FaultRecovery *> t_recovery{nullptr};
struct sigaction g_previousBusHandler;

void PassOnBusError(int signal, siginfo_t *info, void *context)
{
    if (g_previousBusHandler.sa_flags & SA_SIGINFO) {
        g_previousBusHandler.sa_sigaction(signal, info, context);
    } else if (g_previousBusHandler.sa_handler != SIG_IGN && g_previousBusHandler.sa_handler != SIG_DFL) {
        g_previousBusHandler.sa_handler(signal);
    } else {
        // Returning runs the faulting instruction again, which now ends the program as it would have.
        struct sigaction fallback {
        };
        fallback.sa_handler = SIG_DFL;
        sigemptyset(&fallback.sa_mask);
        sigaction(SIGBUS, &fallback, nullptr);
    }
}

void OnBusError(int signal, siginfo_t *info, void *context)
{
    FaultRecovery *recovery = t_recovery.load(std::memory_order_relaxed);
    const auto *address = static_cast<const std::uint8_t *>(info->si_addr);
    if (recovery && address >= recovery->begin && address < recovery->end) {
        t_recovery.store(nullptr, std::memory_order_relaxed);
        siglongjmp(recovery->resume, 1);
    }
    PassOnBusError(signal, info, context);
}

void CatchBusErrors()
{
    static std::once_flag installed;
    std::call_once(installed, [] {
        struct sigaction action {
        };
        action.sa_sigaction = OnBusError;
        // SIGBUS is not blocked while the handler runs, so leaving it by a jump needs no saved mask.
        action.sa_flags = SA_SIGINFO | SA_NODEFER | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        sigaction(SIGBUS, &action, &g_previousBusHandler);
    });
}

// Kept out of line, so that nothing it changes lives in the frame a fault jumps back to.
[[gnu::noinline]] void CopyRows(const std::uint8_t *in, std::size_t step, int count, std::size_t size,
                                std::uint8_t *out)
{
    for (int i = 0; i < count; ++i, in += step, out += size)
        std::memcpy(out, in, size);
}

// Nothing here may need destroying: a fault leaves this function by a jump.
bool CopyOrFault(const std::uint8_t *data, std::size_t mapped, std::size_t from, std::size_t step, int count,
                 std::size_t size, std::uint8_t *out)
{
    FaultRecovery recovery;
    recovery.begin = data;
    recovery.end = data + mapped;
    if (sigsetjmp(recovery.resume, 0) != 0)
        return false;
    // The fences keep the copies between the two stores: to the compiler the copies cannot touch the
    // pointer, so it could otherwise move them past either store or drop the first.
    t_recovery.store(&recovery, std::memory_order_relaxed);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    CopyRows(data + from, step, count, size, out);
    std::atomic_signal_fence(std::memory_order_seq_cst);
    t_recovery.store(nullptr, std::memory_order_relaxed);
    return true;
}

} // namespace

std::unique_ptr<MappedFile> MappedFile::Map(int fd, std::uint64_t offset, std::size_t bytes)
{
    if (fd < 0 || bytes == 0)
        return nullptr;
    const long pageSize = sysconf(_SC_PAGESIZE);
    if (pageSize <= 0)
        return nullptr;
    const std::uint64_t start = offset - offset % static_cast<std::uint64_t>(pageSize);
    const std::size_t lead = static_cast<std::size_t>(offset - start);
    if (bytes > SIZE_MAX - lead)
        return nullptr;
    CatchBusErrors();
    void *mapping = mmap(nullptr, lead + bytes, PROT_READ, MAP_SHARED, fd, static_cast<off_t>(start));
    if (mapping == MAP_FAILED)
        return nullptr;
    return std::unique_ptr<MappedFile>(
        new MappedFile(mapping, lead + bytes, static_cast<const std::uint8_t *>(mapping) + lead, bytes));
}

MappedFile::MappedFile(void *mapping, std::size_t mappingBytes, const std::uint8_t *data, std::size_t bytes)
    : m_mapping(mapping), m_mappingBytes(mappingBytes), m_data(data), m_bytes(bytes)
{
}

MappedFile::~MappedFile()
{
    munmap(m_mapping, m_mappingBytes);
}

void MappedFile::CopyStrided(std::size_t from, std::size_t step, int count, std::size_t size,
                             std::uint8_t *out) const
{
    if (!CopyOrFault(m_data, m_bytes, from, step, count, size, out))
        throw ReadError();
}

} // namespace files
