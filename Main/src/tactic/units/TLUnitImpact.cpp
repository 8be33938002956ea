// The end of a projectile on the water or on land, and the explosion its
// place and energy call for.  Choosing the explosion changes nothing that
// the battle reads; the water variants use the C library's rand() so that
// they never move the synchronised table.

#include "ConfigValues.h"
#include "TLBombUnitPath.h"
#include "TLPlayerMissileController.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"
#include "TLUnitAmmo.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace
{
const char* const ATTENUATIONS = "Loader.Media.TacticLevelAttenuations.Explosions";
// Anything stronger is a nuclear blast.
constexpr float NUCLEAR_POWER = 1000000.0f;
// Energy bounds of a small and of a medium explosion.
constexpr float SMALL_ENERGY = 20.0f;
constexpr float MEDIUM_ENERGY = 120.0f;
// Explosive weight bounds of a small and of a medium missile.
constexpr float SMALL_MISSILE = 10.0f;
constexpr float MEDIUM_MISSILE = 100.0f;
// The effect stands half a metre above the ground; below this the ground
// is the open sea's floor and the effect sits on the surface.
constexpr float EFFECT_LIFT = 0.5f;
constexpr float SEA_FLOOR_LIMIT = -500.0f;
// A projectile that dives into the sea lingers this many frames.
constexpr std::int32_t SUNK_FRAMES = 250;
// Water explosions show just above the surface.
constexpr float WATER_EFFECT_HEIGHT = 0.2f;
constexpr float BOMB_PATH_MIN_DISTANCE = 10.0f;
constexpr float BOMB_PATH_HALF_WIDTH = 1.5f;
constexpr std::int32_t BOMB_PATH_LIFETIME = 50;

AttributeRef attenuation(const std::string& key)
{
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getConfigValue(key.empty() ? ATTENUATIONS : std::string(ATTENUATIONS) + "." + key)
                           : AttributeRef();
}

// The volume times the key's factor; unchanged without the node.
float attenuated(bool hasNode, float volume, const std::string& key, float fallback)
{
    if (!hasNode)
        return volume;
    return volume * static_cast<float>(getFloatValue(attenuation(key), fallback));
}

std::string waterVariant() { return std::to_string(std::rand() % 3 + 1); }
}

void TLUnit::chooseExplosionSound(const std::string& place, std::string& name, float& volume)
{
    const bool hasNode = static_cast<bool>(attenuation(std::string()));
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info != nullptr && info->ExploPower > NUCLEAR_POWER)
    {
        name = "NuclearBomb";
        if (hasNode)
            volume = attenuated(true, 1.0f, "Nuclear", 1.0);
        return;
    }
    TLUnitAmmo* ammo = getAmmo();
    const float energy = 5e-7f * ammo->OneWeight * Speed.squaredLength() + 4.6f * ammo->WeightExplosive;
    const char* size = energy <= SMALL_ENERGY ? "Small" : energy <= MEDIUM_ENERGY ? "Med" : "Big";
    volume = 1.0f;
    if (place == "ground")
    {
        name = std::string("Ground") + size;
        volume = attenuated(hasNode, volume, name, 1.0);
        name += "Expl";
    }
    else if (place == "missile")
    {
        const float explosive = ammo->WeightExplosive;
        name = explosive < SMALL_MISSILE ? "MissileSmall" : explosive < MEDIUM_MISSILE ? "MissileMed" : "MissileBig";
        volume = attenuated(hasNode, volume, name, 1.0);
        name += "Expl";
    }
    else if (place == "water")
    {
        const std::string variant = waterVariant();
        if ((Flags & UF_IS_PLANE) != 0)
        {
            name = "WaterMedExplo_" + variant;
            if (hasNode)
                volume = attenuated(true, 1.0f, "WaterMed", 1.0);
        }
        else if (info != nullptr && info->ExploInWater == "WaterSplash")
        {
            name = "WaterSplash";
            if (hasNode)
                volume = attenuated(true, 1.0f, "WaterSplash", 0.4);
        }
        else
        {
            name = std::string("Water") + size;
            volume = attenuated(hasNode, volume, name, 1.0);
            name += "Explo_" + variant;
        }
    }
    volume = std::min(volume, 1.0f);
}

