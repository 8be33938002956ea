#pragma once

#include "LuaObject.h"
#include "ScriptClass.h"
#include "SLFormation.h"

#include <cstdint>
#include <string>
#include <vector>

// Formations for scripts: a formation's script object is a table holding the
// formation in "_ptr" with the methods campaigns, the map's orders and the
// computer player use to give orders, change the tree, commander, armament
// and ammunition and read a few values.  Owned by the formation manager,
// made on the script context current then; reached through
// `theSLFormationScriptClass` while it lives.  A method on the object of a
// formation that is gone is a script error; `get_player_id` answers such an
// object with 255 and `stop` does nothing.
class SLFormationScriptClass : public ScriptClass<SLFormation>
{
public:
    explicit SLFormationScriptClass(const ScriptContextRef& context);
    ~SLFormationScriptClass() override;

    // The formation of a script object; a Lua error for anything else.
    static SLFormation& getFormation(const LuaObject& scriptObject);
    // Escorts the formation of that id without stopping first: the computer
    // player's tasks keep their own orders.  False for an id without a
    // formation and for a formation that is not an ally.
    bool addEscortImpl(LuaObject self, std::int32_t formationId);
    // Every unit of the tree refilled from the owner's stock.
    static void equipUnits(const SLFormation& formation);
    // The units of the tree whose ids the formation lists; ids without a
    // unit are left out.
    static std::vector<SharedRef<SLUnit>> collectUnits(const SLFormation& formation);

private:
    LuaObject getPositionImpl(LuaObject self);
    std::int32_t getIdImpl(LuaObject self);
    std::int32_t getPlayerIdImpl(LuaObject self);
    void sendToImpl(LuaObject self, float x, float y);
    void addWayPointImpl(LuaObject self, float x, float y);
    void addFormationImpl(LuaObject self, std::int32_t formationId);
    void destroyFishImpl(LuaObject self);
    void goToBattleImpl(LuaObject self, std::int32_t battleId);
    bool goToBaseImpl(LuaObject self, std::int32_t baseId);
    bool goToBaseAndReportImpl(LuaObject self, std::int32_t baseId);
    void goJoinBaseImpl(LuaObject self, std::int32_t baseId);
    void leaveBaseImpl(LuaObject self);
    void foundBaseImpl(LuaObject self);
    bool onBaseImpl(LuaObject self);
    void separateFormationImpl(LuaObject self);
    void trainingImpl(LuaObject self, std::string kind);
    void restImpl(LuaObject self);
    bool joinToFormationImpl(LuaObject self, std::int32_t formationId);
    void attackFormationImpl(LuaObject self, std::int32_t formationId);
    void attackBaseImpl(LuaObject self, std::int32_t baseId);
    bool escortImpl(LuaObject self, std::int32_t formationId);
    void patrolImpl(LuaObject self);
    void makeReconnaissanceImpl(LuaObject self);
    void cancelActionsImpl(LuaObject self);
    void equipSupplyUnitsImpl(LuaObject self);
    void equipUnitsImpl(LuaObject self);
    void stopImpl(LuaObject self);
    void setFuncOnActionImpl(LuaObject self, std::string actionName, std::string code);
    void setVisibleImpl(LuaObject self, bool visible);
    void setMoodImpl(LuaObject self, float mood);
    float getMoodImpl(LuaObject self);
    std::string getCommanderIdImpl(LuaObject self);
    bool setCommanderImpl(LuaObject self, std::string personName);
    bool setRacksImpl(LuaObject self, std::string list, bool refill);
    bool setSpecialAmmoPercentImpl(LuaObject self, std::string ammoName, float percent);
    void setAmmoPercentImpl(LuaObject self, float percent);
};

extern SLFormationScriptClass* theSLFormationScriptClass;
