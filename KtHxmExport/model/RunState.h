#pragma once
// What one export run gathers while its model objects write themselves: made fresh by each run
// and handed down the model tree (children and sub-objects get their parent's), so that nothing
// of a run outlives it or reaches the next one.
#include <set>
#include <string>

struct CKtRunState {
    // The texture names met by the run (names longer than one character), sorted.
    std::set<std::string> textureFiles;

    void RegisterTextureFile(const std::string& name)
    {
        if (name.size() > 1)
            textureFiles.insert(name);
    }
};
