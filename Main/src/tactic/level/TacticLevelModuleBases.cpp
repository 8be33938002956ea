// Units the level makes on the fly in place of others: a planner base's
// defences thinned and upgraded by the base's size, one unit changed for a
// unit of another template, and the simulator game's lost aircraft given
// back to their players.

#include "AINode.h"
#include "ConfigValues.h"
#include "Log.h"
#include "NetPlaneList.h"
#include "QMCC.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"
#include "TacticLevelModuleNetworkInfo.h"

#include "OgreExt/Math.h"

#include <OgreSceneNode.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace
{
// Replaces, thins and respawns units while the level runs. changeBaseUnitsByBaseSize asks
// fateByBaseSize about a player's living units, then keeps them, removes them or passes them to
// changeUnitByNewTemplate. Apart from that, updateNetworkSimulator compares each network player's
// plane list with the units that player still has, and gives the missing ones back on the airfield
// or in the air near it. Both paths need mUnitManager, which their entry methods test before the
// helpers use it.
const char* const BY_BASE_SIZE = "TacticLevelModule::changeBaseUnitsByBaseSize";
const char* const CHANGE_UNIT = "TacticLevelModule::changeUnitByNewTemplate";

constexpr float SIM_SPREAD = 50.0f;
constexpr float SIM_MIN_HEIGHT = 200.0f;
constexpr float SIM_MAX_HEIGHT = 1000.0f;
constexpr int SIM_SEPARATION_PASSES = 5;

// What a base of a given size does with one of its defences.
enum class DefenceFate
{
    KEEP,
    REMOVE,
    UPGRADE,
};

// `upgrade` names the stronger template when the fate is UPGRADE.  Draws
// from the synchronised table only where a chance decides.
DefenceFate fateByBaseSize(const std::string& type, std::int32_t baseSize, std::string& upgrade)
{
    // The share grows by 0.2 per size step: 0.4 at size 2, 0.6 at size 3, 1.0 at size 5. It is not
    // clamped.
    const float share = 0.2f * static_cast<float>(baseSize);
    const bool large = baseSize > 2;
    // At size 2 the limit is 0.6, so a draw of 0.7 removes the bunker and 0.5 keeps it; from size
    // 4 on the limit is at least 1.
    if (compareNoCase(type, "bunker_big"))
        return OgreExt::Math::UnitRandom() > share + 0.2f ? DefenceFate::REMOVE : DefenceFate::KEEP;
    if (compareNoCase(type, "pushka_01") || compareNoCase(type, "pushka_02"))
    {
        // Drawn before the size is looked at, so a gun uses up one number whichever branch
        // follows. At size 1 it goes when the draw is above 0.5, at size 2 above 0.7.
        const float r = OgreExt::Math::UnitRandom();
        if (!large)
            return r > share + 0.3f ? DefenceFate::REMOVE : DefenceFate::KEEP;
        // Set even when the answer turns out to be KEEP; the caller reads it only for UPGRADE.
        upgrade = "PU_Rheintochter";
        return r < share ? DefenceFate::UPGRADE : DefenceFate::KEEP;
    }
    if (compareNoCase(type, "pu_v1"))
    {
        // Returns without a draw, so the number of draws depends on the base's size as well as on
        // the units.
        if (!large)
            return DefenceFate::REMOVE;
        upgrade = "pu_v2";
        return OgreExt::Math::UnitRandom() < share ? DefenceFate::UPGRADE : DefenceFate::KEEP;
    }
    if (compareNoCase(type, "pu_v2") || compareNoCase(type, "PU_Rheintochter"))
        return large ? DefenceFate::KEEP : DefenceFate::REMOVE;
    return DefenceFate::KEEP;
}

// Null when the player's payload is missing or is no plane list; the kind test is what makes the
// static_cast valid. The entries belong to the list, so the pointer must not outlive the
// description's payload.
const std::vector<NetPlaneEntry>* simulatorPlanes(const NetPlayerDescription& description)
{
    if (!description.payload || description.payload->getKind() != NPK_PLANES)
        return nullptr;
    return &static_cast<const NetPlaneList&>(*description.payload).getEntries();
}
} // namespace

