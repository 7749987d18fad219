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
// of the group, as the walks take them), each once (exact comparison), in the order first met.
// False when there is no application object, its building collection is missing or a host call
// failed; groups that hold more members than a walk takes raise CKtNestingLimitExceeded.
bool ListObjectFiles(COleDispatchDriver* application, std::vector<std::string>& files);

// Adds the 3D object files from disk (level 9) under their path without the leading '/' ('\' is
// a character of the name); a path with "..", a file whose entry name a macro window or
// "Export.xml" takes (in any case form) and one whose name an earlier file took are skipped with
// a log line. Failures of the archive are not caught: they end the archive.
void StoreObjectFiles(CKtWalkContext& context, platform::zip::CZipArchive& archive);

// Adds the macro texts of the macro windows of every wall of every story of every building. A
// window whose macro test fails is skipped silently; one whose macro text cannot be read is
// skipped, and any other failure ends the walk; either way the log says once, after the walk,
// that macro files were not found, and the entries added stay.
void StoreWindowMacros(CKtWalkContext& context, platform::zip::CZipArchive& archive);
