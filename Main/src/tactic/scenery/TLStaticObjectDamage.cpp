// Damage and death of a static object.  Health is battle state: every
// synchronised draw here happens in the same order on every machine, and
// only what is drawn afterwards (the dead mesh's moment) is the picture's.

#include "TLStaticObject.h"

#include "Log.h"
#include "OgreExt/Math.h"
#include "ScriptContext.h"
#include "TLExplosionManager.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace
{
constexpr float EXPLOSION_SPACING = 8.0f;
constexpr float FIRE_SPACING = 30.0f;
constexpr float EXTRA_FIRE_RADIUS = 10.0f;
constexpr float EXTRA_FIRE_CHANCE = 0.2f;
constexpr float FIRE_MARGIN = 0.1f;

void explode(const std::string& templateName, const Ogre::Vector3& where)
{
    if (theTLExplosionManager != nullptr)
        theTLExplosionManager->createExplosion(templateName, where, nullptr, std::string(), 1.0f, true, -1);
}

const char* deathExplosion(float draw)
{
    if (draw < 0.33f)
        return "BuildingDeathSmall";
    return draw < 0.66f ? "BuildingDeathMedium" : "BuildingDeathLarge";
}

void callLinkedUnits(const std::vector<std::string>& names, const std::string& objectName)
{
    for (const std::string& name : names)
        if (const TLUnitRef unit = theTLUnitManager->getUnit(name))
            unit->onLinkedObjectDestroyed(objectName);
}
}

void TLStaticObject::applyDamage(float amount)
{
    if (mHealth <= 0.0f)
        return;
    mHealth -= amount / mDurability;
    if (mHealth > 0.0f)
        return;
    dieNow();
}

void TLStaticObject::restoreHealth(float health)
{
    const bool dies = mHealth > 0.0f && health <= 0.0f;
    mHealth = health;
    // A saved ruin was mourned in the battle that saved it: nothing of the
    // death but the listeners and the dead mesh.
    if (dies)
        markDead(0);
}

void TLStaticObject::markDead(std::uint32_t meshDelay)
{
    // Copied: a listener may leave the set while it is told.
    const std::set<TLStaticObjectListener*> listeners = mListeners;
    for (TLStaticObjectListener* listener : listeners)
        listener->objectDied(this);
    if (theTLStaticObjectManager == nullptr)
        return;
    mDeadMeshFrame = theTLStaticObjectManager->getFrameCounter() + meshDelay;
    if (!theTLStaticObjectManager->isFastUpdate() || mCluster == nullptr)
        return;
    // The building stands through its death's first fire, in fast mode as
    // in the other: its cluster is built with the ruin once the delay is over.
    if (meshDelay == 0)
        mCluster->setBuilt(false);
    else
        theTLStaticObjectManager->scheduleRuin(mObjectName, mDeadMeshFrame);
}

void TLStaticObject::dieNow()
{
    markDead(DEAD_MESH_DELAY);
    TLUnitHost* host = TLUnitHost::get();
    const std::string house = getHouseTemplate();
    if (host != nullptr)
        host->countDestroyedBuilding(house);
    logInfo("TLStaticObject::applyDamage", "Static object destroyed: " + mObjectName);
    const std::string script = theTLStaticObjectManager != nullptr ? theTLStaticObjectManager->getDestroyScript()
                                                                    : std::string();
    // The names go in as arguments: a quote in a name stays a quote.
    if (!script.empty())
        if (ScriptContext* context = host != nullptr ? host->getScriptContext() : nullptr)
            context->callHook(script, mObjectName, house);
    throwDeathExplosions();
    bool isPort = false;
    bool isTank = false;
    tellLinkedUnits(isPort, isTank);
    if (!isPort)
        lightFires(isTank);
}

void TLStaticObject::throwDeathExplosions()
{
    const bool nuclearBlast = theTLExplosionManager != nullptr &&
                              theTLExplosionManager->getLastNuclearPosition().y != TLExplosionManager::NO_NUCLEAR_HEIGHT;
    if (nuclearBlast)
        return;
    const int count = static_cast<int>(mBoundingSphere.getRadius() / EXPLOSION_SPACING);
    const Ogre::Vector3& low = mBoundingBox.getMinimum();
    const Ogre::Vector3& high = mBoundingBox.getMaximum();
    for (int i = 0; i < count; ++i)
    {
        const char* name = deathExplosion(OgreExt::Math::UnitRandom());
        const float x = OgreExt::Math::RangeRandom(low.x, high.x);
        const float y = OgreExt::Math::RangeRandom(low.y, high.y);
        const float z = OgreExt::Math::RangeRandom(low.z, high.z);
        explode(name, Ogre::Vector3(x, y, z));
    }
    explode("ExploWave", mPosition + Ogre::Vector3(0.0f, 1.0f, 0.0f));
}

void TLStaticObject::tellLinkedUnits(bool& isPort, bool& isTank)
{
    if (mTemplateInfo == nullptr)
        return;
    isPort = mTemplateInfo->HouseTemplate == "Port";
    isTank = mTemplateInfo->HouseTemplate == "Tank";
    if (theTLUnitManager == nullptr)
        return;
    // A unit linked both ways hears of it once: an airfield told twice
    // would lose the hangar's aircraft twice.
    std::vector<std::string> names;
    theTLUnitManager->getLinkedUnits(mObjectName, names);
    std::vector<std::string> linking;
    theTLUnitManager->getUnitsLinkingTo(mObjectName, linking);
    for (const std::string& name : linking)
        if (std::find(names.begin(), names.end(), name) == names.end())
            names.push_back(name);
    callLinkedUnits(names, mObjectName);
    theTLUnitManager->removeAllLinksFrom(mObjectName);
}

void TLStaticObject::lightFires(bool isTank)
{
    const float radius = mBoundingSphere.getRadius();
    int count = static_cast<int>(radius / FIRE_SPACING);
    if (radius > EXTRA_FIRE_RADIUS && OgreExt::Math::UnitRandom() < EXTRA_FIRE_CHANCE)
        ++count;
    if (isTank)
        count = 1;
    const Ogre::Vector3 size = mBoundingBox.isNull() ? Ogre::Vector3::ZERO : mBoundingBox.getSize();
    const Ogre::Vector3 low = mBoundingBox.getMinimum() + Ogre::Vector3(size.x, 0.0f, size.z) * FIRE_MARGIN;
    const Ogre::Vector3 high = mBoundingBox.getMaximum() - Ogre::Vector3(size.x, 0.0f, size.z) * FIRE_MARGIN;
    for (int i = 0; i < count; ++i)
    {
        Ogre::Vector3 where = mPosition;
        if (!isTank)
        {
            where.x = OgreExt::Math::RangeRandom(low.x, high.x);
            where.z = OgreExt::Math::RangeRandom(low.z, high.z);
        }
        const char* name = "FireBuilding3";
        if (OgreExt::Math::UnitRandom() < 0.3f)
            name = "FireBuilding";
        else if (OgreExt::Math::UnitRandom() < 0.6f)
            name = "FireBuilding2";
        explode(name, where);
    }
}
