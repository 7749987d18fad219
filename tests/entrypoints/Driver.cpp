// Runs one entry point of the file layers by the name of its row (EntryPoints.h) in the setting
// of Scene.h, for the checks of tests/EntryPointTest.cpp:
//
//   file_entry_points trace <row> <base>          once to let the libraries open what they keep,
//                                                 then once more between two marks that a trace
//                                                 of the process shows (access("ks-entry-point-
//                                                 begin"), access("ks-entry-point-end")), with
//                                                 the descriptors counted before and after it
//   file_entry_points scene <base>                makes the setting in the empty folder <base> (to
//                                                 run a row by hand)
//   file_entry_points calls <row> <base> <count> [without-store] [via-sub]
//                                                 <count> times, the work folder put back before
//                                                 each call (the store removed, to be created;
//                                                 the paths given through "sub/.." of the work
//                                                 folder); on cue where the environment names
//                                                 one (Scene.h)
//
// Each call has kCallBoundSeconds to return; a call that waits longer ends the program by
// SIGALRM. Exit codes: 0 done, 2 unknown row or arguments, 3 descriptors left open.
#include "tests/entrypoints/EntryPoints.h"

#include "platform/file/StoreLock.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <functional>
#include <map>
#include <string>
#include <unistd.h>

namespace {

using namespace entrypoints;

// A generous multiple of the longest that a writer of the suite may wait for a lock.
constexpr unsigned kCallBoundSeconds = 6 * platform::file::kStoreLockWaitSeconds;

std::map<int, std::string> OpenDescriptors()
{
    std::map<int, std::string> open;
    DIR* listing = ::opendir("/proc/self/fd");
    if (listing == nullptr)
        return open;
    while (const dirent* entry = ::readdir(listing)) {
        const int fd = std::atoi(entry->d_name);
        if (entry->d_name[0] == '.' || fd == ::dirfd(listing))
            continue;
        char target[4096] = {};
        const std::string link = std::string("/proc/self/fd/") + entry->d_name;
        const ssize_t length = ::readlink(link.c_str(), target, sizeof target - 1);
        open[fd] = length > 0 ? std::string(target, static_cast<size_t>(length)) : "?";
    }
    ::closedir(listing);
    return open;
}

// The row's call, with what it works on opened already.
std::function<void()> Prepared(const EntryPoint& row, const Scene& scene)
{
    if (const HeldCall* held = HeldCallOf(row))
        return (*held)(scene);
    return [&row, &scene] { row.run(scene); };
}

void Call(const EntryPoint& row, const Scene& scene, bool withoutStore = false)
{
    if (!RestoreWork(scene, withoutStore)) {
        std::fprintf(stderr, "cannot reach the work folder of %s\n", scene.base.c_str());
        std::exit(2);
    }
    const std::function<void()> call = Prepared(row, scene);
    ::alarm(kCallBoundSeconds);
    call();
    ::alarm(0);
}

// Started on cue (kCueVariable): says that it is loaded, and waits for the cue.
void AwaitTheCue()
{
    const char* cue = std::getenv(kCueVariable);
    int ready = -1;
    int go = -1;
    if (cue == nullptr || std::sscanf(cue, "%d %d", &ready, &go) != 2)
        return;
    ::close(ready);
    char byte = 0;
    while (::read(go, &byte, 1) < 0 && errno == EINTR) {
    }
    ::close(go);
}

int Trace(const EntryPoint& row, const Scene& scene)
{
    Call(row, scene);
    if (!RestoreWork(scene))
        return 2;
    std::map<int, std::string> before;
    std::map<int, std::string> after;
    {
        // What the call works on is held across the count of descriptors.
        const std::function<void()> call = Prepared(row, scene);
        before = OpenDescriptors();
        ::access("ks-entry-point-begin", F_OK);
        ::alarm(kCallBoundSeconds);
        call();
        ::alarm(0);
        ::access("ks-entry-point-end", F_OK);
        after = OpenDescriptors();
    }
    if (after == before)
        return 0;
    for (const auto& [fd, target] : after) {
        if (!before.contains(fd))
            std::printf("left open: %d -> %s\n", fd, target.c_str());
    }
    return 3;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 3 && std::string(argv[1]) == "scene") {
        MakeScene(Scene{argv[2]});
        return 0;
    }
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s trace|calls <row> <base> [count] | scene <base>\n", argv[0]);
        return 2;
    }
    const std::string mode = argv[1];
    const EntryPoint* row = Find(argv[2]);
    if (row == nullptr || !Runnable(*row)) {
        std::fprintf(stderr, "no entry point to run: %s\n", argv[2]);
        return 2;
    }
    Scene scene{argv[3]};
    bool withoutStore = false;
    for (int i = 5; i < argc; ++i) {
        withoutStore = withoutStore || std::string(argv[i]) == "without-store";
        scene.viaSub = scene.viaSub || std::string(argv[i]) == "via-sub";
    }
    // The libraries find their configuration when they are loaded: started in another
    // environment than the setting's (by hand), the program starts again in the setting's.
    const char* current = std::getenv(kSceneVariable);
    if (current == nullptr || scene.base != current) {
        UseScene(scene);
        ::execv("/proc/self/exe", argv);
        std::perror("execv");
        return 2;
    }
    std::signal(SIGPIPE, SIG_IGN);
    if (mode == "trace")
        return Trace(*row, scene);
    if (mode == "calls" && argc >= 5) {
        AwaitTheCue();
        for (int i = 0, count = std::atoi(argv[4]); i < count; ++i)
            Call(*row, scene, withoutStore);
        return 0;
    }
    std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
    return 2;
}
