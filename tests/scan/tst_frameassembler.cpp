// The frame-to-row assembler as a table: every frame layout SANE can deliver, each fed in reads of
// 1, 2 and 3 bytes, a row minus one, a row plus one and the whole frame, must give the same image.

#include "FrameAssembler.h"
#include "PageFile.h"
#include "ScanError.h"
#include "ScanTestSupport.h"

#include "BmpHeader.h"

#include "BmpReader.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QTemporaryDir>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

namespace
{

// A picture small enough to check every pixel and odd enough to need row padding everywhere.
constexpr int kWidth = 5;
constexpr int kHeight = 3;
// Fills the padding after each row. It is not zero, so padding taken for picture data shows up as
// wrong pixels.
constexpr std::uint8_t kJunk = 0xa5;

// Depends on column, row and channel, so swapped channels or shifted rows change the picture. The
// sum wraps at 256: x 4, y 2, channel 2 gives 212 + 202 + 58 = 472, stored as 216. The encoder and
// the expected pixels both use it.
std::uint8_t sampleAt(int x, int y, int channel)
{
    return static_cast<std::uint8_t>(x * 53 + y * 101 + channel * 29);
}

// Shared by the encoder and expectedPixel, so both cut at the same level.
bool isSetAtDepth1(std::uint8_t sample)
{
    return sample >= 128;
}

// One row of the table. The defaults describe a known height and unpadded lines, so a plain layout
// needs just its first three fields.
struct Layout {
    const char *name;
    SANE_Frame format; // SANE_FRAME_RED stands for a three-pass scan
    int depth;
    // The colours in the order their passes arrive; read for three-pass layouts only.
    const char *passOrder = "RGB";
    bool unknownHeight = false;
    // Extra bytes per line, beyond those the samples need.
    int paddingBytes = 0;
};

// What a backend would deliver for one frame: its parameters and its rows, top row first, joined
// without gaps.
struct Frame {
    SANE_Parameters parameters{};
    std::vector<std::uint8_t> bytes;
};

// The index counts samples, not pixels: green of RGB pixel 2 is sample 7. The row must start
// zeroed, because depth 1 only sets bits and never clears them.
void putSample(std::vector<std::uint8_t> &row, int index, std::uint8_t sample, int depth, int y)
{
    switch (depth) {
    case 1:
        // The leftmost sample is the highest bit: index 10 goes to byte 1 as 0x20.
        if (isSetAtDepth1(sample))
            row[static_cast<std::size_t>(index / 8)] |= static_cast<std::uint8_t>(0x80 >> (index % 8));
        return;
    case 16: {
        // The low byte is noise that reducing to 8 bits must drop; SANE sends host byte order.
        const auto wide = static_cast<std::uint16_t>(sample << 8 | ((index * 7 + y) & 0xff));
        // Copied bytewise because a padded row can put a 16-bit sample at an odd address once rows
        // are joined, and the copy keeps the host's byte order.
        std::memcpy(row.data() + index * 2, &wide, sizeof wide);
        return;
    }
    default:
        row[static_cast<std::size_t>(index)] = sample;
    }
}

// Builds one frame of the picture. The channel selects the colour of a grey or single-colour
// frame; an RGB frame interleaves all three and ignores it.
Frame encode(SANE_Frame format, int depth, int channel, const Layout &layout)
{
    const int samplesPerRow = kWidth * (format == SANE_FRAME_RGB ? 3 : 1);
    // Rounds up to whole bytes: RGB at depth 1 has 15 samples and needs 2 bytes.
    const int neededBytes = (samplesPerRow * depth + 7) / 8;
    Frame frame;
    frame.parameters.format = format;
    frame.parameters.depth = depth;
    frame.parameters.pixels_per_line = kWidth;
    frame.parameters.bytes_per_line = neededBytes + layout.paddingBytes;
    // In SANE, -1 means that the height is not known in advance; the data still hold all the rows.
    frame.parameters.lines = layout.unknownHeight ? -1 : kHeight;
    // A grey or RGB frame is an image by itself. Single-colour passes start as not last, and
    // framesOf marks the final one.
    frame.parameters.last_frame = format == SANE_FRAME_RGB || format == SANE_FRAME_GRAY;

    for (int y = 0; y < kHeight; ++y) {
        std::vector<std::uint8_t> row(static_cast<std::size_t>(frame.parameters.bytes_per_line), 0);
        for (int i = 0; i < samplesPerRow; ++i) {
            const int c = format == SANE_FRAME_RGB ? i % 3 : channel;
            putSample(row, i, sampleAt(format == SANE_FRAME_RGB ? i / 3 : i, y, c), depth, y);
        }
        // Bits past the last pixel and bytes past the last sample are not part of the picture.
        if (depth == 1 && samplesPerRow % 8 != 0)
            row[static_cast<std::size_t>(neededBytes - 1)] |=
                static_cast<std::uint8_t>(0xff >> (samplesPerRow % 8));
        std::fill(row.begin() + neededBytes, row.end(), kJunk);
        frame.bytes.insert(frame.bytes.end(), row.begin(), row.end());
    }
    return frame;
}

// Grey and RGB make one frame. A three-pass layout makes one per letter of passOrder, so "BRG"
// sends blue first.
std::vector<Frame> framesOf(const Layout &layout)
{
    if (layout.format != SANE_FRAME_RED)
        return {encode(layout.format, layout.depth, 0, layout)};
    std::vector<Frame> frames;
    for (const char *pass = layout.passOrder; *pass; ++pass) {
        const int channel = *pass == 'R' ? 0 : *pass == 'G' ? 1 : 2;
        const SANE_Frame format = channel == 0   ? SANE_FRAME_RED
                                  : channel == 1 ? SANE_FRAME_GREEN
                                                 : SANE_FRAME_BLUE;
        frames.push_back(encode(format, layout.depth, channel, layout));
    }
    // The flag follows position, not colour: with "BRG" it is the green frame that ends the image.
    frames.back().parameters.last_frame = SANE_TRUE;
    return frames;
}

// The picture in terms of sampleAt, independent of padding, pass order and read size. Depth 16
// expects the same values as depth 8, because the sample is the high byte.
QRgb expectedPixel(const Layout &layout, int x, int y)
{
    if (layout.format == SANE_FRAME_GRAY) {
        const std::uint8_t sample = sampleAt(x, y, 0);
        // SANE gives a set bit opposite meanings: black in a grey frame, but full intensity in a
        // colour one, as in the RGB branch below.
        if (layout.depth == 1)
            return isSetAtDepth1(sample) ? qRgb(0, 0, 0) : qRgb(255, 255, 255);
        return qRgb(sample, sample, sample);
    }
    int rgb[3];
    for (int c = 0; c < 3; ++c) {
        const std::uint8_t sample = sampleAt(x, y, c);
        rgb[c] = layout.depth == 1 ? (isSetAtDepth1(sample) ? 255 : 0) : sample;
    }
    return qRgb(rgb[0], rgb[1], rgb[2]);
}

// Three passes end up as one RGB image, and 16-bit samples are reduced to 8, so depth matters only
// for telling lineart from grey.
QImage::Format expectedFormat(const Layout &layout)
{
    if (layout.format != SANE_FRAME_GRAY)
        return QImage::Format_RGB888;
    return layout.depth == 1 ? QImage::Format_Mono : QImage::Format_Grayscale8;
}

// Sizes chosen so that reads end inside a sample, inside a pixel, or just before or after a row
// boundary. With a row plus one, the boundary falls at a different place in successive reads.
enum class ReadSize { One, Two, Three, RowMinusOne, RowPlusOne, WholeFrame };

// A row here includes its padding, because that is what the backend sends.
std::size_t bytesPerRead(ReadSize size, const Frame &frame)
{
    const auto row = static_cast<std::size_t>(frame.parameters.bytes_per_line);
    switch (size) {
    case ReadSize::One:
        return 1;
    case ReadSize::Two:
        return 2;
    case ReadSize::Three:
        return 3;
    case ReadSize::RowMinusOne:
        return std::max<std::size_t>(row - 1, 1); // a lineart row of 5 pixels is 1 byte
    case ReadSize::RowPlusOne:
        return row + 1;
    case ReadSize::WholeFrame:
        break;
    }
    return frame.bytes.size();
}

// These end up in test names, which GoogleTest limits to letters, digits and underscores.
const char *nameOf(ReadSize size)
{
    switch (size) {
    case ReadSize::One:
        return "reads_of_1";
    case ReadSize::Two:
        return "reads_of_2";
    case ReadSize::Three:
        return "reads_of_3";
    case ReadSize::RowMinusOne:
        return "reads_of_a_row_minus_1";
    case ReadSize::RowPlusOne:
        return "reads_of_a_row_plus_1";
    case ReadSize::WholeFrame:
        break;
    }
    return "one_read_of_the_whole_frame";
}

// Plays the backend's part: for each frame, its parameters, its bytes in reads of the given size,
// then its end. Finish is left to the caller.
void feed(scan::FrameAssembler &assembler, const std::vector<Frame> &frames, ReadSize size)
{
    for (const Frame &frame : frames) {
        assembler.BeginFrame(frame.parameters);
        const std::size_t step = bytesPerRead(size, frame);
        for (std::size_t at = 0; at < frame.bytes.size(); at += step) {
            // The last read takes what is left: a 15-byte frame in reads of 6 arrives as 6, 6 and
            // 3.
            const std::size_t length = std::min(step, frame.bytes.size() - at);
            assembler.AddBytes(std::span(frame.bytes.data() + at, length));
        }
        assembler.EndFrame();
    }
    EXPECT_TRUE(assembler.IsComplete());
}

QImage assemble(const std::vector<Frame> &frames, ReadSize size)
{
    scantest::ImageSink sink;
    // The resolution in dots per inch, which the test of dots per metre below counts on.
    scan::FrameAssembler assembler(sink, 150);
    feed(assembler, frames, size);
    assembler.Finish();
    return sink.image();
}

// The frames streamed into a page file at `path`, as a scan writes them.
void stream(const std::vector<Frame> &frames, ReadSize size, const QString &path)
{
    // Declared before the assembler that writes into it, so it is destroyed after it. Commit comes
    // last, so that an error from Finish is thrown before the file takes its name.
    scan::PageFile page(path);
    scan::FrameAssembler assembler(page, 150);
    feed(assembler, frames, size);
    assembler.Finish();
    page.Commit();
}

// The file the whole assembled image made when it went through Qt's BMP writer, bottom row first.
QByteArray fileOfTheWholeImage(const QImage &image)
{
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "bmp");
    EXPECT_TRUE(writer.write(image));
    return buffer.data();
}