// For players 0 and 1 the size decides, and size 0 changes nothing. Player -1 is a special case:
// the living units found for it are all removed, whatever the size.
void TacticLevelModule::changeBaseUnitsByBaseSize(std::int32_t player, std::int32_t baseSize)
{
    if (mUnitManager == nullptr || player < -1 || player > 1 || (baseSize == 0 && player != -1))
        return;
    TLUnitManager::UnitVector found;
    mUnitManager->getAllUnits(&found, player);
    // Held: a removal or a rebuild must not end a unit still to be visited.
    const std::vector<TLUnitRef> units = [&] {
        std::vector<TLUnitRef> refs;
        for (TLUnit* unit : found)
            refs.push_back(mUnitManager->getUnit(unit->getNameRef()));
        return refs;
    }();
    for (const TLUnitRef& unit : units)
    {
        // Tested at the unit's turn and not when the list was made, since earlier turns have
        // already removed or replaced units.
        if (!unit || unit->isDead())
            continue;
        if (player == -1)
        {
            mUnitManager->remove(unit->getNameRef());
            continue;
        }
        logInfo(BY_BASE_SIZE, unit->TemplateName);
        std::string upgrade;
        switch (fateByBaseSize(unit->TemplateName, baseSize, upgrade))
        {
        case DefenceFate::REMOVE:
            mUnitManager->remove(unit->getNameRef());
            break;
        case DefenceFate::UPGRADE:
            // The result can be ignored: on failure the old unit stays and the callee has logged
            // it. A replacement is not visited by this loop, because the list was taken
            // beforehand.
            changeUnitByNewTemplate(*unit, upgrade);
            break;
        case DefenceFate::KEEP:
            break;
        }
    }
}

// Only the player and the position carry over. The new unit gets a fresh unique name and its own
// AI node, so the old name no longer leads to it. Returns false, with the old unit untouched, when
// the new one cannot be made.
bool TacticLevelModule::changeUnitByNewTemplate(TLUnit& unit, const std::string& templateName)
{
    const Ogre::Vector3 position = unit.getPosition();
    const std::int32_t player = unit.getPlayerId();
    // A copy, so that the name given to remove() below does not live inside the unit being
    // removed.
    const std::string oldName = unit.getNameRef();
    const std::string oldTemplate = unit.TemplateName;
    // The new unit first: when it cannot be made the battle keeps the old.
    TLUnit* made = TLAISupervisor::createDefaultUnitModification(
        QMCC::makeUniqueName(), templateName, player, appendNewAINode(getPlayerData(player).aiRoots), position,
        false, "", "");
    if (made == nullptr)
    {
        logError(CHANGE_UNIT, "Failed to replace unit " + oldTemplate + " with " + templateName);
        return false;
    }
    made->getSceneNode()->setPosition(position);
    if (mUnitManager != nullptr)
        mUnitManager->remove(oldName);
    return true;
}

// Returns the limits' verdict when there is one, or -1 while the game goes on. The limits come
// first, so a game that has just ended gets no planes back.
std::int32_t TacticLevelModule::updateNetworkSimulator()
{
    const std::int32_t end = checkNetworkEndByLimits();
    if (end != -1)
        return end;
    if (!mNetworkInfo || mUnitManager == nullptr)
        return -1;
    // The index in the network info doubles as the player id of the units.
    for (unsigned index = 0; index < mNetworkInfo->getPlayerCount(); ++index)
        if (const std::vector<NetPlaneEntry>* planes = simulatorPlanes(mNetworkInfo->getPlayerDescriptionAt(index)))
            respawnSimulatorPlanes(static_cast<std::int32_t>(index), *planes);
    return -1;
}

// With several airstrips the first in name order is taken, so the choice does not hang on the
// order of creation. The caller must have made sure that mUnitManager is set.
TLUnit* TacticLevelModule::findSimulatorBase(std::int32_t player) const
{
    for (TLUnit* unit : mUnitManager->getUnitsInNameOrder())
        if (unit->getPlayerId() == player && (unit->Flags & TLUnit::UF_AIRSTRIP) != 0)
            return unit;
    return nullptr;
}

