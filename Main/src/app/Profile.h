#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <cstdint>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

// One player's profile: the data tree of "proData.xml" in the profile's
// folder (name, options by key, save games, won missions) and the save-game
// files beside it.  Made by the ProfileManager; the menus, the levels and the
// application read and change it.  Only save(), the set… operations and
// addWonMission write the file.  Main thread only.
class Profile
{
public:
    static constexpr const char* FILE_NAME = "proData.xml";
    // getWonMissions: the profile's own nation.
    static constexpr int OWN_NATION = -2;

    // Reads "proData.xml" of `directory` (plain or gzip); a missing or
    // unreadable file gives a new tree.  Writes nothing.
    explicit Profile(const std::string& directory);

    // Writes the tree compressed; false (logged) when the file cannot be written.
    bool save() const;

    const std::string& getDirectory() const { return mDirectory; }
    const ObjectAttributeRef& getTree() const { return mTree; }

    StringW getName() const;
    void setName(const StringW& name);

    // Options by key.  A missing key is made with the default (in memory
    // only).  A key stored with another type answers the default (logged),
    // except that integer, float and boolean convert into each other and a
    // narrow string reads as wide text.
    bool getUserValue(const std::string& key, bool defaultValue);
    std::int32_t getUserValue(const std::string& key, std::int32_t defaultValue);
    double getUserValue(const std::string& key, double defaultValue);
    StringW getUserValue(const std::string& key, const StringW& defaultValue);
    StringW getUserValue(const std::string& key, const char16_t* defaultValue);
    // In memory; a key of another type is replaced.
    void putUserValue(const std::string& key, bool value);
    void putUserValue(const std::string& key, std::int32_t value);
    void putUserValue(const std::string& key, double value);
    void putUserValue(const std::string& key, const StringW& value);
    void putUserValue(const std::string& key, const char16_t* value);
    // putUserValue, then save().
    template <class T>
    void setUserValue(const std::string& key, const T& value)
    {
        putUserValue(key, value);
        save();
    }

    bool isFirstEnterIn(const std::string& name);
    void setFirstEnterIn(const std::string& name, bool flag);
    bool isLastUsed();
    void setLastUsed(bool flag);
    int getNation();
    // Per game module ("StrategLevel", "TacticLevel").
    void setVideoMode(const std::string& module, const std::string& mode);
    std::string getVideoMode(const std::string& module);
    void setVideoModeAspect(const std::string& module, float aspect);
    float getVideoModeAspect(const std::string& module);

    // The entry of "Saves" whose "Name" is exactly `name`; null when none is.
    ObjectAttributeRef findSave(const StringW& name);
    bool hasSave(const StringW& name) { return static_cast<bool>(findSave(name)); }
    // The save game's file with "/" separators; empty when there is no entry.
    std::string getSavePath(const StringW& name);
    StringW getSaveTime(const StringW& name);
    // Writes `tree` as the save game `name` (compressed unless the
    // configuration's "Loader.CompressSave" is false or 0) and lists it; a
    // name saved before keeps its file.  The profile file is not written.
    // The name, or empty (logged) when the save game could not be written.
    StringW addSave(const AttributeRef& tree, const StringW& name);
    // Removes the entry and its file; unknown names change nothing.
    void deleteSave(const StringW& name);
    // The names in the order of the entries' keys ("Save10" before "Save2").
    std::vector<StringW> listSaves();

    // Keeps the highest value per mission, in the list of the player's side
    // (training and tutorial missions count for the United States), and
    // writes the profile.
    void addWonMission(const std::string& mission, std::int32_t value);
    // Appends the missions of a side's list in name order, and with `values`
    // their values (1 for an entry that is no integer).
    void getWonMissions(std::vector<std::string>& names, int nation = OWN_NATION,
                        std::vector<std::int32_t>* values = nullptr);

    // The configuration tree that "Loader.CompressSave" is read from; null:
    // saves are compressed.
    void setConfig(const AttributeRef& config) { mConfig = config; }
    // Seconds since 1970 as std::time; tests set their own.
    void setClock(std::function<std::time_t()> clock) { mClock = std::move(clock); }

    // "05/03/2007  14:07:09": local time, two spaces between date and time.
    static StringW formatSaveTime(std::time_t time);

private:
    ObjectAttributeRef userData();
    ObjectAttributeRef saves();
    // The value of `key` when it can be read as A (see getUserValue), made
    // with `defaultValue` when missing.
    template <class A>
    typename A::ValueType readUserValue(const std::string& key, const typename A::ValueType& defaultValue);
    bool compressesSaves() const;
    std::string newSavePath() const;

    ObjectAttributeRef mTree;
    std::string mDirectory;
    AttributeRef mConfig;
    std::function<std::time_t()> mClock;
};
