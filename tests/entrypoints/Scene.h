#pragma once
// The setting in which the checks of tests/ run the entry points of the file layers: root works
// in a folder that the user nobody owns ("user/a/b", nobody's down from "user"), beside a folder
// that only root may enter ("root-only"), which holds root's private files under the same names
// as the work folder, twice: "root-only/outer" stands for "user/a" (its "b" holds them) and
// "root-only/inner" stands for "user/a/b". A link of nobody's to either, swapped in for a folder
// on the way, leads a path that is walked twice into root's files.
//
// Every file of root's private area holds kSecret; a file that nobody may read and that holds it
// afterwards is root's data handed to the other user.
#include <filesystem>
#include <string>

namespace entrypoints {

namespace fs = std::filesystem;

inline constexpr const char* kSecret = "ROOT-ONLY-SECRET";

// The names in the work folder: what the entry points are given.
inline constexpr const char* kStore = "x.ini";        // root's store (0644, "[s] k=old")
inline constexpr const char* kSource = "src.bin";     // root's source of copies and moves
inline constexpr const char* kTarget = "out.bin";     // the target of copies and moves (absent)
inline constexpr const char* kRenamed = "renamed.ini"; // the new name of renames (absent)
inline constexpr const char* kEmpty = "empty";        // root's empty folder
inline constexpr const char* kTree = "tree";          // root's tree: f, sub/g
inline constexpr const char* kNewFolder = "new";      // a folder to be made (absent)
inline constexpr const char* kCopiedTree = "copied";  // the target of tree copies (absent)
inline constexpr const char* kConfig = "ks.ksini";    // [System] KsLog=1: the log is on
inline constexpr const char* kLog = "kslog.txt";      // the log beside it (absent)
inline constexpr const char* kRegistry = "registry.reg"; // the registry store, naming this folder
inline constexpr const char* kTrace = "trc";          // the scanner's trace file (absent)
inline constexpr const char* kDump = "Dump";          // the crash files' folder (absent; the
                                                      // registry names the work folder as the
                                                      // installation)
inline constexpr const char* kSub = "sub";            // nobody's folder in the work folder, which the
                                                      // paths given "via sub/.." go through

struct Scene {
    fs::path base; // root's, 0755
    // The entry points are given their paths through "sub/.." of the work folder, while the
    // other user moves sub elsewhere and back.
    bool viaSub = false;

    fs::path Work() const { return base / "user" / "a" / "b"; }
    // The work folder as the entry points are given it.
    fs::path Given() const { return viaSub ? Work() / kSub / ".." : Work(); }
    fs::path At(const char* name) const { return Given() / name; }
    // Nobody's folder that everybody may write, where sub is moved to.
    fs::path Elsewhere() const { return base / "user" / "elsewhere"; }
    fs::path RootOnly() const { return base / "root-only"; }
    // Root's folder that everybody may search, with root's private files (0600) under the names
    // of the work folder: what a hard link of the other user's may name.
    fs::path RootShown() const { return base / "root-shown"; }
    // The private folders of the run (configuration, data, home): root's, 0700.
    fs::path Private() const { return base / "private"; }
    // Root's registry store, which names the work folder as the folder of the configuration and
    // the installation (KS_REGISTRY_FILE names it: a variable is taken only where no other user can
    // change what it names).
    fs::path Registry() const { return Private() / kRegistry; }
    // A folder of root's on another file system (for moves across them), which MakeScene makes
    // where /dev/shm is another file system than the base's.
    fs::path OtherFileSystem() const;
};

// Makes the whole setting below `base` (an empty folder of root's): the work folder with root's
// inputs, the private area with root's secrets, the private folders.
void MakeScene(const Scene& scene);

// Points the suite's configuration at the setting: the registry store is root's private one
// (naming the work folder), the configuration, data and temporary folders are private ones (the
// rows of the other user's environment name the work folder instead). kSceneVariable
// names the setting's base: a program started with it finds its configuration when its libraries
// load.
inline constexpr const char* kSceneVariable = "KS_ENTRY_SCENE";
void UseScene(const Scene& scene);

// Two descriptors, "<ready> <go>", of a program that runs calls on cue: it closes <ready> once it
// is loaded, and makes its first call when <go> is closed at the other end.
inline constexpr const char* kCueVariable = "KS_ENTRY_CUE";

// Puts back what an entry point consumes or makes in the work folder (its inputs missing, its
// outputs there), walking there on descriptors without following a link; what the other user
// put at a name stays. `withoutStore`: the store is removed, so that it is to be created. The
// work folder becomes the current folder. False when it could not be reached.
bool RestoreWork(const Scene& scene, bool withoutStore = false);

} // namespace entrypoints
