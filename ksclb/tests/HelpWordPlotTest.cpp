// Help, the word processor and serial plot output, with the shell services replaced.
#include "ksclb/ksclb.h"

#include "TestSupport.h"
#include "platform/file/testing/OtherUser.h"
#include "platform/win/SerialPort.h"
#include "platform/win/Shell.h"
#include "platform/win/Window.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <pty.h>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace ksclb::test;

// Runs in two passes: the first prepares the ini file and the help folder and starts this same
// test in a child process with a matching environment; there InChild is true and the checks below
// are made.
TEST(Help, WebHelpAndHelpFile)
{
    if (!InChild()) {
        TempDir help;
        // UseWebHelp is left out on purpose: the child checks the default first and writes the
        // entry later.
        SuiteSetup setup("[System]\nHelpURL=https://help.example/$$VERSION/$$APP/$$ID.html\nHelp=" + help.Path() +
                         "\n");
        const ChildResult child = RunThisTestInChild([&] {
            Environment env = setup.Env();
            env["KSCLB_HELP_DIR"] = help.Path();
            return env;
        }());
        EXPECT_TRUE(child.Passed()) << child.output;
        // The child's last call, ksHelp_SetHelpType(2), must have reached the ini file as
        // UseWebHelp=0. It can be checked only after the child has ended.
        EXPECT_NE(ReadFile(setup.IniPath()).find("UseWebHelp=0"), std::string::npos);
        return;
    }
    const std::string helpDir = std::getenv("KSCLB_HELP_DIR");
    char url[512] = {};
    EXPECT_EQ(ksHelp_GetHelpURL("Plan", 42, url, sizeof url), 1);
    // The application name goes into the URL in lower case: "Plan" becomes "plan".
    EXPECT_STREQ(url, "https://help.example/2013/plan/42.html");
    // The URL has 38 characters and cannot fit into 20 bytes with its terminator.
    char small[20] = "x";
    EXPECT_EQ(ksHelp_GetHelpURL("Plan", 42, small, sizeof small), 0); // a cut URL is no URL
    EXPECT_EQ(ksHelp_GetHelpURL("Plan", 42, nullptr, 10), 0);
    EXPECT_EQ(ksHelp_GetHelpType(), 1); // no UseWebHelp: web help

    std::vector<std::string> opened;
    std::vector<std::string> shown;
    // The connection probe holds this variable by reference, so assigning to it later switches the
    // library between online and offline.
    bool online = true;
    platform::win::SetShellOpenHandler([&](const std::string& target) {
        opened.push_back(target);
        return true;
    });
    platform::win::SetHelpViewer([&](const std::string& file, unsigned command, unsigned long id) {
        shown.push_back(file + " " + std::to_string(command) + " " + std::to_string(id));
        return true;
    });
    platform::win::SetConnectionProbe([&] { return online; });

    EXPECT_EQ(ksHelp("Plan", 42, 1), 1);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened[0], "https://help.example/2013/plan/42.html");

    online = false; // offline: the help file, when it exists
    // Offline and without Plan.chm there is nothing to show; the same application gets its help
    // once the file is written below.
    EXPECT_EQ(ksHelp("Plan", 42, 1), 0);
    WriteFile(helpDir + "/Plan.chm", "help");
    EXPECT_EQ(ksHelp("Plan", 42, 0), 1);
    EXPECT_EQ(ksHelp("Plan", 0, 2), 1);
    // The id decides the viewer's command: 42 arrives as command 15 with the id, 0 as command 0.
    EXPECT_EQ(shown, (std::vector<std::string>{helpDir + "/Plan.chm 15 42", helpDir + "/Plan.chm 0 0"}));
    EXPECT_EQ(ksHelp(nullptr, 1, 1), 0);

    // A launcher that does not start: no help.
    online = true;
    platform::win::SetShellOpenHandler([](const std::string&) { return false; });
    // Plan.chm exists by now and the viewer would accept it, so the 0 shows that a failed launch
    // does not fall back to the help file.
    EXPECT_EQ(ksHelp("Plan", 1, 1), 0);

    ksHelp_SetHelpType(3); // reported, and still web help
    EXPECT_EQ(ksHelp_GetHelpType(), 1);
    ksHelp_SetHelpType(2);
    EXPECT_EQ(ksHelp_GetHelpType(), 2);
    // The viewer and the probe refer to locals of this test, so they must be taken out before
    // those go out of scope.
    platform::win::SetShellOpenHandler({});
    platform::win::SetHelpViewer({});
    platform::win::SetConnectionProbe({});
}

