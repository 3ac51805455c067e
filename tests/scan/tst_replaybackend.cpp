// The replay backend through SANE's own dll loader, as any frontend meets it: every description in
// the folder (PARVELA_SCANNERS, else the shared one) comes out as its device with the recorded
// options, and scans in each of its modes with the frames, sizes and read sizes it describes. Small
// descriptions written here cover what no recorded device does: three passes, 16-bit samples,
// rounding, unknown fields and a garbled file.

#include "ScannerDescriptions.h"

#include <sane/sane.h>
#include <sane/saneopts.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <cmath>
#include <cstdlib>
#include <map>
#include <vector>

namespace
{

// Plays recorded and made-up scanner descriptions through the ordinary SANE calls and compares
// what comes out with the JSON that went in. ReplaySane points the backend at a folder and starts
// SANE, Device opens one scanner and reads or sets its options by name, and ScanPage reads a page
// to its end. Two tests run over every description file found; the others write their own with
// SmallDevice and WriteJson. The order counts: the files must be in place before ReplaySane is
// built, and a Device must be declared after it, so that its handle is closed before sane_exit
// runs.
constexpr double kMmPerInch = 25.4;
constexpr SANE_Int kReadBuffer = 1 << 16;

// A file that cannot be opened or parsed gives an empty object, so its fields then read as
// missing.
QJsonObject ReadDescription(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

// SANE up with the replay backend presenting `folder`, for one test.
class ReplaySane
{
  public:
    // The variable has to be set before sane_init. It stays set when the object is gone, and the
    // next ReplaySane overwrites it.
    explicit ReplaySane(const QString &folder)
    {
        qputenv("PARVELA_SCANNERS", folder.toLocal8Bit());
        SANE_Int version = 0;
        m_ok = sane_init(&version, nullptr) == SANE_STATUS_GOOD;
    }
    ~ReplaySane() { sane_exit(); }
    // A copy would call sane_exit a second time.
    ReplaySane(const ReplaySane &) = delete;
    ReplaySane &operator=(const ReplaySane &) = delete;
    bool ok() const { return m_ok; }

  private:
    bool m_ok = false;
};

class Device
{
  public:
    // SANE's dll loader puts the backend's name before the device's, hence the prefix. A failed
    // open is kept in the status instead of being reported here, because one test expects it.
    explicit Device(const QString &name)
    {
        m_status = sane_open(("replay:" + name).toUtf8().constData(), &m_handle);
    }
    ~Device()
    {
        // Only a successful open leaves a handle to close.
        if (m_status == SANE_STATUS_GOOD)
            sane_close(m_handle);
    }
    Device(const Device &) = delete;
    Device &operator=(const Device &) = delete;
    SANE_Status status() const { return m_status; }
    SANE_Handle handle() const { return m_handle; }

    // Starts at 1, since option 0 holds the number of options, and ends at the first index without
    // a descriptor. Options without a name are passed over; an unknown name gives -1.
    SANE_Int Find(const char *name) const
    {
        for (SANE_Int i = 1; const SANE_Option_Descriptor *d = sane_get_option_descriptor(m_handle, i); ++i) {
            if (d->name && qstrcmp(d->name, name) == 0)
                return i;
        }
        return -1;
    }
    const SANE_Option_Descriptor *Descriptor(const char *name) const
    {
        const SANE_Int i = Find(name);
        return i > 0 ? sane_get_option_descriptor(m_handle, i) : nullptr;
    }
    // The backend gets the address of this local copy, so a value it rounds is not seen by the
    // caller, who has to read it back with Number.
    SANE_Status SetWord(const char *name, SANE_Word value, SANE_Int *info = nullptr)
    {
        return sane_control_option(m_handle, Find(name), SANE_ACTION_SET_VALUE, &value, info);
    }
    SANE_Status SetText(const char *name, const QByteArray &text)
    {
        const SANE_Option_Descriptor *d = Descriptor(name);
        QByteArray value = text;
        // SANE expects a buffer of the option's full size, so the text is filled up with zero
        // bytes: "Gray" in an option of 10 bytes becomes four letters and six zeros. Longer text
        // is cut to the size.
        value.resize(d ? d->size : text.size() + 1, '\0');
        return sane_control_option(m_handle, Find(name), SANE_ACTION_SET_VALUE, value.data(), nullptr);
    }
    // Falls back when the option is missing, inactive or cannot be read. The value goes into a
    // single word, so this suits only options that hold one number; fixed-point values are turned
    // into plain ones.
    double Number(const char *name, double fallback) const
    {
        const SANE_Option_Descriptor *d = Descriptor(name);
        SANE_Word w = 0;
        if (!d || !SANE_OPTION_IS_ACTIVE(d->cap) ||
            sane_control_option(m_handle, Find(name), SANE_ACTION_GET_VALUE, &w, nullptr) != SANE_STATUS_GOOD)
            return fallback;
        return d->type == SANE_TYPE_FIXED ? SANE_UNFIX(w) : double(w);
    }

  private:
    SANE_Handle m_handle = nullptr;
    SANE_Status m_status = SANE_STATUS_INVAL;
};

// The smallest resolution a numeric option allows, so each scan stays small.
SANE_Word Lowest(const SANE_Option_Descriptor &d)
{
    // Works in the option's own units and does not go below 50: a range from 1 gives 50, a range
    // from 75 gives 75.
    if (d.constraint_type == SANE_CONSTRAINT_RANGE)
        return std::max(d.constraint.range->min, d.type == SANE_TYPE_FIXED ? SANE_FIX(50) : 50);
    if (d.constraint_type == SANE_CONSTRAINT_WORD_LIST) {
        // The first word of a SANE word list is its length, so 2, 127, 254 means two values, the
        // lowest being 127. The list must hold at least one.
        const SANE_Word *list = d.constraint.word_list;
        return *std::min_element(list + 1, list + 1 + list[0]);
    }
    return d.type == SANE_TYPE_FIXED ? SANE_FIX(50) : 50;
}

// What one page delivered: the parameters of each frame started, the bytes of all frames together,
// the longest single read, and the status that ended it. A complete page ends with
// SANE_STATUS_EOF.
struct Scanned {
    std::vector<SANE_Parameters> frames;
    long long bytes = 0;
    SANE_Int largestRead = 0;
    SANE_Status end = SANE_STATUS_GOOD;
};

// One page: every frame until the last, as a frontend reads it.
Scanned ScanPage(SANE_Handle handle)
{
    Scanned page;
    std::vector<SANE_Byte> buffer(kReadBuffer);
    for (;;) {
        // Each frame needs its own start. If this fails, its status becomes the page's end and no
        // frame is added.
        page.end = sane_start(handle);
        if (page.end != SANE_STATUS_GOOD)
            break;
        SANE_Parameters p{};
        // Asked only after the start, when SANE's parameters are exact and no longer an estimate.
        sane_get_parameters(handle, &p);
        page.frames.push_back(p);
        SANE_Int length = 0;
        while ((page.end = sane_read(handle, buffer.data(), kReadBuffer, &length)) == SANE_STATUS_GOOD) {
            page.bytes += length;
            page.largestRead = std::max(page.largestRead, length);
        }
        // End of file closes only the current frame. A three-pass scan goes round again after red
        // and green, while the last frame or any error ends the page.
        if (page.end != SANE_STATUS_EOF || p.last_frame)
            break;
    }
    // Runs however the loop ended, as the same handle is used to set the next mode and scan again.
    sane_cancel(handle);
    return page;
}

// Drops a part of a pixel: 20.04 mm at 254 dpi is 200.4, so 200. The small addition keeps a
// product that should be whole, but comes out a hair below, from losing a pixel.
int Pixels(double mm, double dpi)
{
    return int(std::floor(mm * dpi / kMmPerInch + 1e-6));
}

// Looked up with at(), here and for the capabilities below, so a word in a description that is not
// listed throws instead of passing as zero.
const std::map<QString, SANE_Value_Type> kTypes = {{"BOOL", SANE_TYPE_BOOL},     {"INT", SANE_TYPE_INT},
                                                   {"FIXED", SANE_TYPE_FIXED},   {"STRING", SANE_TYPE_STRING},
                                                   {"BUTTON", SANE_TYPE_BUTTON}, {"GROUP", SANE_TYPE_GROUP}};
const std::map<QString, SANE_Int> kCaps = {
    {"SOFT_SELECT", SANE_CAP_SOFT_SELECT}, {"HARD_SELECT", SANE_CAP_HARD_SELECT},
    {"SOFT_DETECT", SANE_CAP_SOFT_DETECT}, {"EMULATED", SANE_CAP_EMULATED},
    {"AUTOMATIC", SANE_CAP_AUTOMATIC},     {"INACTIVE", SANE_CAP_INACTIVE},
    {"ADVANCED", SANE_CAP_ADVANCED}};

void WriteJson(const QString &path, const QJsonObject &description)
{
    // The file is closed when this function returns, so its content is complete before SANE
    // starts.
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(description).toJson());
}

// The constraint argument is the JSON key, "strings", "words" or "range", and allowed is its
// content. Without one the key is left out, which stands for an unconstrained option.
QJsonObject Option(const char *name, const char *type, const char *unit, const QJsonValue &value,
                   const char *constraint = nullptr, const QJsonArray &allowed = {})
{
    QJsonObject o{{"name", name},
                  {"title", name},
                  {"type", type},
                  {"unit", unit},
                  {"cap", QJsonArray{"SOFT_SELECT", "SOFT_DETECT"}},
                  {"value", value}};
    if (constraint)
        o.insert(constraint, allowed);
    return o;
}

// A 20 x 10 mm bed, at 254 dpi: 200 x 100 pixels.
QJsonObject SmallDevice(const QJsonObject &modes, bool linesKnown, int readSize)
{
    // The modes come out sorted by key and the first becomes the mode set at the start, so there
    // must be at least one.
    QJsonArray modeNames;
    for (auto it = modes.begin(); it != modes.end(); ++it)
        modeNames.append(it.key());
    // Resolution must stay second, because the rounding test changes it by position. The last key
    // is one the backend cannot know, and the device must work in spite of it.
    return QJsonObject{
        {"device", QJsonObject{{"name", "made:0"}, {"vendor", "Made"}, {"model", "Here"}, {"type", "test"}}},
        {"options", QJsonArray{Option("mode", "STRING", "NONE", modeNames.first(), "strings", modeNames),
                               Option("resolution", "INT", "DPI", 254, "words", QJsonArray{127, 254}),
                               Option("tl-x", "FIXED", "MM", 0.0, "range", QJsonArray{0.0, 20.0, 0.0}),
                               Option("tl-y", "FIXED", "MM", 0.0, "range", QJsonArray{0.0, 10.0, 0.0}),
                               Option("br-x", "FIXED", "MM", 20.0, "range", QJsonArray{0.0, 20.0, 0.0}),
                               Option("br-y", "FIXED", "MM", 10.0, "range", QJsonArray{0.0, 10.0, 0.0})}},
        {"scans", QJsonObject{{"modes", modes}, {"lines_known", linesKnown}, {"read_size", readSize}}},
        {"never-heard-of", QJsonArray{1, "two"}}};
}

} // namespace

