#pragma once

#include "FormationTemplate.h"
#include "LuaObject.h"
#include "ObjectAttribute.h"
#include "SLFormationLookup.h"
#include "ScriptTarget.h"

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class SLFormation;
class SLFormationScriptClass;
class SLFormationTree;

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
    // The prototype of a unit's own transport formation, whose record the
    // manager's section holds.
    static constexpr const char* TRANSPORT_PROTOTYPE = "TransUnitFormation";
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

    // A new formation of the prototype "Formations." + `prototype` and the
    // child formations its contents name; `withUnits` also makes the units of
    // `country` and the air groups their carriers hold.  -1 (logged) for a
    // prototype the game parameters lack.
    std::int32_t createFormation(std::uint8_t country, const std::string& prototype, bool withUnits);
    // A carrier's air group of `country` with its units, a child of
    // `parentId`; -1 (logged) for a prototype the game parameters lack.
    std::int32_t createAirGroup(std::uint8_t country, const std::string& prototype, std::int32_t parentId);
    // The same without units from a prototype node; -1 for a null node.
    std::int32_t createFormationFromNode(const ObjectAttributeRef& prototype);
    // What a full formation of the type holds; built on first request and
    // kept as long as the manager lives.
    const FormationTemplate& getFormationTemplate(const std::string& typeName);

    // Builds formations and units anew from a battle's formation records,
    // the "Formation_" children of `node`: new ids, units of the modifications
    // found in `modifications`.  Fills the tree numbers of the formations to
    // their new ids, the new unit ids to the units' tree numbers, and the set
    // of formations made.  Bad records are logged and skipped.
    void createFromBattleInfo(const ObjectAttributeRef& node, const ObjectAttributeRef& modifications,
                              std::set<std::int32_t>& made, std::map<std::int32_t, std::int32_t>& formationIds,
                              std::map<std::int32_t, std::int32_t>& unitNumbers);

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

    // Adds "FormationManager" to the campaign, with the records of the
    // transport formations; always true.
    bool save(const ObjectAttributeRef& campaign) const;
    // Makes the saved formations as empty shells; false without the section.
    // Damaged entries are logged and skipped.
    bool load(const ObjectAttributeRef& campaign);
    // The second pass: the transport formations' records, then every
    // formation's derived values; false without the section.
    bool loadFormations(const ObjectAttributeRef& campaign);

    SLFormationScriptClass* getScriptClass() const { return mScriptClass.get(); }
    // The campaign's formation tree on "SL/Base/Tree"; null in the main menu
    // and when that list box is missing (logged).
    SLFormationTree* getFormationTree() const { return mFormationTree.get(); }
    // "get_formation": nil for an id out of range or an empty slot; a
    // formation put off for destruction still answers.
    LuaObject getScriptFormation(std::int32_t id) const;

    // A contents line or prototype nested deeper than this is a loop in the
    // game parameters or in a battle's records.
    static constexpr std::size_t MAX_CONTENTS_DEPTH = 16;

private:
    class ContentsChain;
    struct BattleInfoRebuild;

    std::int32_t createFormationTree(std::optional<std::uint8_t> country, const ObjectAttributeRef& prototype,
                                     std::int32_t parentId, ContentsChain& chain);
    SLFormation* makeFormation(const ObjectAttributeRef& prototype, std::int32_t parentId);
    void createContentsUnits(std::uint8_t country, SLFormation& formation, const std::string& unitType,
                             std::int32_t count, ContentsChain& chain);
    ObjectAttributeRef findContents(const std::string& typeName) const;
    ObjectAttributeRef findContentsChild(const ObjectAttributeRef& line, const std::string& name,
                                         const ContentsChain& chain) const;
    void buildFormationTemplate(const std::string& typeName, FormationTemplate& result, ContentsChain& chain);
    void addUnitLineToTemplate(const std::string& typeName, const std::string& unitType, std::int32_t count,
                               FormationTemplate& result, ContentsChain& chain);
    void createFromBattleInfoRecursive(const ObjectAttributeRef& node, BattleInfoRebuild& rebuild,
                                       std::size_t depth);
    void rebuildFormationRecord(const std::string& name, const ObjectAttributeRef& record,
                                BattleInfoRebuild& rebuild, std::size_t depth);
    void rebuildUnits(SLFormation& formation, const ObjectAttributeRef& units, BattleInfoRebuild& rebuild);
    void rebuildUnit(SLFormation& formation, std::int32_t number, const ObjectAttributeRef& record,
                     BattleInfoRebuild& rebuild);

    void deleteSlot(std::int32_t id);
    void createTreeView();
    void registerFunctions();
    void loadFormationList(const ObjectAttributeRef& section);
    void loadNumbers(const ObjectAttributeRef& section);
    void saveTemplates(const ObjectAttributeRef& section) const;
    void loadTemplates(const ObjectAttributeRef& section);

    ObjectAttributeRef mGameParams;
    std::unique_ptr<SLFormationScriptClass> mScriptClass;
    std::unique_ptr<SLFormationTree> mFormationTree;
    std::int32_t mLastId = -1;
    std::vector<std::unique_ptr<SLFormation>> mFormations;
    std::set<std::int32_t> mDelayedDestroy;
    std::map<std::string, FormationTemplate> mTemplates;
    std::map<std::uint8_t, std::int32_t> mNumbersMap;
    std::int32_t mStepDepth = 0;
};

extern SLFormationManager* theSLFormationManager;

// A line of the application's message log, which the console echoes: what the
// formations tell the player and the tester.
void logFormationMessage(const std::string& text);
