#pragma once
// What one walk gathers while its model objects count or write themselves: made fresh by each
// walk and handed down the model tree (children and sub-objects get their parent's), so that
// nothing of a walk outlives it or reaches the next one.
#include "KtHxmExport/model/Object3D.h"

#include <set>
#include <string>

struct CKtRunState {
    // The members of 3D groups that the walk went through (its current path and its count).
    CKtGroupWalk groups;

    // The texture names met by the run (names longer than one character), sorted.
    std::set<std::string> textureFiles;

    void RegisterTextureFile(const std::string& name)
    {
        if (name.size() > 1)
            textureFiles.insert(name);
    }
};