class TestReplayBackend : public QObject
{
    Q_OBJECT

  private slots:
    void everyDescriptionIsADeviceWithItsOptions_data();
    void everyDescriptionIsADeviceWithItsOptions();
    // Uses the same table, one row for each description file.
    void everyModeScansTheFramesItDescribes_data() { everyDescriptionIsADeviceWithItsOptions_data(); }
    void everyModeScansTheFramesItDescribes();
    void framesNoRecordedDevicePlays_data();
    void framesNoRecordedDevicePlays();
    void valuesOutsideAConstraintAreRefusedOrRounded();
    void aFeedersAreaReachesAsFarAsItsPage();
};

void TestReplayBackend::everyDescriptionIsADeviceWithItsOptions_data()
{
    QTest::addColumn<QString>("path");
    QString skip;
    const QStringList files = DescriptionFiles(skip);
    if (!skip.isEmpty())
        QSKIP(qPrintable(skip));
    const QDir folder(ScannersFolder());
    // An empty folder must fail: with no rows the test would have nothing to check.
    QVERIFY2(!files.isEmpty(), qPrintable("no descriptions in " + folder.path()));
    for (const QString &file : files)
        QTest::newRow(qPrintable(file)) << folder.filePath(file);
}

void TestReplayBackend::everyDescriptionIsADeviceWithItsOptions()
{
    QFETCH(QString, path);
    const QJsonObject description = ReadDescription(path);
    const QString name = QFileInfo(path).completeBaseName();
    ReplaySane sane(ScannersFolder());
    QVERIFY(sane.ok());

    const SANE_Device **devices = nullptr;
    // The list ends with a null pointer, which is what stops the loop below.
    QCOMPARE(sane_get_devices(&devices, SANE_TRUE), SANE_STATUS_GOOD);
    const SANE_Device *listed = nullptr;
    for (int i = 0; devices[i]; ++i) {
        if (QString::fromUtf8(devices[i]->name) == "replay:" + name)
            listed = devices[i];
    }
    QVERIFY(listed);
    const QJsonObject record = description["device"].toObject();
    QCOMPARE(QString::fromUtf8(listed->vendor), record["vendor"].toString());
    QCOMPARE(QString::fromUtf8(listed->model), record["model"].toString());

    Device device(name);
    QCOMPARE(device.status(), SANE_STATUS_GOOD);
    const QJsonArray options = description["options"].toArray();
    SANE_Word count = 0;
    QCOMPARE(sane_control_option(device.handle(), 0, SANE_ACTION_GET_VALUE, &count, nullptr),
             SANE_STATUS_GOOD);
    // Option 0 counts itself, so a description with six options must report seven. For the same
    // reason entry i of the JSON is option i + 1 in SANE.
    QCOMPARE(count, SANE_Word(options.size() + 1));
    for (int i = 0; i < options.size(); ++i) {
        const QJsonObject o = options[i].toObject();
        const SANE_Option_Descriptor *d = sane_get_option_descriptor(device.handle(), i + 1);
        QVERIFY(d);
        const QByteArray where = QByteArray::number(i + 1) + ' ' + d->name;
        QVERIFY2(QString::fromUtf8(d->name) == o["name"].toString(), where);
        QVERIFY2(d->type == kTypes.at(o["type"].toString()), where);
        SANE_Int caps = 0;
        for (const QJsonValue cap : o["cap"].toArray())
            caps |= kCaps.at(cap.toString());
        // Compares the whole set of flags, so one too many fails as well as one missing.
        QVERIFY2(d->cap == caps, where);
        if (o.contains("size"))
            QVERIFY2(d->size == o["size"].toInt(), where);
        // The kind of constraint is told by which key the description has.
        const SANE_Constraint_Type constraint = o.contains("strings") ? SANE_CONSTRAINT_STRING_LIST
                                                : o.contains("words") ? SANE_CONSTRAINT_WORD_LIST
                                                : o.contains("range") ? SANE_CONSTRAINT_RANGE
                                                                      : SANE_CONSTRAINT_NONE;
        QVERIFY2(d->constraint_type == constraint, where);
        // Values as recorded: a string, or the first word of a number.
        if (!SANE_OPTION_IS_ACTIVE(d->cap) || !o.contains("value") || d->type == SANE_TYPE_BUTTON)
            continue;
        // One byte more than the option's size, so a string that fills it completely still ends in
        // a zero.
        std::vector<char> value(std::size_t(d->size) + 1, '\0');
        QVERIFY2(sane_control_option(device.handle(), i + 1, SANE_ACTION_GET_VALUE, value.data(), nullptr) ==
                     SANE_STATUS_GOOD,
                 where);
        if (d->type == SANE_TYPE_STRING) {
            // The recorded text is cut as the option would cut it, leaving room for the closing
            // zero.
            QVERIFY2(QString::fromUtf8(value.data()) == o["value"].toString().left(d->size - 1), where);
        } else if (d->type == SANE_TYPE_FIXED && o["value"].isDouble()) {
            SANE_Word w = 0;
            // Copied out because the buffer is made of plain chars. Values recorded as arrays do
            // not get here, as isDouble is false for them.
            std::memcpy(&w, value.data(), sizeof w);
            QVERIFY2(w == SANE_FIX(o["value"].toDouble()), where);
        }
    }
}

