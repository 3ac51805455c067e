/*
 * Runs the fitpage program as a separate process on files in a temporary folder and checks its
 * exit status, its standard error and the page it writes. RunFitPage starts the program, waits for
 * it and returns the result as a ToolRun. The success case compares the written file with the page
 * that FitImageToPage and WriteBitmap make in this process; the failure table expects status 1 and
 * a single message, and a wrong argument count expects status 2. The last test searches the
 * program's own bytes instead of running it.
 */
#include "BmpWriter.h"
#include "PageFitting.h"
#include "support/ReadCases.h"
#include "support/TempFolder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

namespace
{

struct ToolRun {
    // The exit status, or -1 when the program could not be started or did not exit by itself, for
    // instance when a signal ended it.
    int status;
    std::string errors;
};

ToolRun RunFitPage(const bmptest::TempFolder &folder, const std::vector<std::string> &arguments)
{
    const std::string errorFile = folder.File("stderr.txt");
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // The first element is the program's own path, as argv[0]. The other pointers lead into the
    // caller's strings, which outlive the call.
    std::vector<char *> argv = {const_cast<char *>(FITPAGE_PATH)};
    for (const std::string &argument : arguments)
        argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    pid_t pid = 0;
    const int spawned = posix_spawn(&pid, FITPAGE_PATH, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // posix_spawn returns the error number itself, so zero is the only success.
    if (spawned != 0)
        return {-1, "could not start fitpage"};
    int status = 0;
    waitpid(pid, &status, 0);
    const std::vector<std::uint8_t> errors = bmptest::ReadBytes(errorFile);
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, std::string(errors.begin(), errors.end())};
}

std::vector<std::uint8_t> A300DpiGreyScan()
{
    bmptest::BmpRecipe recipe;
    recipe.width = 2480;
    recipe.height = 3508;
    recipe.palette = bmptest::GreyPalette(256);
    recipe.pixels.resize(bmptest::Stride(2480, 8) * 3508);
    // 253 does not divide the row length: with rows of 2480 bytes each row starts 203 values
    // further on, so neighbouring rows differ.
    for (std::size_t i = 0; i < recipe.pixels.size(); ++i)
        recipe.pixels[i] = static_cast<std::uint8_t>(i % 253);
    return bmptest::BuildBmp(recipe);
}

TEST(FitPageTool, WritesTheFittedPageAsTheSaveCommandDoes)
{
    const bmptest::TempFolder folder;
    const std::string in = folder.File("0.bmp");
    const std::string out = folder.File("page.bmp");
    bmptest::WriteBytes(in, A300DpiGreyScan());
    const ToolRun run = RunFitPage(folder, {in, out});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.errors, "");
    const std::vector<std::uint8_t> written = bmptest::ReadBytes(out);
    // 1078 bytes of headers and palette, then 1123 rows of 794 pixels padded to 796 bytes: 1078 +
    // 893908 = 894986.
    EXPECT_EQ(written.size(), 894986u);
    files::MemorySink expected;
    raster::WriteBitmap(*page::FitImageToPage(in, 794, 1123), expected);
    EXPECT_EQ(written, expected.Bytes());
}

struct FailureCase {
    const char *name;
    std::vector<std::uint8_t> input; // written to the input file unless the case names none
    bool inputExists;
    const char *output;  // relative to the test's folder
    std::string message; // %s stands for the file the message names
};

TEST(FitPageTool, FailsWithExitStatusOneAndTheMessageAlone)
{
    const FailureCase cases[] = {
        {"missing input", {}, false, "page.bmp", "Cannot open file %in"},
        {"empty input", {}, true, "page.bmp", "Floating point division by zero"},
        {"input not a bitmap",
         {'h', 'e', 'l', 'l', 'o', ' ', 'w', 'o', 'r', 'l', 'd', '!', '!', '!', '!'},
         true,
         "page.bmp",
         "Bitmap image is not valid"},
        {"input cut short", {'B', 'M', 1, 2}, true, "page.bmp", "Stream read error"},
        {"output in a missing folder", A300DpiGreyScan(), true, "nowhere/page.bmp",
         "Cannot create file %out"},
    };
    for (const FailureCase &c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh folder for each case, so no output of an earlier case can be mistaken for this
        // one's.
        const bmptest::TempFolder folder;
        const std::string in = folder.File("0.bmp");
        const std::string out = folder.File(c.output);
        if (c.inputExists)
            bmptest::WriteBytes(in, c.input);
        std::string message = c.message;
        if (const auto at = message.find("%in"); at != std::string::npos)
            message.replace(at, 3, in);
        if (const auto at = message.find("%out"); at != std::string::npos)
            message.replace(at, 4, out);
        const ToolRun run = RunFitPage(folder, {in, out});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.errors, message + "\n");
        EXPECT_FALSE(std::filesystem::exists(out));
    }
}

TEST(FitPageTool, WrongArgumentsShowTheUsage)
{
    const bmptest::TempFolder folder;
    const ToolRun run = RunFitPage(folder, {"only-one"});
    EXPECT_EQ(run.status, 2);
    EXPECT_EQ(run.errors, "usage: fitpage IN OUT\n");
}

TEST(FitPageTool, DoesNotLoadQt)
{
    const std::vector<std::uint8_t> binary = bmptest::ReadBytes(FITPAGE_PATH);
    // Without this check an unreadable program would pass, since nothing is found in an empty
    // text.
    ASSERT_FALSE(binary.empty());
    const std::string text(binary.begin(), binary.end());
    EXPECT_EQ(text.find("libQt"), std::string::npos);
}

} // namespace
