// hostsim-gen: writes a synthetic project for the simulated host.
//   hostsim-gen [--buildings N] [--stories N] [--walls N] [--windows N] [--rooms N] [--doors N]
//               [--holes N] [--supports N] [--beams N] [--virtualwalls N] [--ceilings N]
//               [--slabopenings N] [--roofs N] [--roofwindows N] [--dormers N] [--staircases N]
//               [--landings N] [--objects3d N] [--chimneys N] [--lines N] [--shapes N] [--labels N]
//               [--annotations N] [--constructors N] [--mainterrain 0|1] [--terrains N]
//               [--geodeticpoints N] [--dwellings N] [-o FILE]
// Stories are per building; walls, rooms, supports, beams, virtual walls, ceilings, slab openings,
// roofs, staircases, landings, 3D objects, chimneys, lines, shapes, labels and annotations (this
// many labelings, cuts and dimension lines each) per story; windows, doors and openings per wall;
// roof windows and dormers per roof; constructors, terrains, geodetic points and dwellings per
// project. Without -o the project goes to standard output.
#include "hostsim/tools/ProjectGenerator.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>

namespace {

int Usage()
{
    std::fprintf(stderr,
                 "usage: hostsim-gen [--buildings N] [--stories N] [--walls N] [--windows N] [--rooms N] "
                 "[--doors N] [--holes N] [--supports N] [--beams N] [--virtualwalls N] [--ceilings N] "
                 "[--slabopenings N] [--roofs N] [--roofwindows N] [--dormers N] [--staircases N] "
                 "[--landings N] [--objects3d N] [--chimneys N] [--lines N] [--shapes N] [--labels N] "
                 "[--annotations N] [--constructors N] [--mainterrain 0|1] [--terrains N] "
                 "[--geodeticpoints N] [--dwellings N] [-o FILE]\n");
    return 2;
}

bool ReadCount(const char* text, int& count)
{
    char* end = nullptr;
    long value = std::strtol(text, &end, 10);
    if (*text == 0 || *end != 0 || value < 0 || value > 100000)
        return false;
    count = static_cast<int>(value);
    return true;
}

// The count that an option sets, or null.
int* CountOption(hostsim::ProjectSize& size, const std::string& option)
{
    const std::pair<const char*, int*> options[] = {
        {"--buildings", &size.buildings},
        {"--stories", &size.storiesPerBuilding},
        {"--walls", &size.wallsPerStory},
        {"--windows", &size.windowsPerWall},
        {"--rooms", &size.roomsPerStory},
        {"--doors", &size.doorsPerWall},
        {"--holes", &size.holesPerWall},
        {"--supports", &size.supportsPerStory},
        {"--beams", &size.beamsPerStory},
        {"--virtualwalls", &size.virtualWallsPerStory},
        {"--ceilings", &size.ceilingsPerStory},
        {"--slabopenings", &size.storyOpeningsPerStory},
        {"--roofs", &size.roofsPerStory},
        {"--roofwindows", &size.roofWindowsPerRoof},
        {"--dormers", &size.dormersPerRoof},
        {"--staircases", &size.stairCasesPerStory},
        {"--landings", &size.landingsPerStory},
        {"--objects3d", &size.objects3DPerStory},
        {"--chimneys", &size.chimneysPerStory},
        {"--lines", &size.linesPerStory},
        {"--shapes", &size.shapesPerStory},
        {"--labels", &size.labelsPerStory},
        {"--annotations", &size.annotationsPerStory},
        {"--constructors", &size.objectConstructors},
        {"--mainterrain", &size.mainTerrain},
        {"--terrains", &size.terrains},
        {"--geodeticpoints", &size.geodeticPoints},
        {"--dwellings", &size.dwellings},
    };
    for (const auto& [name, count] : options)
        if (option == name)
            return count;
    return nullptr;
}

// The project is complete only when every byte reached the output: a full disk or device
// (standard output on /dev/full) fails the tool rather than leaving a cut project behind a
// success.
int WriteToStandardOutput(const std::string& text)
{
    if (std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0)
        return 0;
    std::fprintf(stderr, "hostsim-gen: cannot write standard output: %s\n", std::strerror(errno));
    return 1;
}

int WriteToFile(const std::string& path, const std::string& text)
{
    const int error = hostsim::WriteProjectFile(path, text);
    if (error == 0)
        return 0;
    std::fprintf(stderr, "hostsim-gen: cannot write %s: %s\n", path.c_str(), std::strerror(error));
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    hostsim::ProjectSize size;
    std::string output;
    for (int i = 1; i < argc; ++i) {
        std::string option = argv[i];
        if (i + 1 >= argc)
            return Usage();
        const char* value = argv[++i];
        int* count = CountOption(size, option);
        if (option == "-o")
            output = value;
        else if (!count || !ReadCount(value, *count))
            return Usage();
    }
    const std::string text = hostsim::GenerateProject(size) + '\n';
    return output.empty() ? WriteToStandardOutput(text) : WriteToFile(output, text);
}