void TestReplayBackend::everyModeScansTheFramesItDescribes()
{
    QFETCH(QString, path);
    const QJsonObject description = ReadDescription(path);
    const QJsonObject scans = description["scans"].toObject();
    const QJsonObject modes = scans["modes"].toObject();
    // A description that does not say has a known number of lines and, with 0, no limit on the
    // size of a read.
    const bool linesKnown = scans["lines_known"].toBool(true);
    const int readSize = scans["read_size"].toInt(0);
    ReplaySane sane(ScannersFolder());
    Device device(QFileInfo(path).completeBaseName());
    QCOMPARE(device.status(), SANE_STATUS_GOOD);

    // At the lowest resolution the device offers, so the whole run stays quick.
    for (const char *name : {SANE_NAME_SCAN_RESOLUTION, SANE_NAME_SCAN_X_RESOLUTION,
                             SANE_NAME_SCAN_Y_RESOLUTION, "scan-resolution"}) {
        const SANE_Option_Descriptor *d = device.Descriptor(name);
        if (d && SANE_OPTION_IS_SETTABLE(d->cap) && SANE_OPTION_IS_ACTIVE(d->cap))
            QCOMPARE(device.SetWord(name, Lowest(*d)), SANE_STATUS_GOOD);
    }
    // Read back from the device, not taken from Lowest, since the device may have rounded. The
    // fallbacks run from the usual name to "scan-resolution" to 300, and the x and y values below
    // fall back to this one.
    const double resolution = device.Number(SANE_NAME_SCAN_RESOLUTION, device.Number("scan-resolution", 300));
    const double xDpi = device.Number(SANE_NAME_SCAN_X_RESOLUTION, resolution);
    const double yDpi = device.Number(SANE_NAME_SCAN_Y_RESOLUTION, resolution);
    const bool hasArea = device.Find(SANE_NAME_SCAN_BR_X) > 0;
    const double width =
        hasArea ? device.Number(SANE_NAME_SCAN_BR_X, 0) - device.Number(SANE_NAME_SCAN_TL_X, 0) : 0;
    const double height =
        hasArea ? device.Number(SANE_NAME_SCAN_BR_Y, 0) - device.Number(SANE_NAME_SCAN_TL_Y, 0) : 0;

    for (auto it = modes.begin(); it != modes.end(); ++it) {
        const QByteArray mode = it.key().toUtf8();
        // An empty key names no mode, so the device is scanned as it stands.
        if (!mode.isEmpty())
            QCOMPARE(device.SetText(SANE_NAME_SCAN_MODE, mode), SANE_STATUS_GOOD);
        const QJsonObject frames = it.value().toObject();
        const Scanned page = ScanPage(device.handle());
        QVERIFY2(page.end == SANE_STATUS_EOF, mode + ": " + sane_strstatus(page.end));

        const QString frame = frames["frame"].toString();
        // A description that names one colour stands for three frames, of which the first must be
        // red.
        const bool threePass = frame == "RED" || frame == "GREEN" || frame == "BLUE";
        QCOMPARE(int(page.frames.size()), threePass ? 3 : 1);
        const SANE_Parameters &p = page.frames.front();
        QCOMPARE(p.depth, frames["depth"].toInt());
        QCOMPARE(int(p.format), frame == "RGB" ? int(SANE_FRAME_RGB)
                                : threePass    ? int(SANE_FRAME_RED)
                                               : int(SANE_FRAME_GRAY));
        if (hasArea)
            QCOMPARE(p.pixels_per_line, Pixels(width, xDpi));
        const int samples = p.pixels_per_line * (p.format == SANE_FRAME_RGB ? 3 : 1);
        // Rounded up to whole bytes: 200 pixels of lineart take 25 bytes, 201 would take 26.
        QCOMPARE(p.bytes_per_line, (samples * p.depth + 7) / 8);
        if (!linesKnown)
            QCOMPARE(p.lines, -1);
        else if (hasArea)
            QCOMPARE(p.lines, Pixels(height, yDpi));
        // When the device reports -1 lines, the area still tells how many must arrive.
        const long long lines = hasArea ? Pixels(height, yDpi) : p.lines;
        QCOMPARE(page.bytes, lines * p.bytes_per_line * qsizetype(page.frames.size()));
        if (readSize > 0)
            QVERIFY(page.largestRead <= readSize);
    }
}

