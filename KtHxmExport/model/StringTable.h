#pragma once
// The ids of the string table's texts that the analysis, the export run and the model objects
// use, a few texts of this port that have no id there, and the message formatting that fills
// them.
#include <string>
#include <string_view>

namespace ktexport {

// String ids of the texts below.
enum StringId : int {
    IDS_COUNT_BUILDINGS = 104,
    IDS_COUNT_STORIES = 105,
    IDS_COUNT_ROOMS = 106,
    IDS_COUNT_WALLS = 107,
    IDS_COUNT_HOLES = 109,
    IDS_COUNT_CEILINGS = 110,
    IDS_COUNT_CEILING_OPENINGS = 111,
    IDS_COUNT_SUPPORTS = 112,
    IDS_COUNT_OBJECTS3D = 114,
    IDS_COUNT_DOORS = 115,
    IDS_COUNT_WINDOWS = 116,
    IDS_COUNT_BEAMS = 117,
    IDS_COUNT_TERRAINS = 120,
    IDS_COUNT_TOTAL = 121,
    IDS_COUNT_AUTO_CEILINGS = 123,
    IDS_COUNT_AUTO_CEILING_OPENINGS = 124,
    IDS_COUNT_PLATFORMS = 127,
    IDS_COUNT_CHIMNEYS = 128,
    IDS_COUNT_STAIRCASES = 129,
    IDS_COUNT_ROOFS = 130,
    IDS_COUNT_ROOF_WINDOWS = 131,
    IDS_COUNT_GAUBEN = 132,
    IDS_COUNT_DWELLINGS = 133,
    IDS_NAME_TERRAIN = 135,
    IDS_NAME_STORY = 136,
    IDS_NAME_WALL = 137,
    IDS_NAME_HOLE = 139,
    IDS_NAME_SUPPORT = 142,
    IDS_NAME_OBJECT3D = 143,
    IDS_NAME_DOOR = 145,
    IDS_NAME_WINDOW = 146,
    IDS_NAME_CUT = 217,
    IDS_NAME_LABELING = 218,
    IDS_NAME_SHAPE = 221,
    IDS_NAME_POLYGON2D = 225,
    IDS_NAME_DIMENSION = 178,
    IDS_NAME_LINE = 226,
    IDS_NAME_GEODETIC_POINTS = 228,
    IDS_NAME_LABEL = 227,
    IDS_NAME_WALL_LAYER = 232,
    IDS_NAME_PLATFORM = 150,
    IDS_NAME_STAIRCASE = 152,
    IDS_NAME_ROOF = 153,
    IDS_NAME_ROOF_WINDOW = 154,
    IDS_NAME_GAUBE = 155,
    IDS_NAME_DWELLING = 156,
    IDS_NAME_ROOM = 157,
    IDS_EXPORT_SUCCEEDED = 158,
    IDS_EXPORT_FAILED = 159,
    IDS_OUT_OF_MEMORY = 162,
    IDS_NOT_CONNECTED = 165,
    IDS_START_OUTPUT = 166,
    IDS_EXPORT_CANCELLED = 167,
    IDS_SAVING_FILE = 168,
    IDS_EXPORT_DONE = 169,
    IDS_START_ANALYSIS = 170,
    IDS_ANALYSIS_CANCELLED = 171,
    IDS_FILE_EXISTS = 172,
    IDS_SAVE_FAILED = 174,
    IDS_NO_FILE_NAME = 175,
    IDS_CREATE_FOLDER = 176,
    IDS_FOLDER_FAILED = 177,
    IDS_STORE_OBJECT_FILES = 238,
    // Texts of this port without an id of their own in the program's table.
    IDS_NAME_BUILDING = 10001,
    IDS_NAME_CHIMNEY = 10002,
    IDS_FAILURE_CAUSE = 10003,
    IDS_OBJECT_FILE_SKIPPED = 10004,
    IDS_MACROS_NOT_FOUND = 10005,
    IDS_NAME_CEILING = 10006,
    IDS_NAME_AUTO_CEILING = 10007,
    IDS_NAME_CEILING_OPENING = 10008,
    IDS_OBJECT_FILE_NAME_TAKEN = 10009,
    IDS_TARGET_IS_FOLDER = 10010,
    IDS_TARGET_NOT_REGULAR = 10011,
    IDS_TARGET_FOREIGN_LINK = 10012,
    IDS_TARGET_REPLACED_FILE = 10013,
    IDS_TARGET_FOREIGN_FILE = 10014,
    IDS_TARGET_FOLDER_DENIED = 10015,
    IDS_TARGET_NAME_TOO_LONG = 10016,
    IDS_TARGET_PATH_TOO_LONG = 10017,
    IDS_TARGET_NO_FOLDER = 10018,
    IDS_TARGET_FOLDER_READ_ONLY = 10019,
    IDS_TARGET_NOT_CREATED = 10020,
    IDS_EXPORT_FILE = 10021,
    IDS_GROUP_CYCLE_SKIPPED = 10030,
    IDS_GROUP_TOO_DEEP_SKIPPED = 10031,
    IDS_GROUP_MEMBERS_EXCEEDED = 10032,
    IDS_GROUP_SKIPPED_AGAIN = 10033,
    IDS_TERRAIN_CYCLE_SKIPPED = 10034,
    IDS_TERRAIN_TOO_DEEP_SKIPPED = 10035,
    IDS_TERRAIN_MEMBERS_EXCEEDED = 10036,
    IDS_TERRAIN_SKIPPED_AGAIN = 10037,
    IDS_TARGET_READ_ONLY = 10038,
    IDS_DOCUMENT_NOT_CREATED = 10039,
    IDS_DOCUMENT_NOT_WRITTEN = 10040,
    IDS_UNKNOWN_FAILURE = 10041,
};

// The text of an id (the string table's, or this port's own); empty for an unknown id.
std::string LoadString(int id);
// The same text as stored (valid for the whole run), for texts that are only read.
std::string_view TextOf(int id);

// The message formatting of the statistics lines: every "%1!d!" becomes the number.
std::string FormatCount(int id, int count);

// Every "%1" of the text becomes the argument.
std::string FormatText(std::string_view text, std::string_view argument);

} // namespace ktexport
