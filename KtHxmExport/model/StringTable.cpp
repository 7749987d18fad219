/*
 * Finds the text for a numeric id and fills placeholders in it. A lookup tries the built-in German
 * texts first and then the program's string resource; LoadString returns the result as a copy,
 * TextOf as a view. FormatCount and FormatText both work through ReplaceAll but expect different
 * placeholders, so a text has to be used with the formatter it was written for.
 */
#include "KtHxmExport/model/StringTable.h"

#include "KtHxmExport/Resource.h"

#include <unordered_map>

namespace ktexport {

namespace {

// The texts of this port that have no id in the program's string table.
const std::unordered_map<int, std::string>& OwnTexts()
{
    // Built on the first call and not changed afterwards, which is what keeps the views handed out
    // by TextOf valid. The placeholders here are written as %1 and %2, not in the %1!d! form that
    // FormatCount looks for.
    static const std::unordered_map<int, std::string> texts = {
        {IDS_NAME_BUILDING, "Gebäude"},
        {IDS_NAME_CHIMNEY, "Schornstein"},
        {IDS_FAILURE_CAUSE, "Ursache: %1"},
        {IDS_OBJECT_FILE_SKIPPED, "Übersprungen (Pfad außerhalb des Archivs): %1"},
        {IDS_MACROS_NOT_FOUND, "Makro-Dateien von Fenstern wurden nicht gefunden"},
        {IDS_NAME_CEILING, "Decke"},
        {IDS_NAME_AUTO_CEILING, "automatisch erzeugte Deckenplatte"},
        {IDS_NAME_CEILING_OPENING, "Deckenöffnung"},
        {IDS_OBJECT_FILE_NAME_TAKEN, "Übersprungen (Name im Archiv schon vergeben): %1"},
        {IDS_TARGET_IS_FOLDER, "%1 ist ein Verzeichnis. Bitte geben Sie den Namen einer Datei an."},
        {IDS_TARGET_NOT_REGULAR, "%1 ist keine gewöhnliche Datei (sondern etwa eine Pipe oder ein Gerät) und wird nicht ersetzt."},
        {IDS_TARGET_FOREIGN_LINK, "%1 ist ein symbolischer Link eines anderen Benutzers. Ihm wird nicht gefolgt, nichts wird ersetzt."},
        {IDS_TARGET_REPLACED_FILE, "Ersetzt wird die Datei %1."},
        {IDS_TARGET_FOREIGN_FILE, "%1 gehört einem anderen Benutzer und liegt in einem Verzeichnis, in das alle schreiben dürfen. Die Datei wird nicht ersetzt."},
        {IDS_TARGET_FOLDER_DENIED, "%1: Ein Verzeichnis im Pfad darf nicht durchsucht werden. Nichts wird ersetzt."},
        {IDS_TARGET_NAME_TOO_LONG, "%1: Der Dateiname ist zu lang (erlaubt sind höchstens %2 Bytes)."},
        {IDS_TARGET_PATH_TOO_LONG, "Der Pfad der Exportdatei ist zu lang: %1 Bytes (erlaubt sind höchstens %2 Bytes)."},
        {IDS_TARGET_NO_FOLDER, "%1: Das Verzeichnis existiert nicht. Die Exportdatei kann nicht angelegt werden."},
        {IDS_TARGET_FOLDER_READ_ONLY, "%1: In dieses Verzeichnis darf keine neue Datei geschrieben werden. Die Exportdatei kann dort nicht angelegt werden."},
        {IDS_TARGET_NOT_CREATED, "%1: Die Exportdatei kann nicht angelegt werden (%2)."},
        {IDS_EXPORT_FILE, "Exportdatei: %1"},
        {IDS_GROUP_CYCLE_SKIPPED, "Übersprungen (Gruppe enthält sich selbst): Einrichtungsobjekt mit der ID %1"},
        {IDS_GROUP_TOO_DEEP_SKIPPED, "Übersprungen (Gruppe zu tief verschachtelt): Einrichtungsobjekt mit der ID %1 und seine Bestandteile"},
        {IDS_GROUP_MEMBERS_EXCEEDED, "Die Gruppen der Einrichtungsobjekte enthalten zusammen mehr als %1 Objekte. So große Gruppen kann der Exportfilter nicht ausgeben."},
        {IDS_GROUP_SKIPPED_AGAIN, "Einrichtungsobjekte, die oben schon als übersprungen genannt sind, wurden noch %1-mal übersprungen."},
        {IDS_TERRAIN_CYCLE_SKIPPED, "Übersprungen (Geländebereich enthält sich selbst): Geländebereich mit der ID %1"},
        {IDS_TERRAIN_TOO_DEEP_SKIPPED, "Übersprungen (Geländebereich zu tief verschachtelt): Geländebereich mit der ID %1 und seine Unterbereiche"},
        {IDS_TERRAIN_MEMBERS_EXCEEDED, "Die Geländebereiche enthalten zusammen mehr als %1 Unterbereiche. So viele Unterbereiche kann der Exportfilter nicht ausgeben."},
        {IDS_TERRAIN_SKIPPED_AGAIN, "Geländebereiche, die oben schon als übersprungen genannt sind, wurden noch %1-mal übersprungen."},
        {IDS_TARGET_READ_ONLY, "%1 ist schreibgeschützt: Sie dürfen die Datei nicht ändern. Sie wird nicht ersetzt."},
        {IDS_DOCUMENT_NOT_CREATED, "Das Exportdokument konnte nicht angelegt werden."},
        {IDS_DOCUMENT_NOT_WRITTEN, "Das Exportdokument konnte nicht geschrieben werden (Fehlercode der XML-Bibliothek: %1)."},
        {IDS_UNKNOWN_FAILURE, "Unbekannter Fehler."},
    };
    return texts;
}

// Copies the text piece by piece and puts the value in place of each hit. The search goes on
// behind the hit in the source text, so a value that itself contains the pattern is not replaced
// again. The pattern must not be empty, because start would then not advance and the loop would
// not end.
std::string ReplaceAll(std::string_view text, std::string_view pattern, std::string_view value)
{
    std::string result;
    // Enough room for one replacement; with more hits the string grows as needed.
    result.reserve(text.size() + value.size());
    size_t start = 0;
    for (size_t hit = text.find(pattern); hit != std::string_view::npos; hit = text.find(pattern, start)) {
        result.append(text.substr(start, hit - start));
        result.append(value);
        start = hit + pattern.size();
    }
    // Adds what follows the last hit, or the whole text if there was none. For "Exportdatei: %1"
    // the hit is at 13 and start becomes 15, the length of the text, so an empty rest is added.
    result.append(text.substr(start));
    return result;
}

} // namespace

std::string LoadString(int id)
{
    return std::string(TextOf(id));
}

std::string_view TextOf(int id)
{
    // The built-in texts take precedence: an id found here never reaches the string resource.
    const auto& texts = OwnTexts();
    const auto found = texts.find(id);
    if (found != texts.end())
        return found->second;
    // Zero and negative ids give an empty text. The check comes before the cast, which would turn
    // -1 into a very large unsigned id.
    return id > 0 ? StringResourceText(static_cast<unsigned>(id)) : std::string_view();
}

std::string FormatCount(int id, int count)
{
    // The number is inserted in plain decimal digits without grouping, so 1200 becomes "1200". A
    // text without the placeholder comes back unchanged.
    return ReplaceAll(LoadString(id), "%1!d!", std::to_string(count));
}

std::string FormatText(std::string_view text, std::string_view argument)
{
    // Only %1 is filled, and a %2 stays in the result. In a second call on that result, a %1
    // brought in by the first argument, for example from a file name, would be replaced as well.
    return ReplaceAll(text, "%1", argument);
}

} // namespace ktexport
