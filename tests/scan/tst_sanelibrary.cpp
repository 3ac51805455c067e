// While SANE is in use, a backend's reader writing into a pipe that the scan has already closed must
// not end the program.

#include "SaneLibrary.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <unistd.h>

TEST(SaneLibrary, writeIntoAClosedPipeFailsInsteadOfEndingTheProgram)
{
    const scan::SaneLibrary library;
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    const char byte = 0;
    EXPECT_EQ(write(ends[1], &byte, 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
}