// The bed is 200 pixels wide, so a line takes 200 x 2 = 400 bytes in one 16-bit pass, 200 / 8 = 25
// as lineart and 200 x 3 x 2 = 1200 as 16-bit colour.
void TestReplayBackend::framesNoRecordedDevicePlays_data()
{
    QTest::addColumn<QJsonObject>("modes");
    QTest::addColumn<bool>("linesKnown");
    QTest::addColumn<int>("readSize");
    QTest::addColumn<int>("frames");
    QTest::addColumn<int>("bytesPerLine");
    QTest::newRow("three passes of 16-bit samples")
        << QJsonObject{{"Color", QJsonObject{{"frame", "RED"}, {"depth", 16}}}} << true << 0 << 3 << 400;
    QTest::newRow("grey of unknown length, read a few bytes at a time")
        << QJsonObject{{"Gray", QJsonObject{{"frame", "GRAY"}, {"depth", 8}}}} << false << 7 << 1 << 200;
    QTest::newRow("lineart, 25 bytes a line")
        << QJsonObject{{"Lineart", QJsonObject{{"frame", "GRAY"}, {"depth", 1}}}} << true << 0 << 1 << 25;
    QTest::newRow("colour at 16 bits")
        << QJsonObject{{"Color", QJsonObject{{"frame", "RGB"}, {"depth", 16}}}} << true << 4096 << 1 << 1200;
}

