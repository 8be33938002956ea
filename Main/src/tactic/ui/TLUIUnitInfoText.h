#pragma once

#include "TextConvert.h"

class TLUnit;

// What the unit information text reads of the level.
struct TLUIUnitInfoSwitches
{
    // The player may command (and read) every unit.
    bool debugControls = false;
    // The battle counts the ships' torpedoes.
    bool ammunitionAccounted = false;

    // The installed level's switches; both off without one.
    static TLUIUnitInfoSwitches fromHost();
};

// The text beside the information panel of one unit, as the local player may
// read it: an enemy ship only while one of the player's scouts flies near
// it.  False for a unit that is neither a ship nor an aircraft, which has no
// text.  `keepScroll` asks the text's control to keep its scroll position
// when the text changes.
bool buildUnitInfoText(TLUnit& unit, const TLUIUnitInfoSwitches& switches, StringW& text, bool& keepScroll);

// One of the local side's living scout aircraft flies nearer than 6000 to
// the unit; the battle's registry is searched in its order.
bool isSeenByOwnScout(const TLUnit& unit);