TEST(WinWord, FoundThroughTheRegistryAndStarted)
{
    if (!InChild()) {
        TempDir dir;
        const std::string program = dir.Write("my word/winword", "#!/bin/sh\necho \"$@\" > '" + dir.File("started.txt") + "'\n");
        ::chmod(program.c_str(), 0755);
        // The lookup goes from Word.Document to its CLSID and from there to Version and
        // LocalServer. The server entry carries quotes and outer blanks that winword_GetPath must
        // strip.
        dir.Write("registry.reg", "Windows Registry Editor Version 5.00\n\n"
                                  "[HKEY_CLASSES_ROOT\\Word.Document\\CLSID]\n@=\"{00020906-0000-0000-C000-000000000046}\"\n\n"
                                  "[HKEY_CLASSES_ROOT\\CLSID\\{00020906-0000-0000-C000-000000000046}\\Version]\n@=\"16.0\"\n\n"
                                  "[HKEY_CLASSES_ROOT\\CLSID\\{00020906-0000-0000-C000-000000000046}\\LocalServer]\n"
                                  "@=\" \\\"" + program + "\\\" \"\n");
        const ChildResult child = RunThisTestInChild(
            {{"KS_REGISTRY_FILE", dir.File("registry.reg")}, {"KSCLB_TEST_DIR", dir.Path()}, {"HOME", dir.Path()}});
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    const std::string dir = ChildDir();
    const std::string program = dir + "/my word/winword";
    EXPECT_EQ(winword_GetVersion(), 16);
    char path[256] = {};
    EXPECT_EQ(winword_GetPath(path), 16);
    EXPECT_EQ(std::string(path), program);
    KS_WINWORD_INFO info{};
    EXPECT_EQ(winword_GetInfo(&info), 16);
    EXPECT_STREQ(info.version, "16.0");

    // The path with a blank is started as a quoted command line.
    EXPECT_EQ(winword_FindWindow(), nullptr);
    EXPECT_EQ(winword_Run(1, 5, "-a b"), 1);
    // The program runs on its own after winword_Run returns, so its output is awaited for up to
    // 500 * 10 ms = 5 seconds.
    for (int i = 0; i < 500 && ReadFile(dir + "/started.txt").empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadFile(dir + "/started.txt"), "-a b\n");

    // A running word processor is not started again (the program is gone: a start would fail).
    ::unlink(program.c_str());
    // No window exists yet, so this call really tries to start the deleted program and fails. With
    // the Word window open, winword_EnsureRunning below succeeds without a start.
    EXPECT_EQ(winword_Run(1, 5, ""), 0);
    // A second window with another title shows that the search goes by title and does not take
    // just any window.
    HWND other = platform::win::CreateEmulatedWindow("Editor", [](HWND, unsigned, uintptr_t, intptr_t) -> intptr_t { return 0; });
    HWND word = platform::win::CreateEmulatedWindow("Microsoft Word - Plan.docx",
                                                    [](HWND, unsigned, uintptr_t, intptr_t) -> intptr_t { return 0; });
    EXPECT_EQ(winword_FindWindow(), word);
    EXPECT_EQ(winword_EnsureRunning(), 1);
    platform::win::DestroyEmulatedWindow(word);
    platform::win::DestroyEmulatedWindow(other);
}

TEST(WinWord, NotRegistered)
{
    if (!InChild()) {
        TempDir dir;
        dir.Write("registry.reg", "Windows Registry Editor Version 5.00\n");
        const ChildResult child = RunThisTestInChild(
            {{"KS_REGISTRY_FILE", dir.File("registry.reg")}, {"KSCLB_TEST_DIR", dir.Path()}, {"HOME", dir.Path()}});
        EXPECT_TRUE(child.Passed()) << child.output;
        return;
    }
    // The text put in beforehand shows that a failed lookup leaves the caller's buffer alone.
    char path[256] = "unchanged";
    EXPECT_EQ(winword_GetPath(path), 0);
    EXPECT_STREQ(path, "unchanged");
    EXPECT_EQ(winword_Run(1, 5, nullptr), 0);
}

namespace {

// KS_WINDOWS_DIR for the life of a test.
class WindowsDir {
public:
    explicit WindowsDir(const std::string& path) { ::setenv("KS_WINDOWS_DIR", path.c_str(), 1); }
    // Removes the variable and does not bring back a value it had before.
    ~WindowsDir() { ::unsetenv("KS_WINDOWS_DIR"); }
    // A copy's destructor would unset the variable while the other object still needs it.
    WindowsDir(const WindowsDir&) = delete;
    WindowsDir& operator=(const WindowsDir&) = delete;
};

// A pseudo terminal that stands for a serial port, set up in WIN.INI of the test's Windows folder.
class PseudoTerminalPort {
public:
    explicit PseudoTerminalPort(const std::string& settings)
    {
        int slave = -1;
        // On failure m_master stays -1, which IsOpen reports; the tests assert on it before they
        // use the port.
        if (::openpty(&m_master, &slave, m_name, nullptr, nullptr) != 0)
            return;
        ::close(slave);
        // The key in [Ports] is the device name with a colon, as in "/dev/pts/3:=19200,n,8,2,x".
        m_dir.Write("WIN.INI", "[Ports]\n" + std::string(m_name) + ":=" + settings + "\n");
    }
    ~PseudoTerminalPort()
    {
        if (m_master >= 0)
            ::close(m_master);
    }
    PseudoTerminalPort(const PseudoTerminalPort&) = delete;
    PseudoTerminalPort& operator=(const PseudoTerminalPort&) = delete;

    bool IsOpen() const { return m_master >= 0; }
    int Master() const { return m_master; }
    const char* Name() const { return m_name; }
    TempDir& Dir() { return m_dir; }

private:
    int m_master = -1;
    char m_name[256] = {};
    TempDir m_dir;
    // Must stay behind m_dir, whose path it needs when it is constructed. On destruction the
    // variable goes first and the folder after it.
    WindowsDir m_windows{m_dir.Path()};
};

} // namespace

TEST(PlotOutput, ToAPseudoTerminal)
{
    PseudoTerminalPort port("19200,n,8,2,x");
    ASSERT_TRUE(port.IsOpen());
    const int master = port.Master();
    const char* name = port.Name();
    TempDir& dir = port.Dir();
    std::string plot;
    // Every byte value occurs, control characters included, which a terminal in its usual line
    // mode would translate or act on. They arrive unchanged only if the port is set to raw output.
    for (int i = 0; i < 3000; ++i)
        plot += static_cast<char>(i % 256);
    const std::string file = dir.Write("plot.plt", plot);

    char entry[64];
    EXPECT_EQ(GetComEntry(entry, name), 1);
    EXPECT_STREQ(entry, "19200,n,8,2,x");
    // A port without an entry gets the default settings, and the call still counts as successful.
    EXPECT_EQ(GetComEntry(entry, "COM7"), 1);
    EXPECT_STREQ(entry, "9600,n,8,1,p");

    // Nothing reads the master until this call returns, so the plot has to fit into the terminal's
    // buffer; a much larger one would block here.
    EXPECT_EQ(PlotToCom32Bit(file.c_str(), name), 1);
    std::string received(plot.size(), '\0');
    size_t got = 0;
    // One read may deliver only a part of the data, so the pieces are gathered until the full
    // length is there.
    while (got < received.size()) {
        const ssize_t n = ::read(master, received.data() + got, received.size() - got);
        if (n <= 0)
            break;
        got += static_cast<size_t>(n);
    }
    EXPECT_EQ(received, plot);
    termios t{};
    // On a pseudo terminal the master shows the settings that were made on the other side.
    ASSERT_EQ(::tcgetattr(master, &t), 0);
    EXPECT_EQ(::cfgetospeed(&t), static_cast<speed_t>(B19200));
    EXPECT_NE(t.c_cflag & CSTOPB, 0u);
    EXPECT_NE(t.c_cflag & CRTSCTS, 0u); // whatever the handshake letter

    EXPECT_EQ(PlotToCom32Bit(dir.File("missing.plt").c_str(), name), 0);
    EXPECT_EQ(PlotToCom32Bit(file.c_str(), dir.File("no-port").c_str()), 0);
    EXPECT_EQ(WriteFileWinCom(file.c_str(), dir.File("no-port").c_str()), 0);

    int handle = iOpenWinComWrite(name);
    // Open handles are greater than 0, because 0 stands for a failed open and for a closed handle.
    ASSERT_GT(handle, 0);
    EXPECT_EQ(WriteWinCom(&handle, "abc", 3), 3);
    char back[3];
    EXPECT_EQ(::read(master, back, 3), 3);
    CloseWinCom(&handle);
    EXPECT_EQ(handle, 0);

    // Settings that no port takes.
    dir.Write("WIN.INI", "[Ports]\n" + std::string(name) + ":=19200,q,8,1,p\n");
    EXPECT_EQ(iOpenWinComWrite(name), 0);
}

// A plot file that is no regular file is refused before a byte is read: a named pipe without a
// writer would block the output for good, a device such as /dev/zero would never end.
TEST(PlotOutput, OnlyRegularFilesArePlotted)
{
    PseudoTerminalPort port("9600,n,8,1,x");
    ASSERT_TRUE(port.IsOpen());
    const char* name = port.Name();
    TempDir& dir = port.Dir();
    const std::string pipe = dir.File("pipe.plt");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    for (const std::string& file : {pipe, dir.Path(), std::string("/dev/zero")}) {
        // Each file is tried in a process of its own, so a call that hangs costs only that child
        // and not the test run.
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10); // a blocked or endless read ends the child by SIGALRM
            ::_exit(PlotToCom32Bit(file.c_str(), name) == 0 ? 0 : 1);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A child ended by the alarm did not exit normally, so WIFEXITED fails and the printed
        // status shows the signal.
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << file << " status " << status;
    }
}