// Matches the list against the living units one to one. With two equal entries and one such plane
// alive, the first entry claims it and the second is respawned. A player without an airstrip gets
// nothing back.
void TacticLevelModule::respawnSimulatorPlanes(std::int32_t player, const std::vector<NetPlaneEntry>& planes)
{
    TLUnit* base = findSimulatorBase(player);
    if (base == nullptr)
        return;
    TLUnitManager::UnitVector owned;
    mUnitManager->getAllUnits(&owned, player);
    bool firstMissing = true;
    for (const NetPlaneEntry& plane : planes)
    {
        const auto answering = std::find_if(owned.begin(), owned.end(), [&plane](const TLUnit* unit) {
            return !unit->isDead() && unit->TemplateName == plane.getTypeName()
                   && unit->getRackAirplane() == static_cast<std::int32_t>(plane.getRack());
        });
        if (answering != owned.end())
        {
            // A claimed unit leaves the vector, so that it cannot answer for a second entry of the
            // same type and rack.
            owned.erase(answering);
            continue;
        }
        if (firstMissing)
        {
            base->getSceneNode()->setVisible(true, true);
            firstMissing = false;
        }
        respawnSimulatorPlane(player, plane, *base);
    }
}

void TacticLevelModule::respawnSimulatorPlane(std::int32_t player, const NetPlaneEntry& plane, TLUnit& base)
{
    const std::string& type = plane.getTypeName();
    // Neither way of making the plane below takes a rack as an argument, so it is put in this
    // shared table first. There is one entry per type, which is why it is written anew for each
    // plane.
    TLAISupervisor::planeRackVariants()[TLUnitManager::upperFirst(type)] = plane.getRack();
    const ObjectAttributeRef params = getGameParams();
    // A type without a 'Basing' entry, or missing game parameters, counts as 'Land'.
    const std::string basing =
        getStringValue(params ? params->findByDottedPath("Airplanes." + type + ".Basing") : AttributeRef(), "Land");
    const bool carrierPlane = basing == "Carrier";
    const bool seaplane = basing == "FlyBoat" || basing == "ShipWater";
    auto* airfield = dynamic_cast<TLAirstripUnit*>(&base);
    const std::int32_t baseBasing = airfield != nullptr ? airfield->getBasingType() : TLAirstripUnit::AS_UNKNOWN;
    // Carrier planes take this branch whatever the base, land planes only when the base is
    // AS_LAND. Seaplanes, and land planes at another kind of base, are made in the air below.
    if (!seaplane && (carrierPlane || baseBasing == TLAirstripUnit::AS_LAND))
    {
        if (airfield != nullptr)
        {
            std::map<std::string, std::int32_t> types{{type, 1}};
            airfield->addAirplanesToMe(types, player);
        }
        return;
    }
    TLUnit* made = TLAISupervisor::createDefaultUnitModification(
        "net_unit" + QMCC::makeUniqueName(), type, player, appendNewAINode(getPlayerData(player).aiRoots),
        Ogre::Vector3::ZERO, false, "", "");
    if (made == nullptr)
        return;
    made->setPlayerId(player, true);
    // The height is an absolute y, not one above the base, while x and z are offsets: a base at x
    // 300 gives a plane between x 250 and 350, at a height of 200 to 1000.
    const float height = OgreExt::Math::RangeRandom(SIM_MIN_HEIGHT, SIM_MAX_HEIGHT);
    const float dx = OgreExt::Math::RangeRandom(-SIM_SPREAD, SIM_SPREAD);
    const float dz = OgreExt::Math::RangeRandom(-SIM_SPREAD, SIM_SPREAD);
    const Ogre::Vector3& at = base.getPosition();
    made->setPosition(Ogre::Vector3(at.x + dx, height, at.z + dz));
    made->getSceneNode()->setOrientation(base.getOrientation());
    if ((made->Flags & TLUnit::UF_IS_PLANE) != 0)
        if (auto* aircraft = dynamic_cast<TLAirUnit*>(made))
            for (int pass = 0; pass < SIM_SEPARATION_PASSES; ++pass)
                aircraft->separationPass();
}
