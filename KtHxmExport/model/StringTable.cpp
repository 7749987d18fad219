#include "KtHxmExport/model/StringTable.h"

#include <unordered_map>

namespace ktexport {

namespace {

const std::unordered_map<int, std::string>& Table()
{
    static const std::unordered_map<int, std::string> table = {
        {IDS_COUNT_BUILDINGS, "Anzahl der Gebäude: %1!d!"},
        {IDS_COUNT_STORIES, "Anzahl der Geschosse: %1!d!"},
        {IDS_COUNT_ROOMS, "Anzahl der Räume: %1!d!"},
        {IDS_COUNT_WALLS, "Anzahl der Wände: %1!d!"},
        {IDS_COUNT_HOLES, "Anzahl der Wandöffnungen: %1!d!"},
        {IDS_COUNT_CEILINGS, "Anzahl der Decken: %1!d!"},
        {IDS_COUNT_CEILING_OPENINGS, "Anzahl der Deckenöffnungen: %1!d!"},
        {IDS_COUNT_SUPPORTS, "Anzahl der Stützen: %1!d!"},
        {IDS_COUNT_OBJECTS3D, "Anzahl der Einrichtungsobjekte: %1!d!"},
        {IDS_COUNT_DOORS, "Anzahl der Türen: %1!d!"},
        {IDS_COUNT_WINDOWS, "Anzahl der Fenster: %1!d!"},
        {IDS_COUNT_BEAMS, "Anzahl der Unter-/Überzüge: %1!d!"},
        {IDS_COUNT_TERRAINS, "Anzahl der Geländebereiche: %1!d!"},
        {IDS_COUNT_TOTAL, "Gesamtanzahl der Objekte: %1!d!"},
        {IDS_COUNT_AUTO_CEILINGS, "Anzahl der automatisch erzeugten Deckenplatten: %1!d!"},
        {IDS_COUNT_AUTO_CEILING_OPENINGS, "Anzahl der Öffnungen in automatisch erzeugten Deckenplatten: %1!d!"},
        {IDS_COUNT_PLATFORMS, "Anzahl der Podeste: %1!d!"},
        {IDS_COUNT_CHIMNEYS, "Anzahl der Schornsteine: %1!d!"},
        {IDS_COUNT_STAIRCASES, "Anzahl der Treppen: %1!d!"},
        {IDS_COUNT_ROOFS, "Anzahl der Dächer: %1!d!"},
        {IDS_COUNT_ROOF_WINDOWS, "Anzahl der Dachfenster: %1!d!"},
        {IDS_COUNT_GAUBEN, "Anzahl der Gauben: %1!d!"},
        {IDS_COUNT_DWELLINGS, "Anzahl der Wohnungen: %1!d!"},
        {IDS_NAME_STORY, "Geschoss"},
        {IDS_NAME_WALL, "Wand"},
        {IDS_NAME_DWELLING, "Wohnung"},
        {IDS_EXPORT_SUCCEEDED, "Exportiere %1 - erfolgreich"},
        {IDS_EXPORT_FAILED, "Exportiere %1 - fehlgeschlagen"},
        {IDS_OUT_OF_MEMORY, "Nicht ausreichend Arbeitsspeicher verfügbar."},
        {IDS_NOT_CONNECTED, "Es besteht keine Verbindung zu Kelto. Bitte starten sie den Exportfilter erneut."},
        {IDS_START_OUTPUT, "Starte Datenausgabe..."},
        {IDS_EXPORT_CANCELLED, "Datenexport wurde abgebrochen."},
        {IDS_SAVING_FILE, "Speichere Exportdatei..."},
        {IDS_EXPORT_DONE, "Datenexport erfolgreich fertiggestellt."},
        {IDS_START_ANALYSIS, "Starte Projektanalyse..."},
        {IDS_ANALYSIS_CANCELLED, "Analyse des Projekts wurde abgebrochen."},
        {IDS_FILE_EXISTS, "Die Datei existiert bereits. Wollen Sie sie überschreiben ?"},
        {IDS_SAVE_FAILED, "Dateispeicherung ist fehlgeschlagen!"},
        {IDS_NO_FILE_NAME, "Bitte geben Sie den Dateinamen der Exportdatei an."},
        {IDS_CREATE_FOLDER, "Das gewählte Verzeichnis existiert nicht. Soll es jetzt angelegt werden ?"},
        {IDS_FOLDER_FAILED, "Das gewählte Verzeichnis konnte nicht erstellt werden."},
        {IDS_STORE_OBJECT_FILES, "Speichere Q3X-Objekte:"},
        {IDS_NAME_BUILDING, "Gebäude"},
        {IDS_NAME_CHIMNEY, "Schornstein"},
        {IDS_FAILURE_CAUSE, "Ursache: %1"},
        {IDS_OBJECT_FILE_SKIPPED, "Übersprungen (Pfad außerhalb des Archivs): %1"},
        {IDS_MACROS_NOT_FOUND, "Makro-Dateien von Fenstern wurden nicht gefunden"},
    };
    return table;
}

std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view value)
{
    std::string result;
    result.reserve(text.size() + value.size());
    size_t start = 0;
    for (size_t hit = text.find(pattern); hit != std::string_view::npos; hit = text.find(pattern, start)) {
        result.append(text.substr(start, hit - start));
        result.append(value);
        start = hit + pattern.size();
    }
    result.append(text.substr(start));
    return result;
}

} // namespace

const std::string& LoadString(int id)
{
    static const std::string empty;
    const auto& table = Table();
    const auto found = table.find(id);
    return found == table.end() ? empty : found->second;
}

std::string FormatCount(int id, int count)
{
    return ReplaceAll(LoadString(id), "%1!d!", std::to_string(count));
}

std::string FormatText(std::string_view text, std::string_view argument)
{
    return ReplaceAll(text, "%1", argument);
}

} // namespace ktexport
