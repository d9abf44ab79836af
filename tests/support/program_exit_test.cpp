#include "tests/support/program_exit.h"

#include <gtest/gtest.h>

#include <unistd.h>

using namespace std::chrono_literals;

// The child stops this process for 2 s, as a loaded machine may hold it, and
// ends 0.2 s after letting it go on. Of its 2.4 s, about 0.4 s could be seen.
TEST(WaitForExit, AStretchTheWaitingSideWasHeldIsNotTheProgramsTime)
{
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        execl("/bin/sh", "sh", "-c", "sleep 0.2; kill -STOP $PPID; sleep 2; kill -CONT $PPID; sleep 0.2",
              static_cast<char*>(nullptr));
        _exit(127);
    }
    const program_exit::Exit exit = program_exit::WaitForExit(child, 1500ms);
    ASSERT_TRUE(exit.status.has_value()) << "killed after " << exit.WallMs() << " ms, " << exit.WithheldMs()
                                         << " ms withheld";
    EXPECT_EQ(*exit.status, 0);
    EXPECT_GE(exit.withheld, 1800ms);
    EXPECT_LT(exit.Own(), 1500ms);
}
