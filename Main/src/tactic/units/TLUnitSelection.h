#pragma once

#include "SharedRef.h"

#include <OgreColourValue.h>

#include <cstdint>
#include <map>
#include <string>
#include <vector>

class TLUnit;

// One player's selected units, by name.  The selection holds its units (a
// selected unit stays alive) and walks them in name order: orders go to the
// selected units in that order, so every peer must see the same one.  Owned
// by the unit manager, one per player index.  Main thread only.
class TLUnitSelection
{
public:
    explicit TLUnitSelection(std::int32_t player = 0);
    // Out of line: the units' type is complete only there.
    ~TLUnitSelection();
    TLUnitSelection(const TLUnitSelection& other);
    TLUnitSelection& operator=(const TLUnitSelection& other);

    std::int32_t getPlayerId() const { return mPlayerId; }
    void setPlayerId(std::int32_t player) { mPlayerId = player; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    void setColour(const Ogre::ColourValue& colour) { mColour = colour; }

    // Outside the editor an airfield or carrier deck is never kept, though it
    // is told it was selected: its own page opens instead.
    void add(const SharedRef<TLUnit>& unit);
    // Null when the name is not selected.
    SharedRef<TLUnit> find(const std::string& name) const;
    // Unselects the unit for this selection's player; an unknown name is
    // ignored.
    void remove(const std::string& name);
    // The selected units of `player` (100: all of them), in name order; in a
    // cooperative game any player but 1 asks for the shared side 0.
    void getUnits(std::vector<SharedRef<TLUnit>>& out, std::int32_t player) const;
    // Forgets every unit without telling it.
    void clear();
    bool empty() const { return mUnits.empty(); }
    std::size_t size() const { return mUnits.size(); }
    const std::map<std::string, SharedRef<TLUnit>>& getMembers() const { return mUnits; }
    // Some selected unit has a bit of the mask in its flags; false when empty.
    bool hasUnitWithFlags(std::uint32_t mask) const;

private:
    std::int32_t mPlayerId;
    std::map<std::string, SharedRef<TLUnit>> mUnits;
    Ogre::ColourValue mColour = Ogre::ColourValue(1, 0, 0, 1);
};
