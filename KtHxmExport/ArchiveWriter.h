#pragma once
// The files that the export archive carries besides "Export.xml": the macro texts of the
// project's macro windows and, when the user asks for them, the 3D object files of the project.
// Both are added without a password.
#include "KtHxmExport/host/KeltoProxies.h"
#include "platform/zip/ZipArchive.h"

#include <string>
#include <vector>

class CKtWalkContext;

// The object files of all 3D objects of all buildings (a group's members, recursively, in place
// of the group), each once (exact comparison), in the order first met. False when there is no
// application object, its building collection is missing or a host call failed.
bool ListObjectFiles(COleDispatchDriver* application, std::vector<std::string>& files);

// The macro text of a window (its array's non-zero elements, one character each) and its entry
// name "MW ID=<ID>". False when the window is missing or no macro window.
bool ReadMacroText(IWindow window, std::string& name, std::string& text);

// Adds the window's macro text as "<name>.kfx", every '#' a line feed, unless its name is among
// the names already written; true when an entry was added (its name is then appended).
bool SaveMacroFile(IWindow window, platform::zip::CZipArchive& archive, std::vector<std::string>& names);

// Adds the 3D object files from disk (level 9) under their path without the leading '/'; a path
// with ".." is skipped with a log line, a file already in the archive is not added again.
// Failures of the archive are not caught: they end the archive.
void StoreObjectFiles(CKtWalkContext& context, platform::zip::CZipArchive& archive);

// Adds the macro texts of the macro windows of every wall of every story of every building. A
// failure ends the walk with a log line; the entries added so far stay.
void StoreWindowMacros(CKtWalkContext& context, platform::zip::CZipArchive& archive);
