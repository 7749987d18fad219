#pragma once
// The paths of the export: the archive's file name and its folder. They are Linux paths: '/'
// separates their parts, and a backslash is a character of a name.
#include <string>

// The folder of a path: everything before its last '/', "/" for a file in the root, empty for a
// name without a folder.
std::string FolderOfPath(const std::string& path);
// False when the name is empty or its last part is empty ("sub/"), "." or "..": it names no file.
bool HasFilePart(const std::string& path);
// True when the path leads to something that exists (readable or not), its links followed: a
// link that leads nowhere names no file yet (writing through it creates the file it names).
bool FileExists(const std::string& path);
// True when the path names a folder.
bool IsFolder(const std::string& path);
// Creates every missing level of the folder; false when one cannot be made or the path is empty.
bool CreateFolderPath(const std::string& path);
// The export file name with ".hxm" appended unless it ends so in any case.
std::string WithArchiveExtension(const std::string& fileName);

// Why no file can ever be written at the name, whatever its folder: its last part is longer than
// any file system takes (255 bytes), or the whole path is longer than the system takes (4095
// bytes). Empty when the name may be written. Checked before anything is asked about the name.
std::string NameLimitRefusal(const std::string& fileName);

// Why the existing file at `target` (a path whose links are followed) cannot be replaced by this
// user: it may not be written (a read-only file; root may write any). Empty when it may, or when
// there is no file. The text names the file as the user gave it, `fileName`.
std::string WriteProtectedRefusal(const std::string& target, const std::string& fileName);

// The file that an export to a name writes, as far as it can be told before the run starts.
struct ExportTarget {
    std::string path;    // the full path of the file that is created or replaced
    std::string refusal; // empty, or why no archive can be written there (the text of a box)
};

// The target of an export to `fileName`, checked once its folder should exist: the path is
// followed as the archive follows it (a link of the user's own leads to the file it names), the
// folder exists and can be searched, the name fits the limit of the folder's file system, an
// existing file may be written by this user, and the folder takes a new file (the archive is
// made beside the file and renamed over it) or holds a file that this user may write (written in
// place).
ExportTarget CheckExportTarget(const std::string& fileName);
