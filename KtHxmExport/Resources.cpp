/*
 * Holds the program's fixed texts and dialog layouts as data and hands them out on request. Texts
 * sit in one constant array that is searched by id: StringResourceText does the search and returns
 * a view of the stored literal, and LoadStringResource wraps it for callers that want a string of
 * their own. The two dialog templates are built on first use and then shared by reference. Nothing
 * here changes after it has been built, so results stay usable until the program ends.
 */
#include "KtHxmExport/Resource.h"

#include <algorithm>
#include <iterator>

using platform::ui::ControlKind;
using platform::ui::DialogTemplate;
using platform::ui::IDOK;
using platform::ui::kNoId;
using platform::ui::kStyleDisabled;
using platform::ui::kStyleHidden;
using platform::ui::kStyleMultiLine;
using platform::ui::kStyleSunken;

namespace {

// One row of the string table. The text points to a string literal, so nothing has to be freed.
// Rows with a "%1" or "%1!d!" are patterns: the lookup returns them as they are, and the caller
// puts in the name or the count.
struct StringResource {
    unsigned id;
    const char* text;
};

// The German string table, texts as stored, sorted by id.
constexpr StringResource kStrings[] = {
    {101, "Inf&o über KtHxmExport..."},
    {104, "Anzahl der Gebäude: %1!d!"},
    {105, "Anzahl der Geschosse: %1!d!"},
    {106, "Anzahl der Räume: %1!d!"},
    {107, "Anzahl der Wände: %1!d!"},
    {109, "Anzahl der Wandöffnungen: %1!d!"},
    {110, "Anzahl der Decken: %1!d!"},
    {111, "Anzahl der Deckenöffnungen: %1!d!"},
    {112, "Anzahl der Stützen: %1!d!"},
    {114, "Anzahl der Einrichtungsobjekte: %1!d!"},
    {115, "Anzahl der Türen: %1!d!"},
    {116, "Anzahl der Fenster: %1!d!"},
    {117, "Anzahl der Unter-/Überzüge: %1!d!"},
    {120, "Anzahl der Geländebereiche: %1!d!"},
    {121, "Gesamtanzahl der Objekte: %1!d!"},
    {123, "Anzahl der automatisch erzeugten Deckenplatten: %1!d!"},
    {124, "Anzahl der Öffnungen in automatisch erzeugten Deckenplatten: %1!d!"},
    {125, "- Kein Projekt in Kelto geladen -"},
    {126, "- Aktuelles Projekt in Kelto - "},
    {127, "Anzahl der Podeste: %1!d!"},
    {128, "Anzahl der Schornsteine: %1!d!"},
    {129, "Anzahl der Treppen: %1!d!"},
    {130, "Anzahl der Dächer: %1!d!"},
    {131, "Anzahl der Dachfenster: %1!d!"},
    {132, "Anzahl der Gauben: %1!d!"},
    {133, "Anzahl der Wohnungen: %1!d!"},
    {135, "Gelände"},
    {136, "Geschoss"},
    {137, "Wand"},
    {139, "Wandöffnung"},
    {142, "Stütze"},
    {143, "Einrichtungsobjekt"},
    {145, "Tür"},
    {146, "Fenster"},
    {150, "Podest"},
    {152, "Treppe"},
    {153, "Dach"},
    {154, "Dachfenster"},
    {155, "Gaube"},
    {156, "Wohnung"},
    {157, "Raum"},
    {158, "Exportiere %1 - erfolgreich"},
    {159, "Exportiere %1 - fehlgeschlagen"},
    {161, "Baue Verbindung zu Kelto auf..."},
    {162, "Nicht ausreichend Arbeitsspeicher verfügbar."},
    {163, "Der Verbindungaufbau zu Kelto ist fehlgeschlagen."},
    {164, "Die Verbindung zu Kelto wurde erfolgreich aufgebaut."},
    {165, "Es besteht keine Verbindung zu Kelto. Bitte starten sie den Exportfilter erneut."},
    {166, "Starte Datenausgabe..."},
    {167, "Datenexport wurde abgebrochen."},
    {168, "Speichere Exportdatei..."},
    {169, "Datenexport erfolgreich fertiggestellt."},
    {170, "Starte Projektanalyse..."},
    {171, "Analyse des Projekts wurde abgebrochen."},
    {172, "Die Datei existiert bereits. Wollen Sie sie überschreiben ?"},
    {173, "Kelto wurde beendet! Ein Datenexport ist nur nach einem Neustart des Exportfilters möglich."},
    {174, "Dateispeicherung ist fehlgeschlagen!"},
    {175, "Bitte geben Sie den Dateinamen der Exportdatei an."},
    {176, "Das gewählte Verzeichnis existiert nicht. Soll es jetzt angelegt werden ?"},
    {177, "Das gewählte Verzeichnis konnte nicht erstellt werden."},
    {178, "Bemassung"},
    {217, "Schnitt"},
    {218, "Beschriftung"},
    {221, "Shape"},
    {225, "Ebenes Polygon"},
    {226, "Linie"},
    {227, "Beschriftung"},
    {228, "Höhenpunkte"},
    {232, "Wandschicht"},
    {234, " Version "},
    {238, "Speichere Q3X-Objekte:"},
};

} // namespace

// Copies the text, so the caller may change or keep it. An unknown id gives an empty string and no
// error, which means a wrong id shows up only as a blank text.
std::string LoadStringResource(unsigned id)
{
    return std::string(StringResourceText(id));
}