void TestReplayBackend::framesNoRecordedDevicePlays()
{
    QFETCH(QJsonObject, modes);
    QFETCH(bool, linesKnown);
    QFETCH(int, readSize);
    QFETCH(int, frames);
    QFETCH(int, bytesPerLine);
    QTemporaryDir folder;
    // The device is opened by the file's base name, "made", and not by the name recorded inside.
    WriteJson(folder.filePath("made.json"), SmallDevice(modes, linesKnown, readSize));
    ReplaySane sane(folder.path());
    Device device(QStringLiteral("made"));
    QCOMPARE(device.status(), SANE_STATUS_GOOD);

    const Scanned page = ScanPage(device.handle());
    QCOMPARE(page.end, SANE_STATUS_EOF);
    QCOMPARE(int(page.frames.size()), frames);
    QCOMPARE(page.frames.back().last_frame, SANE_TRUE);
    QCOMPARE(page.frames.front().pixels_per_line, 200);
    QCOMPARE(page.frames.front().bytes_per_line, bytesPerLine);
    QCOMPARE(page.frames.front().lines, linesKnown ? 100 : -1);
    // The full 100 lines must come even when the length was reported as unknown. Three passes of
    // 400 bytes a line make 120000 bytes.
    QCOMPARE(page.bytes, 100LL * bytesPerLine * frames);
    if (readSize > 0)
        QCOMPARE(page.largestRead, readSize);
}

