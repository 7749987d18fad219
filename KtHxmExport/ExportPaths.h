#pragma once
// The paths of the export: the archive's file name and its folder. They are Linux paths: '/'
// separates their parts, and a backslash is a character of a name.
#include <string>

// The folder of a path: everything before its last '/', "/" for a file in the root, empty for a
// name without a folder.
std::string FolderOfPath(const std::string& path);
// False when the name is empty or its last part is empty ("sub/"), "." or "..": it names no file.
bool HasFilePart(const std::string& path);
// True when something exists at the path (readable or not).
bool FileExists(const std::string& path);
// True when the path names a folder.
bool IsFolder(const std::string& path);
// Creates every missing level of the folder; false when one cannot be made or the path is empty.
bool CreateFolderPath(const std::string& path);
// The export file name with ".hxm" appended unless it ends so in any case.
std::string WithArchiveExtension(const std::string& fileName);
