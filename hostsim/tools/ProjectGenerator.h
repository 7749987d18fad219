#pragma once
// Synthetic projects for the simulated host: a given number of buildings, stories, walls,
// windows and rooms, every object with plausible values, as the host's project JSON. Every wall
// also has two segments (one on the story's outer contour, one on its inner contour, each with a
// lambda value), two layers and its doors and openings; every story its supports, beams and
// virtual walls.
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
};

// The project as JSON text (deterministic: the same size gives the same text).
std::string GenerateProject(const ProjectSize& size);

} // namespace hostsim
