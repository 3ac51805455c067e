// The scan control's settings file: what is saved comes back, and a missing, garbled or
// unwritable file never takes the control down.

#include "ScanError.h"
#include "ScanSettings.h"
#include "ScanTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdlib>
#include <string>

namespace
{

using scan::ColorMode;
using scan::ScanSettings;

// Has no state of its own; each value in the list below becomes a separate test with its own
// temporary folder.
class SettingsRoundTrip : public ::testing::TestWithParam<ScanSettings>
{
};

TEST_P(SettingsRoundTrip, LoadGivesWhatWasSaved)
{
    QTemporaryDir dir;
    // The folder "parvela" does not exist yet, so Save has to create it.
    const QString path = dir.filePath(QStringLiteral("parvela/scanner.ini"));
    GetParam().Save(path);
    EXPECT_EQ(ScanSettings::Load(path), GetParam());
}

// The fields are device, source, mode, resolution and area; those left out keep their defaults.
// The device names contain what an INI file could trip over: colons, and in "Office=1" the very
// sign that separates a key from its value.
INSTANTIATE_TEST_SUITE_P(
    Choices, SettingsRoundTrip,
    ::testing::Values(
        ScanSettings{},
        ScanSettings{QStringLiteral("test:1"), QStringLiteral("Automatic Document Feeder"),
                     ColorMode::Lineart, 300},
        ScanSettings{QStringLiteral("genesys:libusb:001:004"), QStringLiteral("Flatbed"), ColorMode::Gray,
                     75},
        ScanSettings{QStringLiteral("net:192.168.1.20:airscan:e0:Office=1"), {}, ColorMode::Color, 1200},
        ScanSettings{
            QStringLiteral("replay:brother-mfc-l2700dn"), {}, ColorMode::Gray, 300, scan::ScanArea::Legal},
        ScanSettings{QStringLiteral("test:0"), {}, ColorMode::Gray, 300, scan::ScanArea::WholeBed},
        ScanSettings{QStringLiteral("test:0"), {}, ColorMode::Gray, 300, scan::ScanArea::Letter},
        ScanSettings{QStringLiteral("test:0"), {}, ColorMode::Gray, 300, scan::ScanArea::A4}));

TEST(ScanSettings, MissingFileGivesTheDefaults)
{
    QTemporaryDir dir;
    const ScanSettings loaded = ScanSettings::Load(dir.filePath(QStringLiteral("none.ini")));
    // The comparison alone would still pass if a default changed, since both sides would change
    // with it. The lines after it pin the device, mode and resolution to fixed values.
    EXPECT_EQ(loaded, ScanSettings{});
    EXPECT_TRUE(loaded.deviceName.isEmpty());
    EXPECT_EQ(loaded.mode, ColorMode::Color);
    EXPECT_EQ(loaded.resolution, 150);
}

struct Garbled {
    // Also becomes the name of the test, for which GoogleTest allows only letters, digits and
    // underscores, and no duplicates.
    const char *name;
    // May contain zero bytes. The junk row gives its length of 18 explicitly, because as a plain C
    // string it would end at its first byte.
    QByteArray content;
    ScanSettings expected;
};

class SettingsGarbled : public ::testing::TestWithParam<Garbled>
{
};

// Load must neither throw nor reject the whole file: one bad value costs only that value, and the
// good ones beside it are kept.
TEST_P(SettingsGarbled, BadValuesFallBackToTheirDefaults)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("scanner.ini"));
    ASSERT_TRUE(WriteAll(path, GetParam().content));
    EXPECT_EQ(ScanSettings::Load(path), GetParam().expected);

    // A garbled file does not stop the next choice from being stored.
    const ScanSettings next{QStringLiteral("test:0"), {}, ColorMode::Gray, 100};
    // Saves over the garbled content, and the second Load must find the new choice complete, with
    // no leftover from the old text changing it.
    next.Save(path);
    EXPECT_EQ(ScanSettings::Load(path), next);
}

// The expected result where only one other value is bad: the device is kept and the rest is
// default, so "resolution=-300" beside "device=test:0" gives test:0 at 150 dpi.
ScanSettings withDevice(const char *device)
{
    ScanSettings settings;
    settings.deviceName = QString::fromLatin1(device);
    return settings;
}