// With six read sizes, these 19 layouts make 114 cases of each table test. The names become part
// of test names and must be unique. The padded 16-bit layouts have odd line lengths, such as 5 * 2
// + 1 = 11, so every second row starts at an odd offset.
const Layout kLayouts[] = {
    {"grey_depth_1", SANE_FRAME_GRAY, 1},
    {"grey_depth_8", SANE_FRAME_GRAY, 8},
    {"grey_depth_16", SANE_FRAME_GRAY, 16},
    {"rgb_depth_1", SANE_FRAME_RGB, 1},
    {"rgb_depth_8", SANE_FRAME_RGB, 8},
    {"rgb_depth_16", SANE_FRAME_RGB, 16},
    {"three_pass_depth_1", SANE_FRAME_RED, 1},
    {"three_pass_depth_8", SANE_FRAME_RED, 8},
    {"three_pass_depth_16", SANE_FRAME_RED, 16},
    {"three_pass_blue_red_green", SANE_FRAME_RED, 8, "BRG"},
    {"grey_depth_1_unknown_height", SANE_FRAME_GRAY, 1, "RGB", true},
    {"grey_depth_8_unknown_height", SANE_FRAME_GRAY, 8, "RGB", true},
    {"rgb_depth_8_unknown_height", SANE_FRAME_RGB, 8, "RGB", true},
    {"three_pass_unknown_height", SANE_FRAME_RED, 8, "RGB", true},
    {"grey_depth_1_padded_lines", SANE_FRAME_GRAY, 1, "RGB", false, 2},
    {"grey_depth_8_padded_lines", SANE_FRAME_GRAY, 8, "RGB", false, 3},
    {"grey_depth_16_padded_lines", SANE_FRAME_GRAY, 16, "RGB", false, 1},
    {"rgb_depth_16_padded_lines", SANE_FRAME_RGB, 16, "RGB", false, 5},
    {"three_pass_padded_lines", SANE_FRAME_RED, 16, "GBR", true, 3},
};

