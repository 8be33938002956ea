/*
 * Keeps the list of player profiles in memory in step with the folders on disk that hold them. The
 * constructor reads the folders once; after that creating and deleting change the disk and the
 * list together, so nothing is listed again during a run. A new profile gets its folder first and
 * joins the list only when that worked. The list owns the profiles, while callers and the
 * current-profile pointer hold plain pointers that end with the list entry.
 */
#include "ProfileManager.h"

#include "DirectoryListing.h"
#include "Log.h"

#include <algorithm>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

ProfileManager* ProfileManager::msSingleton = nullptr;

namespace
{
// Numbered folder names come from one counter for the whole run.
int gDirectoryCounter = 0;
// Bounds the numbered retries: a save folder that refuses every folder
// (read-only, full) must not hang the profile menu.
constexpr int MAX_DIRECTORY_TRIES = 1000;
// Folder names stay well below the file system's 255 bytes, numbers included.
constexpr std::size_t MAX_DIRECTORY_NAME = 200;
}

ProfileManager::ProfileManager(const std::string& directory) : mDirectory(directory)
{
    msSingleton = this;
    for (const std::string& name : listDirectory(mDirectory + "/*", FILE_ATTR_DIRECTORY))
        mProfiles.push_back(ProfileRef(new Profile(mDirectory + "/" + name)));
}

ProfileManager::~ProfileManager()
{
    mCurrent = nullptr;
    mProfiles.clear();
    msSingleton = nullptr;
}

Profile* ProfileManager::findProfile(const StringW& name) const
{
    for (const ProfileRef& profile : mProfiles)
        if (profile->getName() == name)
            return profile.get();
    return nullptr;
}

std::string ProfileManager::toDirectoryName(const StringW& name)
{
    std::string text = utf16ToUtf8(name);
    if (text.size() > MAX_DIRECTORY_NAME)
    {
        // The cut moves back while the first dropped byte is a UTF-8 continuation byte. With 199
        // ASCII letters and one two-byte character the text has 201 bytes: byte 200 is a
        // continuation, so end becomes 199, where the lead byte stops the loop, and the whole
        // character goes.
        std::size_t end = MAX_DIRECTORY_NAME;
        while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
            --end;   // never cut a character in two
        text.resize(end);
    }
    for (char& c : text)
        if (c == '/' || c == '\\' || static_cast<unsigned char>(c) < 0x20 || c == 0x7F)
            c = '_';
    if (text.empty())
        return "Default";
    if (text == "." || text == "..")
        return std::string(text.size(), '_');
    return text;
}

std::string ProfileManager::makeProfileDirectory(const std::string& name) const
{
    std::error_code error;
    fs::create_directories(mDirectory, error);
    const std::string base = mDirectory + "/" + name;
    // create_directory reports an existing folder (or link) as not made, so a
    // taken name moves on to the numbered ones.
    if (fs::create_directory(base, error))
        return base;
    // The counter is shared by all names and never goes back. If "Ann" is taken the first try is
    // "Ann0"; a taken "Bob" after that starts at "Bob1". Numbers already on disk from earlier runs
    // just cost one try each.
    for (int tries = 0; tries < MAX_DIRECTORY_TRIES; ++tries)
    {
        const std::string numbered = base + std::to_string(gDirectoryCounter++);
        if (fs::create_directory(numbered, error))
            return numbered;
    }
    logError("ProfileManager::createProfile", "cannot make a folder for '" + name + "' in '" + mDirectory + "'"
             + (error ? ": " + error.message() : std::string()));
    return std::string();
}

Profile* ProfileManager::createProfile(const StringW& name, bool create)
{
    if (Profile* found = findProfile(name))
        return found;
    if (!create)
        return nullptr;
    // Different player names can give the same folder name: "a/b" and "a_b" both become "a_b", and
    // the second one then gets a numbered folder. The player's own spelling is kept by setName,
    // not by the folder.
    const std::string directory = makeProfileDirectory(toDirectoryName(name));
    if (directory.empty())
        return nullptr;
    ProfileRef profile(new Profile(directory));
    profile->setConfig(mConfig);
    profile->setName(name);
    mProfiles.push_back(profile);
    return profile.get();
}

bool ProfileManager::deleteProfile(const StringW& name)
{
    const auto it = std::find_if(mProfiles.begin(), mProfiles.end(),
                                 [&name](const ProfileRef& profile) { return profile->getName() == name; });
    if (it == mProfiles.end())
        return false;
    // This copy of the reference keeps the profile alive after the erase, because its address and
    // its folder are still needed below.
    const ProfileRef profile = *it;
    mProfiles.erase(it);
    if (mCurrent == profile.get())
        mCurrent = nullptr;
    // remove_all removes a link itself, never what it points to, at any depth.
    std::error_code error;
    fs::remove_all(profile->getDirectory(), error);
    if (error)
    {
        logError("ProfileManager::deleteProfile",
                 "cannot remove '" + profile->getDirectory() + "' entirely: " + error.message());
        // The profile has already left the list here, so false does not mean that it is still
        // usable.
        return false;
    }
    return true;
}

Profile* ProfileManager::findLastUsedProfile() const
{
    for (const ProfileRef& profile : mProfiles)
        if (profile->isLastUsed())
            return profile.get();
    return mProfiles.empty() ? nullptr : mProfiles.front().get();
}

void ProfileManager::setCurrentProfile(Profile* profile)
{
    // The check compares addresses, not names, and null passes it, which is how the current
    // profile is cleared.
    const bool known = profile == nullptr
                       || std::any_of(mProfiles.begin(), mProfiles.end(),
                                      [profile](const ProfileRef& own) { return own.get() == profile; });
    if (!known)
    {
        logError("ProfileManager::setCurrentProfile", "'" + profile->getDirectory() + "' is no profile of this manager");
        return;
    }
    mCurrent = profile;
}

void ProfileManager::setConfig(const AttributeRef& config)
{
    mConfig = config;
    for (const ProfileRef& profile : mProfiles)
        profile->setConfig(config);
}

void ProfileManager::addWinMissionImpl(const char* mission, int value)
{
    if (msSingleton == nullptr || msSingleton->mCurrent == nullptr || mission == nullptr)
        return;
    msSingleton->mCurrent->addWonMission(mission, value);
}
