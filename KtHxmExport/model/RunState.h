#pragma once
// What one walk gathers while its model objects count or write themselves: made fresh by each
// walk and handed down the model tree (children and sub-objects get their parent's), so that
// nothing of a walk outlives it or reaches the next one.
#include "KtHxmExport/model/NestedWalk.h"

#include <set>
#include <string>

struct CKtRunState {
    // The walks through the members of 3D groups and through the sub-terrains (their current
    // paths, counts and the members left out).
    CKtNestedWalk groups{CKtNesting::Groups};
    CKtNestedWalk terrains{CKtNesting::Terrains};

    // The texture names met by the run (names longer than one character), sorted.
    std::set<std::string> textureFiles;

    void RegisterTextureFile(const std::string& name)
    {
        if (name.size() > 1)
            textureFiles.insert(name);
    }
};