// The keys count only inside the [scanner] group: "device" under [printer] and a file with no
// group at all both give plain defaults, without a device name.
INSTANTIATE_TEST_SUITE_P(
    Files, SettingsGarbled,
    ::testing::Values(
        Garbled{"empty", "", {}},
        Garbled{"binary_junk", QByteArray("\x00\xff\xfe[\x01\n=\x7f\x80\x00]]]==\n\xc3(", 18), {}},
        Garbled{"another_programs_settings", "[printer]\ndevice=Quorvex Generator on LPT1:\n", {}},
        Garbled{"resolution_not_a_number", "[scanner]\ndevice=test:0\nresolution=abc\n",
                withDevice("test:0")},
        Garbled{"resolution_negative", "[scanner]\ndevice=test:0\nresolution=-300\n", withDevice("test:0")},
        Garbled{"resolution_absurd", "[scanner]\ndevice=test:0\nresolution=99999999\n", withDevice("test:0")},
        Garbled{"unknown_mode", "[scanner]\ndevice=test:0\nmode=purple\n", withDevice("test:0")},
        Garbled{"unknown_area", "[scanner]\ndevice=test:0\narea=A0\n", withDevice("test:0")},
        // Written before the area was a choice: the system's paper size.
        Garbled{"file_from_before_the_area", "[scanner]\ndevice=test:0\nmode=color\nresolution=150\n",
                withDevice("test:0")},
        Garbled{"keys_without_their_group", "device=test:0\nmode=gray\n", {}}),
    [](const auto &row) { return std::string(row.param.name); });

// The system's paper as the desktop's other programs take it: LC_PAPER's locale, through glibc. Only
// C.UTF-8 ships compiled, so a Letter locale is compiled here into a folder of the test's own.
TEST(ScanSettings, DefaultAreaIsTheSystemsPaperSize)
{
    QTemporaryDir locales;
    const QString localedef = QStandardPaths::findExecutable(QStringLiteral("localedef"));
    if (localedef.isEmpty())
        GTEST_SKIP() << "localedef is not installed";
    ASSERT_EQ(QProcess::execute(localedef,
                                {QStringLiteral("-i"), QStringLiteral("en_US"), QStringLiteral("-f"),
                                 QStringLiteral("UTF-8"), locales.filePath(QStringLiteral("en_US.UTF-8"))}),
              0);
    // Makes glibc look for locales in the temporary folder, where the one compiled above lies.
    ASSERT_EQ(setenv("LOCPATH", locales.path().toLocal8Bit().constData(), 1), 0);
    // LC_ALL takes precedence over LC_PAPER, so if it were set, the rows below would have no
    // effect.
    ASSERT_EQ(unsetenv("LC_ALL"), 0);
    const struct {
        const char *paper;
        scan::ScanArea expected;
    } rows[] = {{"en_US.UTF-8", scan::ScanArea::Letter},
                {"C.UTF-8", scan::ScanArea::A4},
                // A locale the system cannot load: A4, as the rest of the desktop falls back.
                {"xx_YY.UTF-8", scan::ScanArea::A4}};
    // The variable changes between rows within one process, so the paper size has to be worked out
    // anew on each call; a value remembered from the first row would fail the second.
    for (const auto &row : rows) {
        ASSERT_EQ(setenv("LC_PAPER", row.paper, 1), 0);
        EXPECT_EQ(scan::DefaultScanArea(), row.expected) << row.paper;
        EXPECT_EQ(ScanSettings{}.area, row.expected) << row.paper;
    }
    // Both are removed again because the folder LOCPATH names disappears with this test.
    unsetenv("LC_PAPER");
    unsetenv("LOCPATH");
}

TEST(ScanSettings, UnwritablePlaceThrowsAndCreatesNothing)
{
    QTemporaryDir dir;
    // A plain file has the name of the folder that Save needs. That stops the superuser too, whom
    // a folder without write permission would not.
    const QString blocker = dir.filePath(QStringLiteral("parvela"));
    ASSERT_TRUE(WriteAll(blocker, "a file where the folder should be"));
    EXPECT_THROW(ScanSettings{}.Save(blocker + QStringLiteral("/scanner.ini")), scan::ScanError);
    EXPECT_EQ(Entries(dir.path()), QStringList{QStringLiteral("parvela")});
    EXPECT_EQ(ReadAll(blocker), QByteArray("a file where the folder should be"));
}

TEST(ScanSettings, DefaultPathIsTheControlsOwnFileInTheUsersConfigurationFolder)
{
    QTemporaryDir dir;
    // Points the user's configuration folder at a temporary one, so the expected path does not
    // depend on who runs the test.
    ASSERT_EQ(setenv("XDG_CONFIG_HOME", dir.path().toLocal8Bit().constData(), 1), 0);
    EXPECT_EQ(ScanSettings::DefaultPath(), dir.path() + QStringLiteral("/parvela/scanner.ini"));
}

} // namespace
