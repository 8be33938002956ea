// The explosions' script functions: a mission's own explosions and what it
// may ask of the last nuclear blast.

#include "TLScriptFunctions.h"

#include "LuaTableReaders.h"
#include "Log.h"
#include "TLExplosionManager.h"
#include "TLScriptValues.h"

#include <OgreVector.h>

namespace
{
// Without a manager it gives the same mark for "no blast" that nuclearHappened looks for, so
// callers need no null check.
Ogre::Vector3 lastNuclearPosition()
{
    const float none = TLExplosionManager::NO_NUCLEAR_HEIGHT;
    return theTLExplosionManager != nullptr ? theTLExplosionManager->getLastNuclearPosition()
                                            : Ogre::Vector3(none, none, none);
}

bool nuclearHappened(const Ogre::Vector3& position)
{
    // An exact comparison suits a float here, because the mark is a stored constant and not a
    // computed value. Only the height is looked at.
    return position.y != TLExplosionManager::NO_NUCLEAR_HEIGHT;
}
}

bool TLScriptFunctions::bindExplosionFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_create_explosion")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createExplosion);
    else if (name == "tl_get_last_pos_nuclear")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getLastNuclearPosition);
    else if (name == "tl_is_nuclear_in_radius")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::isNuclearInRadius);
    else
        return false;
    return true;
}

void TLScriptFunctions::createExplosion(const std::string& name, const LuaObject& position)
{
    if (theTLExplosionManager == nullptr)
    {
        logError("TLScriptFunctions::createExplosion", "no battle to make explosion '" + name + "' in");
        return;
    }
    // Coordinates missing from the table count as zero. The remaining arguments are the same for
    // every explosion a script makes.
    theTLExplosionManager->createExplosion(name, readVector3FromTable(position, Ogre::Vector3::ZERO), nullptr,
                                           std::string(), 1.0f, true, -1);
}

LuaObject TLScriptFunctions::getLastNuclearPosition()
{
    const ScriptContextRef context = runningScriptContext();
    if (!context)
        return LuaObject();
    const Ogre::Vector3 position = lastNuclearPosition();
    LuaObject result = context->newTable();
    // Filled in even when there was no blast, and then it holds the mark instead of a place, so a
    // script must look at "was" first.
    result.setField("pos", pushVector3(position, context));
    result.setBoolean("was", nuclearHappened(position));
    return result;
}

LuaObject TLScriptFunctions::isNuclearInRadius(const LuaObject& params)
{
    const ScriptContextRef context = runningScriptContext();
    if (!context)
        return LuaObject();
    const Ogre::Vector3 blast = lastNuclearPosition();
    LuaObject result = context->newTable();
    const bool happened = nuclearHappened(blast);
    result.setBoolean("was", happened);
    // The table then has no "hit" at all; Lua reads it as nil, which counts as false in a
    // condition.
    if (!happened)
        return result;
    const Ogre::Vector3 position = readVector3FromTable(params.getField("pos"), Ogre::Vector3::ZERO);
    const float radius = static_cast<float>(params.getField("radius").getNumber());
    // Measured on the ground plane, so height plays no part. A point 30 off in x and 40 in z is 50
    // away: a radius of 51 gives a hit, one of exactly 50 does not.
    const float distance = Ogre::Vector2(position.x - blast.x, position.z - blast.z).length();
    result.setBoolean("hit", radius > distance);
    return result;
}