const ReadSize kReadSizes[] = {ReadSize::One,         ReadSize::Two,        ReadSize::Three,
                               ReadSize::RowMinusOne, ReadSize::RowPlusOne, ReadSize::WholeFrame};

class FrameAssemblerTable : public ::testing::TestWithParam<std::tuple<Layout, ReadSize>>
{
};

TEST_P(FrameAssemblerTable, AssemblesThePicture)
{
    const auto &[layout, readSize] = GetParam();
    const QImage image = assemble(framesOf(layout), readSize);

    // Format and size stop the test when wrong, because the pixel loop would otherwise read
    // outside the image or report every pixel.
    ASSERT_EQ(image.format(), expectedFormat(layout));
    ASSERT_EQ(image.size(), QSize(kWidth, kHeight));
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x)
            EXPECT_EQ(image.pixel(x, y), expectedPixel(layout, x, y)) << "at " << x << "," << y;
    }
}

// The streamed file against the one the whole image made: every field but the height's sign, the
// same table and the same row bytes, padding included, in the other order; decoded, the same
// picture, by Qt's reader and by the platform's own.
TEST_P(FrameAssemblerTable, StreamsTheFileTheWholeImageMade)
{
    const auto &[layout, readSize] = GetParam();
    const std::vector<Frame> frames = framesOf(layout);
    // Both files come from the same frames and read size, so a difference lies in how the page was
    // written.
    const QByteArray whole = fileOfTheWholeImage(assemble(frames, readSize));
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    stream(frames, readSize, path);

    const testsupport::BmpHeader expected = testsupport::readBmp(whole);
    const testsupport::BmpHeader streamed = testsupport::readBmpFile(path);
    ASSERT_TRUE(expected.valid);
    ASSERT_TRUE(streamed.valid);
    // In a BMP a negative height means that the top row comes first: the streamed file says -3
    // where Qt's says 3.
    EXPECT_EQ(streamed.height, -expected.height);
    EXPECT_EQ(streamed.fileSize, expected.fileSize);
    EXPECT_EQ(streamed.bytes.size(), whole.size());
    EXPECT_EQ(streamed.reserved1, expected.reserved1);
    EXPECT_EQ(streamed.reserved2, expected.reserved2);
    EXPECT_EQ(streamed.dataOffset, expected.dataOffset);
    EXPECT_EQ(streamed.headerSize, expected.headerSize);
    EXPECT_EQ(streamed.width, expected.width);
    EXPECT_EQ(streamed.planes, expected.planes);
    EXPECT_EQ(streamed.bitsPerPixel, expected.bitsPerPixel);
    EXPECT_EQ(streamed.compression, expected.compression);
    EXPECT_EQ(streamed.imageSize, expected.imageSize);
    EXPECT_EQ(streamed.pixelsPerMetreX, expected.pixelsPerMetreX);
    EXPECT_EQ(streamed.pixelsPerMetreY, expected.pixelsPerMetreY);
    EXPECT_EQ(streamed.coloursUsed, expected.coloursUsed);
    EXPECT_EQ(streamed.coloursImportant, expected.coloursImportant);

    const qsizetype rows = static_cast<qsizetype>(expected.dataOffset);
    // The file header is 14 bytes and the info header 40. What lies between them and the rows is
    // the colour table, which is empty for 24-bit images.
    const qsizetype headers = 14 + 40;
    EXPECT_EQ(streamed.bytes.mid(headers, rows - headers), whole.mid(headers, rows - headers)) << "table";
    ASSERT_EQ(expected.height, kHeight);
    // BMP rows are padded to a multiple of 4 bytes: a grey row of 5 bytes takes 8, so the image
    // size is 24 and the stride 24 / 3 = 8.
    const qsizetype stride = static_cast<qsizetype>(expected.imageSize) / kHeight;
    // Finds picture row y in the file stored bottom up: with a stride of 8, row 0 lies 16 bytes
    // past the start of the rows.
    const auto wholeRow = [&](int y) { return whole.mid(rows + (kHeight - 1 - y) * stride, stride); };
    for (int y = 0; y < kHeight; ++y)
        EXPECT_EQ(streamed.bytes.mid(rows + y * stride, stride), wholeRow(y)) << "row " << y;

    // Converted to one format, so that the comparison is about the colours and not about how each
    // image stores them.
    EXPECT_EQ(QImage(path).convertToFormat(QImage::Format_RGB32),
              QImage::fromData(whole).convertToFormat(QImage::Format_RGB32));

    const raster::Bitmap bitmap = raster::LoadBitmapFromFile(QFile::encodeName(path).toStdString());
    ASSERT_TRUE(bitmap.Raster());
    const raster::Dib &dib = *bitmap.Raster();
    // The loaded bitmap keeps the file's order, so its scan lines below are compared from the top
    // without turning them over.
    EXPECT_EQ(dib.Format().order, raster::RowOrder::TopDown);
    EXPECT_EQ(dib.Width(), kWidth);
    ASSERT_EQ(dib.Height(), kHeight);
    EXPECT_EQ(dib.BitsPerPixel(), expected.bitsPerPixel);
    // Must hold before the loop, which reads this many bytes from each scan line.
    ASSERT_EQ(static_cast<qsizetype>(dib.Stride()), stride);
    EXPECT_EQ(dib.Colors().size(), expected.coloursUsed);
    for (int y = 0; y < kHeight; ++y) {
        const QByteArray read(reinterpret_cast<const char *>(dib.ScanLine(y)), stride);
        EXPECT_EQ(read, wholeRow(y)) << "row " << y << " as the platform reads it";
    }
    // The page is alone in the folder, so no temporary file stayed behind.
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

INSTANTIATE_TEST_SUITE_P(EveryLayoutAndReadSize, FrameAssemblerTable,
                         ::testing::Combine(::testing::ValuesIn(kLayouts), ::testing::ValuesIn(kReadSizes)),
                         [](const auto &row) {
                             // Joins the two parts into names such as grey_depth_1_in_reads_of_1.
                             return std::string(std::get<0>(row.param).name) + "_in_" +
                                    nameOf(std::get<1>(row.param));
                         });

TEST(FrameAssembler, LineartKeepsOneBitWithWhiteAtIndexZeroAndBlackAtIndexOne)
{
    const QImage image = assemble(framesOf({"grey_depth_1", SANE_FRAME_GRAY, 1}), ReadSize::WholeFrame);
    EXPECT_EQ(image.depth(), 1);
    // With black at index 1, a set bit of SANE lineart, which is black, is also the right index.
    EXPECT_EQ(image.colorTable(), QList<QRgb>({qRgb(255, 255, 255), qRgb(0, 0, 0)}));
}

TEST(FrameAssembler, ResolutionGoesIntoTheImageInDotsPerMetre)
{
    const QImage image = assemble(framesOf({"grey_depth_8", SANE_FRAME_GRAY, 8}), ReadSize::WholeFrame);
    EXPECT_EQ(image.dotsPerMeterX(), 5906); // 150 / 0.0254, rounded
    EXPECT_EQ(image.dotsPerMeterY(), 5906);
}

TEST(FrameAssembler, RowLeftIncompleteAtTheEndOfAFrameIsDropped)
{
    Frame frame = framesOf({"unknown height", SANE_FRAME_GRAY, 8, "RGB", true}).front();
    // Leaves 13 of 15 bytes: two whole rows of 5 and three bytes of a third, which must not become
    // a row.
    frame.bytes.resize(frame.bytes.size() - 2);
    EXPECT_EQ(assemble({frame}, ReadSize::WholeFrame).height(), kHeight - 1);
}

TEST(FrameAssembler, NoCompleteRowStreamedIsNoImageAndLeavesTheOldFile)
{
    Frame frame = framesOf({"grey_depth_8", SANE_FRAME_GRAY, 8}).front();
    // Four bytes of a five-byte row, so not even one row is complete.
    frame.bytes.resize(static_cast<std::size_t>(frame.parameters.bytes_per_line) - 1);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("0.bmp"));
    // The old page has to be there first, or the test could not tell a file left alone from one
    // never written.
    ASSERT_TRUE(WriteAll(path, "old page"));
    try {
        stream({frame}, ReadSize::WholeFrame, path);
        // Reached only when nothing was thrown, which would let a missing error pass unnoticed.
        FAIL() << "no error";
    } catch (const scan::ScanError &e) {
        // Looks for the part of the message that says no image data came back, so a ScanError for
        // another reason fails the test.
        EXPECT_TRUE(e.Message().contains(QStringLiteral("沒有傳回任何影像資料"))) << e.what();
    }
    EXPECT_EQ(ReadAll(path), QByteArray("old page"));
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("0.bmp")});
}

