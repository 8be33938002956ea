/*
 * Sets up a missile unit from its template, tells which ammunition hunts aircraft, and runs the
 * missile's engine sound. The sound hangs on one handle, negative while nothing plays: the update
 * starts, moves or ends it, and the destructor ends whatever is left. The armour-piercing
 * multiplier is held apart from the missiles, so setting it affects them all at once.
 */
#include "TLMissileUnit.h"

#include "CombatRules.h"
#include "ConfigValues.h"
#include "TLUnitHost.h"
#include "TLUnitTemplateInfo.h"
#include "TreeValues.h"
#include "ValueReaders.h"

namespace
{
constexpr float ARMOUR_PIERCING_UNSET = -1.0f;
// Below this the template gives no usable mass distribution, and the
// controllers fly the missile with a standard one.
constexpr float USABLE_CM = 100.0f;

float& armourPiercingMultiplier()
{
    static float multiplier = ARMOUR_PIERCING_UNSET;
    return multiplier;
}

// The fallback is used when either the "UnitData" node or the key in it is missing.
Ogre::Vector3 unitDataVector(const ObjectAttributeRef& templateNode, const char* key, const Ogre::Vector3& fallback)
{
    const ObjectAttributeRef data = getChildObject(templateNode, "UnitData", false);
    const ObjectAttributeRef value = data ? getChildObject(data, key, false) : ObjectAttributeRef();
    return value ? readVector3(value, fallback) : fallback;
}
}

TLMissileUnit::TLMissileUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                             Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    // The bomb bit keeps area blasts from tearing missiles out of the air.
    Flags |= UF_MISSILE | UF_DROPPED_ROUND;
    Flags &= ~(UF_IS_PLANE | UF_SELECTABLE);
    CM = unitDataVector(templateNode, "CM", Ogre::Vector3::ZERO);
    CM_ = unitDataVector(templateNode, "CM_", Ogre::Vector3::ZERO);
    IMoments = unitDataVector(templateNode, "InertiaMoments", Ogre::Vector3(1.0f, 1.0f, 1.0f));
    // Only CM.x is tested, but all three vectors are replaced together, so that they describe one
    // body: 99 brings in the standard set, 100 keeps the template's.
    if (CM.x < USABLE_CM)
    {
        IMoments = Ogre::Vector3(19000.0f, 40000.0f, 22000.0f);
        CM = Ogre::Vector3(126000.0f, 23000.0f, 148000.0f);
        CM_ = Ogre::Vector3(-21000.0f, -78000.0f, -167000.0f);
    }
}

TLMissileUnit::~TLMissileUnit() { stopEngineSound(); }

void TLMissileUnit::setArmourPiercingMultiplier(float multiplier) { armourPiercingMultiplier() = multiplier; }

float TLMissileUnit::getArmourPiercingMultiplier() { return armourPiercingMultiplier(); }

void TLMissileUnit::resetArmourPiercingMultiplier() { armourPiercingMultiplier() = ARMOUR_PIERCING_UNSET; }

bool TLMissileUnit::isAntiAirMissileType(const std::string& ammoName)
{
    // Settled by name before any lookup, so these two are recognised even without a host or game
    // parameters.
    if (ammoName == "R4M_AA" || ammoName == "WGr21_AA")
        return true;
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef entry = getChildObject(getChildObject(params, "Ammos", false), ammoName, false);
    const std::string type = ammoTextValue(entry, "AmmoType");
    // The length is tested first because compare() throws when its start lies past the end. "SAM"
    // passes; "SAMS" does not.
    return type.size() == 3 && type.compare(1, 2, "AM") == 0;
}

// Sound only: nothing here draws or changes what the logic reads.
void TLMissileUnit::updateEngineSound()
{
    TLUnitHost* host = TLUnitHost::get();
    if (isDead() || host == nullptr)
    {
        stopEngineSound();
        return;
    }
    if (GraphUpdateCount < 1 || !host->isSoundEnabled())
        return;
    const AttributeRef factor = host->getConfigValue("Loader.Media.TacticLevelAttenuations.Misc.AirplaneEngine");
    const auto volume = static_cast<float>(host->getViewSoundAttenuation() * getFloatValue(factor, 1.0));
    const Ogre::Vector3& position = getPosition();
    // Starting and moving are separate calls: a sound begun here is first moved in the next one,
    // and if the start gives a negative handle the next call tries again.
    if (mEngineSound < 0)
    {
        const TLUnitTemplateInfo* record = getTemplateParams();
        if (IsVisible && record != nullptr && !record->EngineSound.empty())
            mEngineSound = host->playSound3D(record->EngineSound, position, true, volume);
        return;
    }
    // A hidden missile, or a sound the host can no longer place, gives up its handle, so a missile
    // seen again starts a new sound.
    if (IsVisible && host->setSoundPosition(mEngineSound, position.x, position.y, position.z))
        host->setSoundVolume(mEngineSound, volume);
    else
        stopEngineSound();
}

void TLMissileUnit::stopEngineSound()
{
    if (mEngineSound < 0)
        return;
    if (TLUnitHost* host = TLUnitHost::get())
        host->stopSound(mEngineSound);
    // Forgetting the handle makes a second call harmless, as when a dead missile has stopped its
    // sound and is then destroyed.
    mEngineSound = -1;
}