TEST(PlotOutput, TermiosOfTheSettings)
{
    // The bits in set must all be on in c_cflag and those in clear all off; bits in neither are
    // not checked.
    struct Case { platform::win::SerialSettings settings; bool ok; tcflag_t set; tcflag_t clear; };
    // Stop bits are given in tenths. 15 sets CSTOPB like 20, as termios has no setting for one and
    // a half; mark parity is PARODD together with CMSPAR.
    const Case cases[] = {
        {{9600, 'e', 7, 10, true}, true, PARENB | CS7 | CRTSCTS, PARODD | CSTOPB},
        {{9600, 'o', 8, 20, true}, true, PARENB | PARODD | CS8 | CSTOPB, CMSPAR},
        {{9600, 'm', 8, 15, false}, true, PARENB | PARODD | CMSPAR | CSTOPB, CRTSCTS},
        {{9601, 'n', 8, 10, true}, false, 0, 0},
        {{9600, 'n', 9, 10, true}, false, 0, 0},
        {{9600, 'x', 8, 10, true}, false, 0, 0},
    };
    for (const Case& c : cases) {
        termios t{};
        EXPECT_EQ(platform::win::BuildTermios(c.settings, t), c.ok) << c.settings.parity;
        if (!c.ok)
            continue;
        EXPECT_EQ(t.c_cflag & c.set, c.set) << c.settings.parity;
        EXPECT_EQ(t.c_cflag & c.clear, 0u) << c.settings.parity;
    }
    EXPECT_EQ(platform::win::SerialDevicePath("COM1"), "/dev/ttyS0");
    // COM ports count from 1 and the ttyS devices from 0, so COM12 is ttyS11. Other names are
    // taken as device paths unchanged.
    EXPECT_EQ(platform::win::SerialDevicePath("COM12"), "/dev/ttyS11");
    EXPECT_EQ(platform::win::SerialDevicePath("/dev/pts/3"), "/dev/pts/3");
}

