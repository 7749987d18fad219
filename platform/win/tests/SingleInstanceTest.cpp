#include "platform/win/SingleInstance.h"
#include "platform/win/tests/ProcessTestSupport.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace platform::win;
namespace fs = std::filesystem;

namespace {

// Every test gets a runtime folder of its own.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override { setenv("XDG_RUNTIME_DIR", m_folder.c_str(), 1); }
    void TearDown() override { unsetenv("XDG_RUNTIME_DIR"); }

    ks_test::TempFolder m_temp{"ks-runtime-test"};
    const fs::path& m_folder = m_temp.Path();
};

constexpr const char* kName = "5B0C4E2A-7D19-4F63-A8E5-3C9D1F6B7E20";

} // namespace

TEST_F(SingleInstanceTest, SecondMarkSeesTheFirstUntilItIsGone)
{
    auto first = std::make_unique<SingleInstance>(kName);
    EXPECT_TRUE(first->Held());
    EXPECT_FALSE(first->AlreadyRunning());
    EXPECT_EQ(first->LockPath(), (m_folder / (std::string(kName) + ".lock")).string());
    {
        SingleInstance second(kName);
        EXPECT_TRUE(second.AlreadyRunning());
        EXPECT_FALSE(second.Held());
        SingleInstance other("another-program");
        EXPECT_TRUE(other.Held());
    }
    first.reset();
    SingleInstance third(kName);
    EXPECT_TRUE(third.Held());
}

TEST_F(SingleInstanceTest, AKilledHolderReleasesTheMark)
{
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        SingleInstance mark(kName);
        const char state = mark.Held() ? 'y' : 'n';
        (void)!write(ready[1], &state, 1);
        for (;;)
            pause();
    }
    close(ready[1]);
    char state = 0;
    ASSERT_EQ(read(ready[0], &state, 1), 1);
    close(ready[0]);
    EXPECT_EQ(state, 'y');

    EXPECT_TRUE(SingleInstance(kName).AlreadyRunning());

    kill(child, SIGKILL);
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(SingleInstance(kName).Held());
}

TEST_F(SingleInstanceTest, FallsBackToAPrivateFolderInTmp)
{
    setenv("XDG_RUNTIME_DIR", (m_folder / "missing").c_str(), 1);
    const std::string folder = GetRuntimeFolder();
    ASSERT_EQ(folder, "/tmp/ks-runtime-" + std::to_string(getuid()));
    struct stat info {};
    ASSERT_EQ(stat(folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
    EXPECT_TRUE(SingleInstance("ks-fallback-test").Held());
}