// Frames that a broken or unknown backend could send: refused with a ScanError, never assembled.
struct Refusal {
    const char *name;
    // Fed in this order, with zeros as data; what matters is the parameters.
    std::vector<SANE_Parameters> frames;
};

// Describes a frame of two lines, by default the last of its image. The values are not checked for
// agreement, since the cases below need ones that disagree.
SANE_Parameters params(int format, int depth, int ppl, int bpl, SANE_Bool last = SANE_TRUE)
{
    SANE_Parameters p{};
    // Formats beyond the enumerators are set as the C side would, not through the enum type.
    std::memcpy(&p.format, &format, sizeof format);
    p.depth = depth;
    p.pixels_per_line = ppl;
    p.bytes_per_line = bpl;
    p.lines = 2;
    p.last_frame = last;
    return p;
}

constexpr int kFrameJpeg = 0x0b; // SANE_FRAME_JPEG, a macro beyond the SANE_Frame enumerators

class FrameAssemblerRefusal : public ::testing::TestWithParam<Refusal>
{
};

TEST_P(FrameAssemblerRefusal, ThrowsScanError)
{
    scantest::ImageSink sink;
    scan::FrameAssembler assembler(sink, 0);
    // The refusal may come from any step, from BeginFrame to Finish, so the whole sequence is
    // wrapped in one call.
    const auto feed = [&] {
        for (const SANE_Parameters &p : GetParam().frames) {
            assembler.BeginFrame(p);
            // Comes after BeginFrame, which has to refuse the width of 1 << 30 before the size is
            // multiplied out here.
            const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(p.bytes_per_line * p.lines), 0);
            assembler.AddBytes(bytes);
            assembler.EndFrame();
        }
        // With no frames the loop does nothing, and it is left to Finish to object.
        assembler.Finish();
    };
    EXPECT_THROW(feed(), scan::ScanError);
}

