// crash_storm: many programs of the suite crash at the same moment, and the reports they leave
// are counted. Each crashing process is this program under the name "Tavelo" (a program that
// makes dumps), in an installation of its own in a new temporary folder; the processes start,
// wait until all of them run, and then write to address 0 together.
//
//   crash_storm [processes]     (default 1000)
//
// Prints how many processes ended by SIGSEGV, how many whole dumps and reports they left, and
// how long it took. The temporary folder is removed afterwards.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <signal.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

// The crashing side runs inside the suite's standard library, which this program links.
#include "ksStandard/KSMiniDumper.h"
#include "platform/file/FileReplace.h"
#include "platform/file/RegularFile.h"

namespace fs = std::filesystem;

namespace {

int* volatile g_nowhere = nullptr;

[[noreturn]] void CrashWhenAllRun(int startFd)
{
    char byte = 0;
    // The storm's start: the pipe's other end is closed when every process runs.
    while (::read(startFd, &byte, 1) > 0) {
    }
    *g_nowhere = 1;
    std::abort();
}

// By the rules of every writer of the suite (the folder is this program's own, made by mkdtemp).
void Write(const fs::path& path, const std::string& text)
{
    if (platform::file::ReplaceFileAtomically(path.string(), text) != 0)
        std::fprintf(stderr, "crash_storm: cannot write %s\n", path.c_str());
}

std::string Read(const fs::path& path)
{
    std::string text;
    platform::file::ReadRegularFile(path.string(), text, 1 << 20);
    return text;
}

bool EndsWith(const std::string& text, const std::string& end)
{
    return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// An installation with this program as "Tavelo", its configuration and a registry file naming
// both; the environment for its processes.
std::vector<std::string> Installation(const fs::path& root)
{
    fs::create_directories(root / "install/bin");
    fs::create_directories(root / "config");
    fs::create_directories(root / "xdg");
    fs::copy_file("/proc/self/exe", root / "install/bin/Tavelo");
    Write(root / "config/ks.ksini", "[MiniDump]\nForceSendingDumpFile=0\n");
    const std::string key = "[HKEY_CLASSES_ROOT\\Software\\ks Orvel Software GmbH\\ks Tessal\\2013]\n";
    Write(root / "registry.reg", "Windows Registry Editor Version 5.00\n\n" + key + "\"ks.ini\"=\"" +
                                     (root / "config").string() + "\"\n\"InstallDir\"=\"" +
                                     (root / "install").string() + "\"\n");
    return {"KS_REGISTRY_FILE=" + (root / "registry.reg").string(), "HOME=" + root.string(),
            "XDG_CONFIG_HOME=" + (root / "xdg").string(), "XDG_DATA_HOME=" + (root / "xdg").string(),
            "KS_COMMON_APPDATA=" + (root / "xdg").string(), "PATH=/usr/bin:/bin"};
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::strcmp(argv[1], "--crash") == 0)
        CrashWhenAllRun(std::atoi(argv[2]));
    // The standard library's crash path is what the storm tries; a call keeps it linked.
    if (KS::CKSMiniDumper::IniSection() == nullptr)
        return 2;
    const int processes = argc > 1 ? std::atoi(argv[1]) : 1000;
    if (processes <= 0) {
        std::fprintf(stderr, "usage: crash_storm [processes]\n");
        return 2;
    }
    char pattern[] = "/tmp/crash_storm.XXXXXX";
    if (::mkdtemp(pattern) == nullptr) {
        std::perror("crash_storm: temporary folder");
        return 1;
    }
    const fs::path root = pattern;
    std::vector<std::string> environment = Installation(root);
    std::vector<char*> envp;
    for (std::string& entry : environment)
        envp.push_back(entry.data());
    envp.push_back(nullptr);

    int start[2];
    if (::pipe(start) != 0)
        return 1;
    const std::string program = (root / "install/bin/Tavelo").string();
    std::string startFd = std::to_string(start[0]);
    std::vector<pid_t> children;
    for (int i = 0; i < processes; ++i) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char* const args[] = {const_cast<char*>(program.c_str()), const_cast<char*>("--crash"), startFd.data(), nullptr};
            ::execve(program.c_str(), args, envp.data());
            ::_exit(127);
        }
        if (child > 0)
            children.push_back(child);
    }
    const auto begin = std::chrono::steady_clock::now();
    ::close(start[1]);
    int bySegv = 0;
    for (const pid_t child : children) {
        int status = 0;
        ::waitpid(child, &status, 0);
        bySegv += WIFSIGNALED(status) && WTERMSIG(status) == SIGSEGV ? 1 : 0;
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - begin).count();
    int dumps = 0, reports = 0, other = 0, empty = 0;
    for (const auto& entry : fs::directory_iterator(root / "install/Dump")) {
        const std::string name = entry.path().filename().string();
        const std::string text = Read(entry.path());
        if (EndsWith(name, ".dmp") && EndsWith(text, "\nKSDUMP END\n"))
            ++dumps;
        else if (EndsWith(name, ".txt") && EndsWith(text, " MB\n"))
            ++reports;
        else if (text.empty())
            ++empty;
        else
            ++other;
    }
    std::printf("processes=%d started=%zu ended-by-SIGSEGV=%d whole-dumps=%d whole-reports=%d empty-files=%d other-files=%d seconds=%.1f\n",
                processes, children.size(), bySegv, dumps, reports, empty, other, seconds);
    std::error_code ec;
    fs::remove_all(root, ec);
    return dumps == processes && reports == processes ? 0 : 1;
}
