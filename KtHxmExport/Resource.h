#pragma once
// The exporter's resources: control and command ids, the German string table and the dialog
// templates of the main dialog and the about box.
#include "platform/ui/Dialog.h"

#include <string>
#include <string_view>

// Dialogs.
constexpr int IDD_ABOUTBOX = 100;
constexpr int IDD_KTXMLEXPORT_DIALOG = 102;

// Controls of the main dialog.
constexpr int IDC_LOG = 1002;
constexpr int IDC_FILENAME = 1004;
constexpr int IDC_BROWSE = 1005;
constexpr int IDC_EXPORT = 1006;
constexpr int IDC_DEBUGFILTER = 1008;
constexpr int IDC_PROJECTSTATE = 1009;
constexpr int IDC_BROWSE_UNUSED = 1010;
constexpr int IDC_PROGRESS = 1011;
constexpr int IDC_CANCELEXPORT = 1012;
constexpr int IDC_OBJECTS3D = 1016;
// Controls of the about box.
constexpr int IDC_LEGALNOTICE = 1018;
constexpr int IDC_NAMEVERSION = 1019;

// The system-menu command of the about box.
constexpr unsigned IDM_ABOUTBOX = 0x0010;

// Strings of the string table that the application and the dialog name.
constexpr unsigned IDS_ABOUTBOX = 101;
constexpr unsigned IDS_NO_PROJECT = 125;
constexpr unsigned IDS_CURRENT_PROJECT = 126;
constexpr unsigned IDS_CONNECTING = 161;
constexpr unsigned IDS_OUT_OF_MEMORY = 162;
constexpr unsigned IDS_CONNECT_FAILED = 163;
constexpr unsigned IDS_CONNECTED = 164;
constexpr unsigned IDS_HOST_ENDED = 173;
constexpr unsigned IDS_VERSION = 234;

// The text of a string of the string table (ids 101 to 238); empty for an id without text.
std::string LoadStringResource(unsigned id);
// The same text as stored in the string table (valid for the whole run).
std::string_view StringResourceText(unsigned id);

// The dialog templates.
const platform::ui::DialogTemplate& MainDialogTemplate();
const platform::ui::DialogTemplate& AboutDialogTemplate();
