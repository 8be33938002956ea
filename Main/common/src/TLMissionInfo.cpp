/*
 * Fills a mission's description from its XML file and moves the same fields to or from an
 * attribute section. Loading from a file clears the record first, finds the document on disk or
 * among the resources, and reads the "MissionInfo" element with a default for each value.
 * Serialising passes each field through bindChild, where one flag chooses the direction, so both
 * directions share one list of names.
 */
#include "TLMissionInfo.h"

#include "XmlValues.h"

#include <tinyxml.h>

#include <filesystem>
#include <system_error>

namespace
{
template <class A, class M>
void bindChild(const ObjectAttributeRef& section, const char* name, M& field, bool load)
{
    const AttributeRef child = section->getChild(name);
    // A child of another type cannot hold the field; a fresh one replaces it.
    if (child && child->typeCode() != A::TYPE_CODE)
        section->removeChild(name);
    // The cast to A relies on the check above, which has removed a child of any other type by now.
    SharedRef<A>(section->getChildOrCreate(name, A::TYPE_CODE))->bind(field, load);
}
}

void TLMissionInfo::clear()
{
    missionName.clear();
    mapName.clear();
    luaFunction.clear();
    fileName.clear();
    task.clear();
    nation = 0;
    beginKey.clear();
    endKey.clear();
    winKey.clear();
    missionType.clear();
    maxPlayersCount = 2;
    basePlayer = -1;
}

TiXmlElement* TLMissionInfo::loadDocument(const std::string& fileName, TiXmlDocument& document)
{
    const char* const RESOURCE = "res://";
    std::error_code error;
    // A plain path is tried on disk first and becomes a resource name only when no such file
    // exists. The error code keeps exists() from throwing; a failed check counts as not found.
    if (fileName.empty() || fileName.rfind(RESOURCE, 0) == 0 || std::filesystem::exists(fileName, error))
        return loadXmlDocument(fileName, document);
    return loadXmlDocument(RESOURCE + fileName, document);
}

void TLMissionInfo::loadFromFile(const std::string& file)
{
    // `file` must not refer to this object's own fileName, which is emptied here before the path
    // is used.
    clear();
    TiXmlDocument document;
    TiXmlElement* root = loadDocument(file, document);
    TiXmlElement* info = root != nullptr ? findXmlChildElement(root, "MissionInfo") : nullptr;
    // The record stays cleared, with an empty fileName, when the document or its element is
    // missing.
    if (info == nullptr)
        return;
    missionName = readXmlChildString(info, "MissionName", "");
    mapName = readXmlChildString(info, "MapName", "");
    luaFunction = readXmlChildString(info, "LuaFunctionName", "");
    nation = readXmlChildInt(info, "Nation", 0);
    task = readXmlChildString(info, "MissionTask", "");
    beginKey = readXmlChildString(info, "BeginMissionKey", "");
    endKey = readXmlChildString(info, "EndMissionKey", "");
    winKey = readXmlChildString(info, "WinMissionKey", "");
    maxPlayersCount = readXmlChildInt(info, "MaxPlayersCount", 2);
    missionType = readXmlChildString(info, "MissionType", "Historical");
    textureName = readXmlChildString(info, "SmallImage", "luzon.dds");
    fileName = file;
}

bool TLMissionInfo::serialize(const ObjectAttributeRef& section, bool load)
{
    if (!section)
        return false;
    // These names differ in part from the XML tags, such as "Task" for "MissionTask". Renaming one
    // cuts off the values already stored under it.
    bindChild<StringAttribute>(section, "MissionName", missionName, load);
    bindChild<StringAttribute>(section, "MapName", mapName, load);
    bindChild<StringAttribute>(section, "LuaFunction", luaFunction, load);
    bindChild<StringAttribute>(section, "FileName", fileName, load);
    bindChild<StringAttribute>(section, "Task", task, load);
    bindChild<IntegerAttribute>(section, "Nation", nation, load);
    bindChild<StringAttribute>(section, "BeginKey", beginKey, load);
    bindChild<StringAttribute>(section, "EndKey", endKey, load);
    bindChild<StringAttribute>(section, "WinKey", winKey, load);
    bindChild<StringAttribute>(section, "MissionType", missionType, load);
    bindChild<IntegerAttribute>(section, "MaxPlayersCount", maxPlayersCount, load);
    // The base player has no XML tag, so after loadFromFile it is -1 until set elsewhere.
    bindChild<IntegerAttribute>(section, "BasePlayer", basePlayer, load);
    bindChild<StringAttribute>(section, "TextureName", textureName, load);
    return true;
}
