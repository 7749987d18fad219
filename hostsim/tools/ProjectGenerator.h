#pragma once
// Synthetic projects for the simulated host: a given number of buildings, stories, walls,
// windows and rooms, every object with plausible values, as the host's project JSON.
#include <string>

namespace hostsim {

struct ProjectSize {
    int buildings = 2;
    int storiesPerBuilding = 3;
    int wallsPerStory = 8;
    int windowsPerWall = 2;
    int roomsPerStory = 4;
};

// The project as JSON text (deterministic: the same size gives the same text).
std::string GenerateProject(const ProjectSize& size);

} // namespace hostsim