TEST(PlotOutput, PortSwitchAndCommFile)
{
    EXPECT_EQ(WinCommPortCheck("COM1"), 2);
    EXPECT_EQ(getWinComPort(), 2);
    EXPECT_EQ(WinCommPortCheck("LPT1"), 0);
    EXPECT_EQ(setWinComPort(7, 1), 7);
    // With 0 as second argument the switch keeps its value and is only returned: 7, not 3.
    EXPECT_EQ(setWinComPort(3, 0), 7);
    int none = 0;
    // Even with a handle that is not open, closing resets the switch from 7 to 0.
    CloseWinCom(&none);
    EXPECT_EQ(getWinComPort(), 0);

    char entry[64];
    ::unsetenv("KS_WINDOWS_DIR");
    EXPECT_EQ(GetComEntry(entry, "COM1"), 0); // the Windows folder is not known
    EXPECT_STREQ(entry, "9600,n,8,1,p");

    TempDir dir;
    char cwd[4096];
    ASSERT_NE(::getcwd(cwd, sizeof cwd), nullptr);
    // COMM.TMP is written to the current folder, so the test moves into its own folder and goes
    // back before that is deleted.
    ASSERT_EQ(::chdir(dir.Path().c_str()), 0);
    EXPECT_EQ(WriteComEntry("plot.plt", "COM2"), 1);
    EXPECT_EQ(::chdir(cwd), 0);
    EXPECT_EQ(dir.Read("COMM.TMP"), "plot.plt\nCOM2\n9600,n,8,1,p\n");
}

