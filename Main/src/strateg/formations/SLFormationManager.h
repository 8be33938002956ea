#pragma once

#include "LuaObject.h"
#include "ObjectAttribute.h"
#include "SLFormationLookup.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class SLFormation;
class SLFormationScriptClass;

// Owns every formation of the campaign, in a slot per id: ids rise from 0
// and are never given again, so lookup is an index.  Destroys formations at
// once or at the end of the current player's step, numbers them per owner,
// saves the list of formations as "FormationManager" and gives scripts
// "get_formation" and "sl_destroy_formation".  One at a time, reached through
// `theSLFormationManager` (and as the world's formation lookup) while it
// lives: the strategic module makes one with each campaign, the main menu's
// battle planner its own.  Main thread only.
class SLFormationManager : public SLFormationLookup, public ScriptTarget
{
public:
    static constexpr const char* SECTION = "FormationManager";
    // A save claiming more formations than this is damaged, not large.
    static constexpr std::int32_t MAX_SAVED_ID = 1000000;

    // While one lives, a formation's step is running: destroying a formation
    // at once is put off to the end of the player's step instead, so that no
    // formation is freed under the code that runs it.  Guards nest.
    class StepGuard
    {
    public:
        explicit StepGuard(SLFormationManager& manager);
        ~StepGuard();
        StepGuard(const StepGuard&) = delete;
        StepGuard& operator=(const StepGuard&) = delete;

    private:
        SLFormationManager& mManager;
    };

    SLFormationManager();
    ~SLFormationManager() override;
    SLFormationManager(const SLFormationManager&) = delete;
    SLFormationManager& operator=(const SLFormationManager&) = delete;

    // Null for an id out of range, an empty slot or a formation put off for
    // destruction.
    SLFormation* getFormation(std::int32_t id) const;
    TrackingTarget* findFormation(int id) const override;
    // The same, with the formations put off for destruction.
    SLFormation* getSlot(std::int32_t id) const;
    std::int32_t getLastId() const { return mLastId; }
    std::size_t getSlotCount() const { return mFormations.size(); }

    // A new formation of that type (null: none) with the next id, without
    // units, parent, owner or number.
    SLFormation* createEmptyFormation(const ObjectAttributeRef& typeNode);

    // At once, or with `isDelay` at the end of the current player's step; an
    // id out of range is logged and changes nothing.
    void destroyFormation(std::int32_t id, bool isDelay);
    // A formation without units, then its parents while they are empty too.
    void destroyEmptyFormationUp(SLFormation* formation);
    // The destructions put off, in rising id order.
    void destroyDelayedFormations();
    const std::set<std::int32_t>& getDelayedDestroy() const { return mDelayedDestroy; }
    bool isInStep() const { return mStepDepth > 0; }
    // A parent's end takes its children at once, step or not: they cannot
    // outlive the tree they hang in.
    void destroyChildNow(std::int32_t id);

    // The next number under `key` for a formation still without one.
    void assignNumber(SLFormation* formation, std::uint8_t key);
    const std::map<std::uint8_t, std::int32_t>& getNumbersMap() const { return mNumbersMap; }

    // Adds "FormationManager" to the campaign; always true.
    bool save(const ObjectAttributeRef& campaign) const;
    // Makes the saved formations as empty shells; false without the section.
    // Damaged entries are logged and skipped.
    bool load(const ObjectAttributeRef& campaign);
    // The second pass: every formation's derived values; false without the
    // section.
    bool loadFormations(const ObjectAttributeRef& campaign);

    SLFormationScriptClass* getScriptClass() const { return mScriptClass.get(); }
    // "get_formation": nil for an id out of range or an empty slot; a
    // formation put off for destruction still answers.
    LuaObject getScriptFormation(std::int32_t id) const;

private:
    void deleteSlot(std::int32_t id);
    void registerFunctions();
    void loadFormationList(const ObjectAttributeRef& section);
    void loadNumbers(const ObjectAttributeRef& section);

    ObjectAttributeRef mGameParams;
    std::unique_ptr<SLFormationScriptClass> mScriptClass;
    std::int32_t mLastId = -1;
    std::vector<std::unique_ptr<SLFormation>> mFormations;
    std::set<std::int32_t> mDelayedDestroy;
    std::map<std::uint8_t, std::int32_t> mNumbersMap;
    std::int32_t mStepDepth = 0;
};

extern SLFormationManager* theSLFormationManager;

// A line of the application's message log, which the console echoes: what the
// formations tell the player and the tester.
void logFormationMessage(const std::string& text);
