#pragma once

#include <cstdint>
#include <string>
#include <vector>

class AIUnit;

// One numbered group of a player's units, in the order they joined.  Owned
// by the player's TLGroupManager; the units are the unit manager's.  Main
// thread only.
class TLGroup
{
public:
    explicit TLGroup(std::int32_t id) : mId(id) {}
    TLGroup(const TLGroup&) = delete;
    TLGroup& operator=(const TLGroup&) = delete;
    virtual ~TLGroup() = default;

    // False when the unit is already in the group.
    virtual bool addUnit(AIUnit* unit);
    // False when the unit is not in the group; the others keep their order.
    virtual bool removeUnit(AIUnit* unit);

    // The player dropped his selection: the group's units he had selected
    // are unselected by name.
    virtual void unselectGroup(std::int32_t player) { unselect(player); }
    virtual void unselect(std::int32_t player);

    std::int32_t getId() const { return mId; }
    const std::vector<AIUnit*>& getUnits() const { return mUnits; }
    // Some living, active unit of the group is a ship, as of the last join
    // or leave.
    bool hasShip() const { return mHasShip; }
    bool isAirstripGroup() const { return mIsAirstripGroup; }
    void setAirstripGroup(bool airstrip) { mIsAirstripGroup = airstrip; }
    // Script text run after the group was selected; empty for none.
    const std::string& getScriptOnSelect() const { return mScriptOnSelect; }
    void setScriptOnSelect(const std::string& script) { mScriptOnSelect = script; }

private:
    void updateHasShip();

    std::int32_t mId;
    std::vector<AIUnit*> mUnits;
    bool mIsAirstripGroup = false;
    std::string mScriptOnSelect;
    bool mHasShip = false;
};
