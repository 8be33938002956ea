// The terrain functions of the tactical script facade: mission and map
// scripts build the battle's ground with them and ask it for heights and
// ray hits.

#include "TLScriptFunctions.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "ScriptManager.h"
#include "TLAreaManager.h"
#include "TLAreaScriptClass.h"
#include "TLTerrainManager.h"
#include "TLTerrainScriptClass.h"

#include <OgreException.h>
#include <OgreRay.h>

#include <exception>
#include <map>

namespace
{
const float NO_GROUND = -1000.0f;

ScriptContextRef currentContext()
{
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    return manager != nullptr ? manager->getCurrentContext() : ScriptContextRef();
}
}

bool TLScriptFunctions::bindTerrainFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_create_terrain_from_heightmap")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createTerrainFromHeightmap);
    else if (name == "tl_create_terrain_from_mesh")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createTerrainFromMesh);
    else if (name == "tl_get_terrains")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getTerrains);
    else if (name == "tl_get_terrain")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getTerrain);
    else if (name == "tl_get_height_at")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getHeightAt);
    else if (name == "tl_terrain_ray_query")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::terrainRayQuery);
    else if (name == "tl_create_terrain_object")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createTerrainObject);
    else if (name == "tl_create_area")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createArea);
    else
        return false;
    return true;
}

void TLScriptFunctions::createTerrainFromHeightmap(const std::string& terrainName, const std::string& heightMapName,
                                                   const std::string& materialName, int pathMapSize,
                                                   const LuaObject& position, const LuaObject& scale)
{
    static const char* const FUNCTION = "TLScriptFunctions::createTerrainFromHeightmap";
    TLTerrainManager* terrain = theTLTerrainManager;
    if (terrain == nullptr)
    {
        logError(FUNCTION, "no battle to build terrain '" + terrainName + "' in");
        return;
    }
    const bool scaleIsSize = scale.isTable() && scale.getField("is_size").isBoolean()
                             && scale.getField("is_size").getBoolean();
    // A map script that names a missing image or material loses that piece,
    // not the rest of the map: the engine's exception stops here.
    try
    {
        terrain->createTerrainFromHeightMap(terrainName, heightMapName, materialName, pathMapSize,
                                            readVector3FromTable(position, Ogre::Vector3::ZERO),
                                            readVector3FromTable(scale, Ogre::Vector3::UNIT_SCALE), scaleIsSize);
    }
    catch (const std::exception& error)
    {
        logError(FUNCTION, error.what());
    }
}

void TLScriptFunctions::createTerrainFromMesh(const std::string& terrainName, const std::string& surfaceMeshName,
                                              const std::string& underwaterMeshName, int pathMapSize,
                                              int heightMapSize, const LuaObject& scale)
{
    static const char* const FUNCTION = "TLScriptFunctions::createTerrainFromMesh";
    TLTerrainManager* terrain = theTLTerrainManager;
    if (terrain == nullptr)
    {
        logError(FUNCTION, "no battle to build terrain '" + terrainName + "' in");
        return;
    }
    // A broken mesh file loses that piece, not the rest of the map.
    try
    {
        terrain->createTerrainFromMesh(terrainName, surfaceMeshName, underwaterMeshName, pathMapSize, heightMapSize,
                                       readVector3FromTable(scale, Ogre::Vector3::UNIT_SCALE));
    }
    catch (const std::exception& error)
    {
        logError(FUNCTION, error.what());
    }
}

LuaObject TLScriptFunctions::getTerrains()
{
    const ScriptContextRef context = currentContext();
    if (!context || !mTerrainClass)
        return LuaObject();
    // By name; a later piece of a name replaces an earlier one.
    std::map<std::string, TLTerrainPiece*> byName;
    if (TLTerrainManager* terrain = theTLTerrainManager)
        for (const SharedRef<TLTerrainEntry>& entry : terrain->getEntries())
            byName[entry->piece->getName()] = entry->piece;
    LuaObject list = context->newTable();
    LuaObject byKey = context->newTable();
    int index = 1;
    for (const auto& [name, piece] : byName)
    {
        const LuaObject object = mTerrainClass->makeScriptObject(piece);
        list.setField(index++, object);
        byKey.setField(name, object);
    }
    list.setField("by_key", byKey);
    return list;
}

LuaObject TLScriptFunctions::getTerrain(const std::string& name)
{
    TLTerrainManager* terrain = theTLTerrainManager;
    if (terrain == nullptr || !mTerrainClass)
        return LuaObject();
    return mTerrainClass->makeScriptObject(terrain->findPiece(name));
}

float TLScriptFunctions::getHeightAt(float x, float z)
{
    TLTerrainManager* terrain = theTLTerrainManager;
    return terrain != nullptr ? terrain->getHeight(x, z) : NO_GROUND;
}

LuaObject TLScriptFunctions::terrainRayQuery(const LuaObject& origin, const LuaObject& direction, bool firstHit)
{
    const ScriptContextRef context = currentContext();
    if (!context)
        return LuaObject();
    const Ogre::Ray ray(readVector3FromTable(origin, Ogre::Vector3::ZERO),
                        readVector3FromTable(direction, Ogre::Vector3::ZERO));
    TLRayHit hit(false, 0.0f);
    if (TLTerrainManager* terrain = theTLTerrainManager)
        hit = terrain->rayIntersect(ray, firstHit);
    LuaObject result = context->newTable();
    result.setBoolean("intersects", hit.first);
    if (hit.first)
        result.setField("point", pushVector3(ray.getPoint(hit.second), context));
    return result;
}

LuaObject TLScriptFunctions::createArea(const std::string& name, const std::string& type,
                                        const std::string& appearance)
{
    static const char* const FUNCTION = "TLScriptFunctions::createArea";
    TLAreaManager* areas = theTLAreaManager;
    if (areas == nullptr || !mAreaClass)
    {
        logError(FUNCTION, "no battle to make area '" + name + "' in");
        return LuaObject();
    }
    // A taken name or an unknown type is the script's mistake: it gets nil,
    // the log says why, and the battle goes on.
    try
    {
        return mAreaClass->getLuaObject(areas->createArea(name, type, appearance));
    }
    catch (const Ogre::Exception& error)
    {
        logError(FUNCTION, error.getDescription());
    }
    return LuaObject();
}