bool TLUnit::bombMakeExploByWaterOrLand(bool onLand)
{
    TLUnitHost* host = TLUnitHost::get();
    const Ogre::Vector3 position = getPosition();
    if (!onLand || !UnitAlreadyShowGroundExplo)
    {
        std::string name;
        float size = 1.0f;
        chooseExplosionSound(onLand ? "ground" : "water", name, size);
        float height = (host != nullptr ? host->getTerrainHeight(position.x, position.z) : -1000.0f) + EFFECT_LIFT;
        if (height < SEA_FLOOR_LIMIT)
            height = 0.0f;
        if (host != nullptr)
            host->createExplosion(name, Ogre::Vector3(position.x, height, position.z), size, Name,
                                  mUnitWhoThrowBombPlayerId, 0.0f);
        UnitAlreadyShowGroundExplo = true;
    }
    // The player who steered it gets his view back.
    if (auto* steering = dynamic_cast<TLPlayerMissileController*>(getController()))
        steering->releaseMissile(this, true, true);
    makeMeDead(false, "TLUnit::bombMakeExploByWaterOrLand", -1, 0);
    bool answer = onLand;
    if (onLand && (Flags & UF_BIOLOGICAL_WARHEAD) != 0 && host != nullptr)
        answer = host->addBiologicalHit() != 0;
    UnitIsCrashed = true;
    return answer;
}

void TLUnit::setPosition(const Ogre::Vector3& position)
{
    if (mRootUnitNode->getPosition().y >= 0.0f && position.y < 0.0f)
        crossWaterSurface(position);
    mRootUnitNode->setPosition(position);
}

void TLUnit::crossWaterSurface(const Ogre::Vector3& position)
{
    const TLUnitTemplateInfo* info = getTemplateParams();
    // Torpedoes and depth charges enter the water on purpose; missiles
    // explode by their own rules.
    if ((info != nullptr && (info->IsTorpedo || info->IsDeepBomb)) || (Flags & UF_MISSILE) != 0)
        return;
    if (!UnitAlreadyShowGroundExplo)
    {
        NewH = position.y;
        const std::int32_t player = mUnitWhoThrowBombPlayerId != -1 ? mUnitWhoThrowBombPlayerId : PlayerID;
        const Ogre::Vector3 blast(position.x, WATER_EFFECT_HEIGHT, position.z);
        if (theTLUnitManager != nullptr)
        {
            const TLUnitTemplateInfo& params = info != nullptr ? *info : TLUnitManager::getDefaultTemplateInfo();
            theTLUnitManager->makeGlobalBombExplosion(blast, params.DamageRadius, params.ExploPower, 0.0f,
                                                      (Flags & UF_DROPPED_ROUND) != 0, this, player);
        }
        std::string name;
        float size = 1.0f;
        chooseExplosionSound("water", name, size);
        if (TLUnitHost* host = TLUnitHost::get())
            host->createExplosion(name, blast, size, Name, player, 0.0f);
        UnitAlreadyShowGroundExplo = true;
    }
    UnitIsCrashed = true;
    FramesToDestroy = SUNK_FRAMES;
}

bool TLUnit::updateBombPath(const Ogre::Vector3& point)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isBombPathEnabled())
    {
        destroyBombPath();
        return false;
    }
    if (BombPath == nullptr)
        BombPath = new TLBombUnitPath(this, BOMB_PATH_MIN_DISTANCE, BOMB_PATH_HALF_WIDTH, BOMB_PATH_LIFETIME);
    BombPath->addPoint(point);
    return true;
}

void TLUnit::destroyBombPath()
{
    delete BombPath;
    BombPath = nullptr;
}
