#pragma once
// The table of the entry points of the suite: every function that a shared library of the suite
// exports has a row, and so have the file paths of the two programs. A row that touches files by
// name runs its entry point in the setting of Scene.h; a row that does not says why (it works on
// an open handle or descriptor only, it only gives information, it touches no file), and where it
// can be run, the trace checks that it says the truth.
//
// A row names the exported functions it stands for; a name that ends in "*" stands for every
// exported function that begins with what comes before it and has no row of its own (a class or
// family of pure functions, with the reason why none of them touches a file).
//
// A new entry point is one row here. A new library is one line of WatchedLibraries() and the
// rows of its exports.
#include "tests/entrypoints/Scene.h"

#include <functional>
#include <string>
#include <vector>

namespace entrypoints {

enum class Access {
    Writes,          // writes, creates, removes, locks or changes modes by name, or reads what it
                     // writes later: walked once, attacked, traced
    InformationOnly, // only looks at files by name (exists, may be accessed, listings, counts)
    NoFileAccess,    // touches no file by name (memory, an open handle or descriptor)
};

// The name of the work folder that a writing row's entry point acts on last: where the attacks
// at the end of the path put their link, named pipe or planted file.
enum class Target { Store, Config, Source, NewFile, NewFolder, EmptyFolder, Tree, Log, Trace, Dump };

// The attacks that apply besides those on every writing row (a folder on the way swapped for a
// link, a link, named pipe or planted file at the end).
enum Attacks : unsigned {
    kNoMore = 0,
    kLocks = 1,     // the other user holds read locks on the target and a lock of its folder
    kSetId = 2,     // the source of a copy or move is the other user's set-ID program
    kPublishes = 4, // the row puts its source (kSource) into a file that others may read: the
                    // other user puts a link or a second name of root's private file there
};

struct EntryPoint {
    std::string name;                 // the row: its main exported name
    std::string label;                // the CTest label of its tests ("ksclb", "platform")
    std::vector<std::string> symbols; // the exported names it stands for (C++: without parameters)
    Access access = Access::Writes;
    std::string reason;               // why a row that is not Writes is not
    Target target = Target::Store;
    unsigned attacks = kNoMore;
    std::function<void(const Scene&)> run; // Writes: runs the entry point in the setting; others:
                                           // runs it where it can, for the trace of its label
};

// A row that works on what the caller holds (an open handle, descriptor or cache) has, instead of
// `run`, this: it opens what is held before the trace begins and gives the call that is traced,
// which holds it until the call goes.
using HeldCall = std::function<std::function<void()>(const Scene&)>;
const HeldCall* HeldCallOf(const EntryPoint& row);
// Whether the row can be run: by `run` or by its held call.
bool Runnable(const EntryPoint& row);

const std::vector<EntryPoint>& Table();
const EntryPoint* Find(const std::string& name);

// A library whose exported functions must all have rows: its file name, the label of its rows,
// and the start of the demangled names that are watched ("" for all of them).
struct WatchedLibrary {
    std::string file;
    std::string label;
    std::string prefix;
};
const std::vector<WatchedLibrary>& WatchedLibraries();

// The name of the target of the row in the work folder.
const char* TargetName(Target target);

// The writing rows whose target is the store, by name.
std::vector<std::string> StoreRowNames();
// A row's name as a test case's name: every character but letters and digits becomes '_'.
std::string CaseName(const std::string& rowName);

} // namespace entrypoints
