#include "CWaveManager.h"

#include "Log.h"

#include <OgreExt/PlainText.h>

#include <algorithm>
#include <cctype>
#include <filesystem>

CWaveManager::CWaveManager(std::string folder) : mFolder(std::move(folder))
{
}

const CWaveRef& CWaveManager::get(const std::string& name)
{
    static const CWaveRef noWave;
    const auto found = mWaves.find(name);
    if (found != mWaves.end())
        return found->second;

    // The data was made on a case-insensitive file system: the files are
    // stored in lower case whatever case the game asks for.
    const std::string path = mFolder + OgreExt::PlainText::lowered(name + ".wav");
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error))
    {
        logError("CWaveManager::get", "Sound file " + path + " is not found!");
        return noWave;
    }
    CWaveRef wave(new CWave(path));
    if (!wave->isLoaded())
        return noWave;
    return mWaves.emplace(name, wave).first->second;
}
