#pragma once

#include "CWave.h"
#include "SharedRef.h"

#include <map>
#include <string>

using CWaveRef = SharedRef<CWave>;

// The sound-effect cache: every file is read once and kept while the sound
// wrapper lives.  Keys are the names exactly as callers give them; the file is
// looked up in lower case.  Main thread only.
class CWaveManager
{
public:
    // `folder` ends with "/"; the game's is "../data/sndfx/".
    explicit CWaveManager(std::string folder = "../data/sndfx/");

    // The cached wave, or a null reference (logged) when the file is missing or
    // unreadable; a failed load is not cached, so a later request tries again.
    const CWaveRef& get(const std::string& name);

private:
    std::string mFolder;
    std::map<std::string, CWaveRef> mWaves;
};