void TestReplayBackend::valuesOutsideAConstraintAreRefusedOrRounded()
{
    QTemporaryDir folder;
    QJsonObject rounding = SmallDevice({{"Gray", QJsonObject{{"frame", "GRAY"}, {"depth", 8}}}}, true, 0);
    QJsonArray options = rounding["options"].toArray();
    QJsonObject resolution = options[1].toObject();
    resolution.insert("rounds", true);
    // JSON values are copies, so the changed option goes back into the array and the array back
    // into the description.
    options[1] = resolution;
    rounding["options"] = options;
    WriteJson(folder.filePath("rounds.json"), rounding);
    WriteJson(folder.filePath("strict.json"),
              SmallDevice({{"Gray", QJsonObject{{"frame", "GRAY"}, {"depth", 8}}}}, true, 0));
    // A garbled file is left out; the others are still devices.
    QFile garbled(folder.filePath("garbled.json"));
    QVERIFY(garbled.open(QIODevice::WriteOnly));
    garbled.write("{\"device\": {\"vendor\": ");
    // Closed by hand because the object lives on to the end of the test, while the bytes must be
    // on disk before SANE starts.
    garbled.close();
    ReplaySane sane(folder.path());
    QCOMPARE(Device(QStringLiteral("garbled")).status(), SANE_STATUS_INVAL);

    Device strict(QStringLiteral("strict"));
    // 200 is neither 127 nor 254. A refused value must also leave the old one in place, as the
    // next line checks.
    QCOMPARE(strict.SetWord(SANE_NAME_SCAN_RESOLUTION, 200), SANE_STATUS_INVAL);
    QCOMPARE(strict.Number(SANE_NAME_SCAN_RESOLUTION, 0), 254.0);
    QCOMPARE(strict.SetWord(SANE_NAME_SCAN_BR_X, SANE_FIX(21)), SANE_STATUS_INVAL);
    QCOMPARE(strict.SetText(SANE_NAME_SCAN_MODE, "Color"), SANE_STATUS_INVAL);
    SANE_Int info = 0;
    QCOMPARE(strict.SetWord(SANE_NAME_SCAN_RESOLUTION, 127, &info), SANE_STATUS_GOOD);
    // An exact value changes the scan parameters but is not flagged as inexact.
    QCOMPARE(info, SANE_INFO_RELOAD_PARAMS);

    Device rounds(QStringLiteral("rounds"));
    // 200 lies 54 from 254 and 73 from 127, so it goes to 254, and the caller is told that the
    // value was changed.
    QCOMPARE(rounds.SetWord(SANE_NAME_SCAN_RESOLUTION, 200, &info), SANE_STATUS_GOOD);
    QCOMPARE(info, SANE_INFO_RELOAD_PARAMS | SANE_INFO_INEXACT);
    QCOMPARE(rounds.Number(SANE_NAME_SCAN_RESOLUTION, 0), 254.0);
}

