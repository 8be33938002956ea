#pragma once

#include "ObjectAttribute.h"

#include <cstdint>
#include <string>

class TiXmlDocument;
class TiXmlElement;

// The mission being played: what its file says and what a battle save keeps
// of it as the section "InfoMission".  The module owns one; the mission
// loader clears and refills it for every mission, a loaded save refills it.
struct TLMissionInfo
{
    std::string missionName;
    std::string mapName;
    std::string luaFunction;   // the mission script's victory check
    std::string fileName;
    std::string task;
    std::int32_t nation = 0;
    std::string beginKey;
    std::string endKey;
    std::string winKey;
    std::string missionType;
    std::int32_t maxPlayersCount = 2;
    std::int32_t basePlayer = -1;   // set only by a save
    std::string textureName;

    // Everything but the picture, which the next mission file replaces.
    void clear();
    // Clears, then reads the file's "MissionInfo"; a file that cannot be
    // read, or lacks that element, leaves the cleared record (no mission
    // name), which is how callers tell.
    void loadFromFile(const std::string& fileName);
    // The mission file's root: a file, "res://" + a resource, or a bare name
    // that is no file, which the archives are asked for (missions are
    // resources found by their bare name).  Null when nothing could be read.
    static TiXmlElement* loadDocument(const std::string& fileName, TiXmlDocument& document);
    // Binds the fields to the section's children, made when missing; with
    // `load` the children's values are copied into the fields first.  The
    // section must not outlive the record unless detached.
    bool serialize(const ObjectAttributeRef& section, bool load);
};

// The campaign keeps the same record for its missions and tutorials.
using SLMissionInfo = TLMissionInfo;
