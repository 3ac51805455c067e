#pragma once

#include "FrameAssembler.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace files
{
class Error;
class FileSink;
class ReplacingFile;
} // namespace files

namespace scan
{

// A scanned page written into its BMP file row by row, as the rows arrive, in the format the rows
// come in: lineart as 1 bit per pixel with a white/black table, grey as 8 bits with a 256-entry grey
// table, colour as 24 bits, the resolution in the header. The rows are stored top row first (a
// negative height), so no row waits for the ones below it. A page whose height was not
// known at Begin(), or that ended with another number of rows, has its header put right before
// the commit.
//
// The bytes go to a temporary file beside `path`, which takes the name only at Commit(): until
// then, and for good when anything fails or the page file is destroyed uncommitted, `path` keeps
// what it held and no file is left behind. Every failure throws ScanError.
class PageFile final : public RowSink
{
  public:
    explicit PageFile(const QString &path);
    ~PageFile() override;
    PageFile(const PageFile &) = delete;
    PageFile &operator=(const PageFile &) = delete;

    void Begin(const raster::DibFormat &format) override;
    void AddRow(const std::uint8_t *row) override;

    // Puts the page in place. `stillWanted`, when given, is asked just before the rename: false
    // discards the new page and throws a CANCELLED ScanError.
    void Commit(const std::function<bool()> &stillWanted = {});

  private:
    [[noreturn]] void FailWriting(const files::Error &error);
    void Discard();

    QString m_path;
    QString m_failure;
    std::unique_ptr<files::ReplacingFile> m_file;
    std::unique_ptr<files::FileSink> m_sink;
    std::unique_ptr<raster::DibFormat> m_format;
    bool m_heightKnown = false;
    int m_rows = 0;
    std::vector<std::uint8_t> m_row;
};

} // namespace scan