// Finds the text by binary search, which works only while the rows are sorted by ascending id. A
// row added out of order could make its own id or others impossible to find. For an unknown id the
// view is empty and its data pointer is null, so it must not be passed on as a C string without a
// check.
std::string_view StringResourceText(unsigned id)
{
    const auto* end = std::end(kStrings);
    // Gives the first row whose id is not below the wanted one, which need not be a match: 103 has
    // no row and lands on 104, and 239 is above the last row and gives the end.
    const auto* found = std::lower_bound(std::begin(kStrings), end, id,
                                         [](const StringResource& entry, unsigned key) { return entry.id < key; });
    // The end test has to come first, since there is no row to read there. The id comparison then
    // turns a near hit, such as 104 for 103, into the empty result.
    return found != end && found->id == id ? std::string_view(found->text) : std::string_view();
}

// The layout of the main window. Controls that the program addresses carry an IDC_ id or IDOK,
// while frames, pictures and fixed texts use kNoId. Enter belongs to "&Exportieren" as the default
// button, although IDOK sits on "&Beenden". The letters after "&" (S, O, E, D, A, B) are all
// different, so a new control needs a free one to keep its access key unambiguous.
const DialogTemplate& MainDialogTemplate()
{
    // Built once, at the first call, and kept until the program ends, which is why a reference can
    // be returned. Positions fit the 377 by 357 area: the group boxes start at 107, are 261 wide
    // and end at 368. The bottom row leaves room for the hidden button at 187, between 185, where
    // "&Exportieren" ends, and 240, where "&Abbrechen" starts.
    static const DialogTemplate dialog{
        "Kelto Datenexport für Tavelo",
        377,
        357,
        {
            {kNoId, ControlKind::Bitmap, 4, 7, 101, 337, "", kStyleSunken},
            {kNoId, ControlKind::GroupBox, 107, 3, 261, 37, "Zu exportierendes Kelto-Projekt", 0},
            {IDC_PROJECTSTATE, ControlKind::Edit, 119, 18, 239, 14, "", kStyleDisabled},
            {kNoId, ControlKind::GroupBox, 107, 43, 261, 81, "Export des Kelto-Projekts", 0},
            {kNoId, ControlKind::Static, 119, 57, 235, 16,
             "Sie können Ihr Kelto-Projekt in eine hxm-Datei exportieren und mittels dem neuen Importfilter "
             "in Tavelo wieder importieren.",
             0},
            {kNoId, ControlKind::Static, 119, 78, 175, 18,
             "Geben Sie hier das Verzeichnis und den Namen der Exportdatei an, z.B. "
             "\"/Verzeichnis/Exportdatei.hxm\".",
             0},
            {IDC_BROWSE, ControlKind::PushButton, 308, 80, 50, 14, "&Suchen ...", 0},
            {IDC_FILENAME, ControlKind::Edit, 119, 101, 239, 14, "", 0},
            {kNoId, ControlKind::GroupBox, 107, 128, 261, 63, "Export von 3D-Objekten", 0},
            {kNoId, ControlKind::Static, 119, 141, 239, 25,
             "Sie können alle in Ihrem Kelto-Projekt verwendeten 3D-Objekte in der Exportdatei speichern. "
             "Dies stellt sicher, daß beim Import alle Objekte vorhanden sind, vergrößert jedoch die "
             "Exportdatei. ",
             0},
            {IDC_OBJECTS3D, ControlKind::CheckBox, 119, 168, 184, 17, "Alle 3D-&Objekte in der Exportdatei speichern",
             kStyleMultiLine},
            {kNoId, ControlKind::GroupBox, 107, 195, 261, 131, "Exportprotokoll", 0},
            {IDC_LOG, ControlKind::ListBox, 119, 210, 239, 85, "", 0},
            {IDC_PROGRESS, ControlKind::ProgressBar, 125, 304, 226, 14, "", 0},
            {IDC_BROWSE_UNUSED, ControlKind::PushButton, 7, 308, 50, 14, "Suchen ...", kStyleHidden | kStyleDisabled},
            {IDC_EXPORT, ControlKind::DefPushButton, 135, 336, 50, 14, "&Exportieren", 0},
            {IDC_DEBUGFILTER, ControlKind::PushButton, 187, 336, 50, 14, "&Debugfilter", kStyleHidden | kStyleDisabled},
            {IDC_CANCELEXPORT, ControlKind::PushButton, 240, 336, 50, 14, "&Abbrechen", 0},
            {IDOK, ControlKind::PushButton, 292, 336, 50, 14, "&Beenden", 0},
        }};
    return dialog;
}

// The layout of the about box, kept and shared in the same way. Here IDOK is the default button.
// The name and legal notice lines have ids of their own, so their text can be set by id.
const DialogTemplate& AboutDialogTemplate()
{
    static const DialogTemplate dialog{
        "Info über Kelto Datenexport für Tavelo",
        235,
        55,
        {
            {kNoId, ControlKind::Icon, 11, 17, 21, 20, "", 0},
            {IDC_NAMEVERSION, ControlKind::Static, 40, 10, 119, 8, "Name und Version ", 0},
            {IDC_LEGALNOTICE, ControlKind::Static, 40, 25, 188, 8, "", 0},
            {IDOK, ControlKind::DefPushButton, 178, 7, 50, 14, "OK", 0},
        }};
    return dialog;
}
