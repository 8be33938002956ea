#pragma once

#include "TextConvert.h"

#include <string>

class TextTable;

// What the mission editor's and the briefing's script functions need of the
// tactical level module: its mission loader, its map name and mission text
// table, and the mission-information text with the battle's conditions.  The
// module lends one to its script facade.  Main thread only.
class TLMissionFileHost
{
public:
    virtual ~TLMissionFileHost() = default;

    // The mission file's mission, script and units; false when the file names
    // no mission.
    virtual bool loadMission(const std::string& path) = 0;
    virtual std::string getMapName() const = 0;
    virtual const TextTable& getMissionTexts() const = 0;
    // Appends `tabs` tabs, the text and a line feed, and makes the text the
    // last added line.
    virtual void addToMissionInfo(const StringW& text, int tabs) = 0;
    virtual StringW getMissionInfoText() const = 0;
    // Map, base and weather of the battle.
    virtual StringW getBattleConditionsText() const = 0;
    // 0 a normal battle, 1 from a base, 2 the objects editor's preview.
    virtual int getMode() const = 0;
};