// The port's name is walked by the writers' link rule and must lead to a terminal: a link of
// another user's to the port is refused, one's own link is followed, and a file or a named pipe
// at the name gets no byte and is not waited for.
TEST(PlotOutput, ThePortIsOnlyATerminalReachedByTheWritersRule)
{
    PseudoTerminalPort port("9600,n,8,1,x");
    ASSERT_TRUE(port.IsOpen());
    TempDir& dir = port.Dir();
    const std::string file = dir.Write("plot.plt", "plot");
    const std::string regular = dir.Write("regular", "kept");
    const std::string pipe = dir.File("pipe");
    ASSERT_EQ(::mkfifo(pipe.c_str(), 0600), 0);
    const std::string own = dir.File("own-link");
    ASSERT_EQ(::symlink(port.Name(), own.c_str()), 0);
    const std::string foreign = dir.File("foreign-link");
    ASSERT_EQ(::symlink(port.Name(), foreign.c_str()), 0);
    const bool root = platform::file::testing::IsRoot();
    if (root) {
        // lchown changes the owner of the link itself, not of the port behind it. It needs root;
        // otherwise the link stays the user's own and is expected to work.
        ASSERT_EQ(::lchown(foreign.c_str(), platform::file::testing::NobodyUser(), platform::file::testing::NobodyGroup()), 0);
    }
    struct Case {
        std::string port;
        int plotted;
    };
    // The numbers are results of PlotToCom32Bit, which the child passes on as its exit status.
    const Case cases[] = {{regular, 0}, {pipe, 0}, {own, 1}, {foreign, root ? 0 : 1}};
    for (const Case& c : cases) {
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::alarm(10); // a port that waits ends the child by SIGALRM
            ::_exit(PlotToCom32Bit(file.c_str(), c.port.c_str()));
        }
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == c.plotted) << c.port << " status " << status;
    }
    // A refused port must not have been truncated or written to.
    EXPECT_EQ(dir.Read("regular"), "kept");
}
