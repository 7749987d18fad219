#pragma once
// The launcher's work: start the exporter that lies in the subfolder "KtHxmExport" of the
// launcher's own folder, without arguments, and tell the user the full path that was tried when
// that fails. The launcher does not wait for the export: it ends as soon as the exporter's window
// is up (platform/ui/StartedSignal.h), and passes the exporter's exit status on when the
// exporter ends before that (no display, a refused start), so that a caller learns of a start
// that came to nothing.
#include <string>

// The exporter's path for a launcher at `launcherPath`: the launcher's folder (everything before
// the last '/'; a path without '/' is taken as the folder) followed by "/KtHxmExport/KtHxmExport".
std::string ExporterPathFor(const std::string& launcherPath);

// The text of the failure message for the path that was tried.
std::string ExporterNotFoundText(const std::string& exporterPath);

// Starts the exporter beside the launcher at `launcherPath` and waits until its window is up
// (returns 0) or it has ended (returns its exit code; 128 + the signal that ended it). When it
// cannot be started: the message box (caption "Fehler", OK), and 1.
int StartExporter(const std::string& launcherPath);