void TestReplayBackend::aFeedersAreaReachesAsFarAsItsPage()
{
    QTemporaryDir folder;
    QJsonObject feeder = SmallDevice({{"Gray", QJsonObject{{"frame", "GRAY"}, {"depth", 8}}}}, true, 0);
    QJsonArray options = feeder["options"].toArray();
    // Added at the end, so the positions of the other options stay the same.
    options.append(Option("page-height", "FIXED", "MM", 10.0, "range", QJsonArray{0.0, 40.0, 0.0}));
    feeder["options"] = options;
    WriteJson(folder.filePath("feeder.json"), feeder);
    ReplaySane sane(folder.path());
    Device device(QStringLiteral("feeder"));

    // The option's own range ends at 10 mm, as does the page, so 30 is out of reach until the page
    // grows.
    QCOMPARE(device.SetWord(SANE_NAME_SCAN_BR_Y, SANE_FIX(30)), SANE_STATUS_INVAL);
    SANE_Int info = 0;
    QCOMPARE(device.SetWord("page-height", SANE_FIX(30), &info), SANE_STATUS_GOOD);
    // A longer page also moves the limit of the area, so the frontend must be told to read the
    // options again.
    QVERIFY(info & SANE_INFO_RELOAD_OPTIONS);
    QCOMPARE(device.SetWord(SANE_NAME_SCAN_BR_Y, SANE_FIX(30)), SANE_STATUS_GOOD);
    QCOMPARE(device.SetWord("page-height", SANE_FIX(20)), SANE_STATUS_GOOD);
    // A shorter page pulls the area in with it.
    QCOMPARE(device.Number(SANE_NAME_SCAN_BR_Y, 0), 20.0);
}

// Needs no display, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestReplayBackend)
#include "tst_replaybackend.moc"
