#pragma once
// The launcher's work: start the exporter that lies in the subfolder "KtHxmExport" of the
// launcher's own folder, without arguments and without waiting, and tell the user the full path
// that was tried when that fails.
#include <string>

// The exporter's path for a launcher at `launcherPath`: the launcher's folder (everything before
// the last '/'; a path without '/' is taken as the folder) followed by "/KtHxmExport/KtHxmExport".
std::string ExporterPathFor(const std::string& launcherPath);

// The text of the failure message for the path that was tried.
std::string ExporterNotFoundText(const std::string& exporterPath);

// Starts the exporter beside the launcher at `launcherPath`; on failure shows the message box
// (caption "Fehler", OK). Returns 0 in both cases.
int StartExporter(const std::string& launcherPath);