// Streamed, the refusal comes before any file takes the name, and the temporary one is gone.
TEST_P(FrameAssemblerRefusal, ThrowsScanErrorAndLeavesNoFileWhenStreamed)
{
    QTemporaryDir dir;
    const auto feed = [&] {
        // Lives inside the lambda, so the exception destroys it, and its temporary file with it,
        // before the folder is checked.
        scan::PageFile page(dir.filePath(QStringLiteral("0.bmp")));
        scan::FrameAssembler assembler(page, 0);
        for (const SANE_Parameters &p : GetParam().frames) {
            assembler.BeginFrame(p);
            const std::vector<std::uint8_t> bytes(static_cast<std::size_t>(p.bytes_per_line * p.lines), 0);
            assembler.AddBytes(bytes);
            assembler.EndFrame();
        }
        assembler.Finish();
        page.Commit();
    };
    EXPECT_THROW(feed(), scan::ScanError);
    EXPECT_TRUE(Entries(dir.path()).isEmpty());
}

// Each case breaks one rule. Four RGB pixels at depth 8 need 12 bytes, so a line of 11 is too
// short. A grey frame marked last is a whole image, so an RGB frame after it would start a second
// one. Red and green passes of 4 and 5 pixels cannot be laid over each other.
INSTANTIATE_TEST_SUITE_P(
    BrokenFrames, FrameAssemblerRefusal,
    ::testing::Values(Refusal{"a_jpeg_frame", {params(kFrameJpeg, 8, 4, 4)}},
                      Refusal{"a_depth_of_4_bits", {params(SANE_FRAME_GRAY, 4, 4, 2)}},
                      Refusal{"lines_shorter_than_their_pixels", {params(SANE_FRAME_RGB, 8, 4, 11)}},
                      Refusal{"no_pixels_per_line", {params(SANE_FRAME_GRAY, 8, 0, 4)}},
                      Refusal{"a_width_beyond_any_scanner", {params(SANE_FRAME_GRAY, 8, 1 << 30, 1 << 30)}},
                      Refusal{"a_second_image_after_a_grey_one",
                              {params(SANE_FRAME_GRAY, 8, 4, 4), params(SANE_FRAME_RGB, 8, 4, 12)}},
                      Refusal{
                          "three_pass_frames_of_different_widths",
                          {params(SANE_FRAME_RED, 8, 4, 4, SANE_FALSE), params(SANE_FRAME_GREEN, 8, 5, 5)}},
                      Refusal{"no_frame_at_all", {}}),
    [](const auto &row) { return std::string(row.param.name); });

TEST(FrameAssembler, RefusesAHeightBeyondWhatMemoryShouldHold)
{
    scantest::ImageSink sink;
    scan::FrameAssembler assembler(sink, 0);
    // The line length agrees with the width, 100000 * 3 bytes, so just the total is out of bounds:
    // with 100000 lines it comes to 30 billion bytes. BeginFrame must refuse it from the
    // parameters, before any data arrive.
    SANE_Parameters p = params(SANE_FRAME_RGB, 8, 100000, 300000);
    p.lines = 100000;
    EXPECT_THROW(assembler.BeginFrame(p), scan::ScanError);
}

} // namespace
