#pragma once

#include "Profile.h"
#include "SharedRef.h"
#include "TextConvert.h"

#include <string>
#include <vector>

using ProfileRef = SharedRef<Profile>;

// Owns the player profiles: one folder per profile under the save folder
// ("../save"), found at start-up, then created and deleted by the profile
// menu.  It also keeps which profile is the current one, so that deleting a
// profile can never leave the game holding it.  One instance, made in the
// application's constructor; main thread only.
class ProfileManager
{
public:
    // Every sub-folder of `directory` becomes a profile, in name order.  A
    // missing folder gives none (it is made by the first createProfile).
    explicit ProfileManager(const std::string& directory);   // sets the global pointer first
    ~ProfileManager();                                        // clears it last
    ProfileManager(const ProfileManager&) = delete;
    ProfileManager& operator=(const ProfileManager&) = delete;

    static ProfileManager* getSingletonPtr() { return msSingleton; }
    static ProfileManager& getSingleton() { return *msSingleton; }

    const std::string& getDirectory() const { return mDirectory; }
    const std::vector<ProfileRef>& getProfiles() const { return mProfiles; }

    // The first profile whose name is exactly `name`; null when none is.
    Profile* findProfile(const StringW& name) const;
    // The profile of that name; when there is none, null without `create`,
    // else a new profile in a new folder (see toDirectoryName; a taken name
    // gets a number appended).  Null (logged) when no folder can be made.
    // The profile file is first written when the caller saves it.
    Profile* createProfile(const StringW& name, bool create);
    // Deletes the profile's folder with its save games; links inside it are
    // removed, never followed.  False when no profile has that name or the
    // folder could not be removed entirely (logged).
    bool deleteProfile(const StringW& name);

    // The choice at start-up: the first profile flagged "LastUsed", else the
    // first profile, else null.
    Profile* findLastUsedProfile() const;
    Profile* getCurrentProfile() const { return mCurrent; }
    // Null for none; a profile of another manager is refused (logged).
    void setCurrentProfile(Profile* profile);

    // The configuration tree the profiles read "Loader.CompressSave" from.
    void setConfig(const AttributeRef& config);

    // A folder name for a player's name: UTF-8, "Default" when empty, with
    // separators, control characters and the names "." and ".." replaced by
    // "_", so that a profile folder is always a direct child of the save folder.
    static std::string toDirectoryName(const StringW& name);

    // Lua "add_win_mission": the current profile's record of a won mission;
    // nothing without a manager, a current profile or a mission name.
    static void addWinMissionImpl(const char* mission, int value);

private:
    // A new folder below the save folder for `name`, "" when none could be made.
    std::string makeProfileDirectory(const std::string& name) const;

    static ProfileManager* msSingleton;

    std::string mDirectory;
    std::vector<ProfileRef> mProfiles;
    Profile* mCurrent = nullptr;
    AttributeRef mConfig;
};
