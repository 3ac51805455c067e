// libFuzzer target over the controls' design-data stream. Besides crashes and sanitizer reports it
// checks that whatever the reader accepts is written back to a stream that reads as the same
// properties, and that writing is stable: the rewritten stream, read and written again, is the same.

#include "DesignData.h"

#include <QByteArray>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <stdexcept>

namespace
{

// The line of the broken promise goes to the log before the fuzzer records the input.
[[noreturn]] void Fail(int line = __builtin_LINE())
{
    std::fprintf(stderr, "%s:%d: check failed\n", __FILE__, line);
    __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size));
    const std::optional<automation::DesignProperties> properties = automation::design_data::Read(bytes);
    if (!properties)
        return 0;
    // A stream is at least the header; each property costs at least its three length bytes.
    if (size < 6 || properties->size() > 255 || properties->size() * 3 > size - 6)
        Fail();

    QByteArray written;
    try {
        written = automation::design_data::Write(*properties);
    } catch (const std::length_error &) {
        // Only a value the stream cannot hold is refused: bytes that are not UTF-8 read as U+FFFD,
        // three bytes each, so a long value can outgrow its 16-bit length when written again.
        for (const auto &[name, value] : *properties)
            if (value.toUtf8().size() > 0xFFFF)
                return 0;
        Fail();
    }
    const std::optional<automation::DesignProperties> again = automation::design_data::Read(written);
    if (!again || *again != *properties)
        Fail();
    // A stream made by the writer has no duplicate names and only UTF-8, so it reads back whole.
    if (automation::design_data::Write(*again) != written)
        Fail();
    return 0;
}
