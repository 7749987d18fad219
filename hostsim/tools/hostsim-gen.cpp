// hostsim-gen: writes a synthetic project for the simulated host.
//   hostsim-gen [--buildings N] [--stories N] [--walls N] [--windows N] [--rooms N] [--doors N]
//               [--holes N] [--supports N] [--beams N] [--virtualwalls N] [-o FILE]
// Stories are per building; walls, rooms, supports, beams and virtual walls per story; windows,
// doors and openings per wall. Without -o the project
// goes to standard output.
#include "hostsim/tools/ProjectGenerator.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <string>

namespace {

int Usage()
{
    std::fprintf(stderr, "usage: hostsim-gen [--buildings N] [--stories N] [--walls N] [--windows N] [--rooms N] "
                         "[--doors N] [--holes N] [--supports N] [--beams N] [--virtualwalls N] [-o FILE]\n");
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
        int* count = option == "--buildings" ? &size.buildings
                     : option == "--stories" ? &size.storiesPerBuilding
                     : option == "--walls"   ? &size.wallsPerStory
                     : option == "--windows" ? &size.windowsPerWall
                     : option == "--rooms"   ? &size.roomsPerStory
                     : option == "--doors"   ? &size.doorsPerWall
                     : option == "--holes"   ? &size.holesPerWall
                     : option == "--supports" ? &size.supportsPerStory
                     : option == "--beams"   ? &size.beamsPerStory
                     : option == "--virtualwalls" ? &size.virtualWallsPerStory
                                             : nullptr;
        if (option == "-o")
            output = value;
        else if (!count || !ReadCount(value, *count))
            return Usage();
    }
    std::string text = hostsim::GenerateProject(size);
    if (output.empty()) {
        std::cout << text << '\n';
        return 0;
    }
    std::ofstream out(output, std::ios::binary);
    out << text << '\n';
    if (!out) {
        std::fprintf(stderr, "hostsim-gen: cannot write %s\n", output.c_str());
        return 1;
    }
    return 0;
}
