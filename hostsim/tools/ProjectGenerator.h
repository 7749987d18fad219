#pragma once
// Synthetic projects for the simulated host: a given number of buildings, stories, walls,
// windows and rooms, every object with plausible values, as the host's project JSON. Every wall
// also has two segments (one on the story's outer contour, one on its inner contour, each with a
// lambda value), two layers and its doors and openings; every story its supports, beams and
// virtual walls, ceilings (each with one opening), openings inside its generated slab, roofs (with
// roof windows, dormers and a roof construction), staircases (each with a construction), landings,
// 3D objects, chimneys, drawing objects (lines, shapes, labels) and its annotations: as many
// labelings, section cuts and dimension lines, which live in the application's collections and
// name their story. The application also holds the object constructors, the main terrain (with
// one sub-terrain), further terrains, the geodetic points and the dwellings.
#include <string>

namespace hostsim {

struct ProjectSize {
    int buildings = 2;
    int storiesPerBuilding = 3;
    int wallsPerStory = 8;
    int windowsPerWall = 2;
    int roomsPerStory = 4;
    int doorsPerWall = 1;
    int holesPerWall = 1;
    int supportsPerStory = 2;
    int beamsPerStory = 1;
    int virtualWallsPerStory = 1;
    int ceilingsPerStory = 1;
    int storyOpeningsPerStory = 1;
    int roofsPerStory = 1;
    int roofWindowsPerRoof = 1;
    int dormersPerRoof = 1;
    int stairCasesPerStory = 1;
    int landingsPerStory = 1;
    int objects3DPerStory = 1;
    int chimneysPerStory = 1;
    int linesPerStory = 1;
    int shapesPerStory = 1;
    int labelsPerStory = 1;
    int annotationsPerStory = 1; // labelings, cuts and dimension lines: this many of each
    int objectConstructors = 1;  // the 3D objects use them in turn
    int mainTerrain = 1;         // 0 or 1: the main terrain, with one sub-terrain
    int terrains = 1;
    int geodeticPoints = 3;
    int dwellings = 1;
    int macroTextBytes = 0; // > 0: every window is a macro window with a text of this length
};

// The project as JSON text (deterministic: the same size gives the same text).
std::string GenerateProject(const ProjectSize& size);

// Writes a project to the file at `path` by the rules of every writer of the suite
// (platform/file/FileReplace.h): a link of another user's, a named pipe or a device at the name is
// refused, and the file is replaced whole or not at all. 0 or an errno.
int WriteProjectFile(const std::string& path, const std::string& project);

} // namespace hostsim
