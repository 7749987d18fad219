#pragma once
// What the two files of the project loader share: the loader's place for its messages, the
// directory of the project's objects, and the reading of one object's value into its data.
#include "hostsim/SimProject.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace hostsim {


// Where the loader stands, for the messages.
struct Context {
    const std::string& file;
    const std::string& key;
    const host::HostInterface* iface;
    const char* member;

    [[noreturn]] void Fail(const std::string& message) const
    {
        std::string where = file + ": Objekt \"" + key + "\"";
        if (iface)
            where += std::string(" (") + iface->name + ")";
        if (member)
            where += std::string(", Element \"") + member + "\"";
        throw ProjectError(where + ": " + message);
    }
};

// The keys and interfaces of all objects, known before any member is read. An object's index is
// its place among the members of "objects".
struct Directory {
    std::unordered_map<std::string, int32_t> index;
    std::vector<const host::HostInterface*> interfaces;
};

// Reads the value of the object `key`, the index-th of the project, into its data; throws
// ProjectError with the place of the first fault.
ObjectData ReadObject(const std::string& file, const Directory& dir, size_t index, const std::string& key,
                      const nlohmann::json& object);

} // namespace hostsim
