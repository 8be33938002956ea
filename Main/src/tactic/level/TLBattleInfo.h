#pragma once

#include "ObjectAttribute.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

// The common facts of a battle handed over in a battle-info tree ("CommonInfo"):
// date and time, the strategic-map position, the players, the local player
// and its nation, and the base fought over.  Made on the stack, read once and
// thrown away; never saved.  Player numbers are those of the tree's
// "Player_<n>" sections: player 0 fights for the United States, player 1 for
// Japan, so a read leaves `nation` equal to `myPlayer`.
struct TLBattleInfo
{
    std::int32_t day = 1;
    std::int32_t month = 1;
    std::int32_t year = 1940;
    std::string date = "1/1/1940";
    std::int32_t basePlayer = -1;   // -1: the battle is not about a base
    std::int32_t baseSize = 0;
    bool fromPlanner = false;   // the battle planner set the battle up
    std::int32_t basePlayerAtStart = -1;
    std::string basePlayerText;
    std::int32_t hour = 0;
    std::int32_t minute = 0;
    std::string time = "00:00";
    Ogre::Vector3 geoPosition = Ogre::Vector3::ZERO;   // z stays 0
    std::int32_t playersCount = 2;
    std::int32_t myPlayer = 0;
    std::string myPlayerText = "Player_0";
    std::string baseName;   // empty for the open ocean
    std::int32_t nation = 0;   // 0 the United States, any other Japan
    std::string nationName = "Usa";

    // The whole tree or its "CommonInfo" section.  Values the tree does not
    // name stay, except the position and the player count, which fall back
    // to zero and two; a tree without "CommonInfo" changes nothing.
    void readBattleInfo(const AttributeRef& tree);
    std::int32_t getBasePlayer() const { return basePlayer; }

    // Malformed texts leave the numbers as they were.
    void parseDate();
    void parseTime();
    void parseMyPlayer();

private:
    void parseBasePlayer();
};
