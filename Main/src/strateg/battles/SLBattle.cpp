/*
 * Sets up a battle and answers the questions its engagements ask about the two sides. A
 * constructor registers the id and runs init, which builds empty tables for each player and the
 * combat objects that share this battle and its UnitsGuns node. Participants come in afterwards,
 * either as two formations that met or through setBase, which adds the attackers first and then
 * what the base holds. Position has to be known before formations join and before the marker is
 * made. The remaining functions read the filled tables to give odds, headcounts, time limits, the
 * garrison fight and the title.
 */
#include "SLBattle.h"

#include "Log.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLBattleFish.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationManager.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "SLZone.h"
#include "SLZoneManager.h"

#include <OgreVector.h>

namespace
{
constexpr int SOLDIERS = 2;
constexpr int SEAMEN = 0;
constexpr int PILOTS = 1;
constexpr int ENGINEERS = 3;

// Looks up without inserting, which lets const callers use it and keeps absent players out of the
// table.
std::int32_t entryOrZero(const SLBattle::PerPlayerInt& counts, std::uint8_t player)
{
    const auto found = counts.find(player);
    return found == counts.end() ? 0 : found->second;
}
}

SLFormation* SLBattle::lookUpFormation(std::int32_t formationId)
{
    return theSLFormationManager ? theSLFormationManager->getFormation(formationId) : nullptr;
}

SLBattle::UnitRef SLBattle::lookUpUnit(std::int32_t unitId)
{
    return theSLUnitManager ? theSLUnitManager->getUnit(unitId) : UnitRef();
}

std::int32_t currentBattleMinute()
{
    return theSLMainAI ? std::int32_t(theSLMainAI->getUpdateCount()) : 0;
}

// The unit must not be null, since its type node is read at once. A value the type lacks falls
// back to the default given here.
SLUnitProfile::SLUnitProfile(const SharedRef<SLUnit>& profiled) : unit(profiled)
{
    const ObjectAttributeRef& type = unit->getTypeNode();
    maxSpeed = getFloatAttribute(type, "MaxSpeed", 0.0f);
    epr = getFloatAttribute(type, "EPR", 7.0f);
    length = getIntAttribute(type, "Length", 1);
    width = getIntAttribute(type, "Width", 1);
    fireRisk = getFloatAttribute(type, "FireRisk", 10000.0f);
    hullArmorTop = getIntAttribute(type, "HullArmorTop", 1);
    hullArmorSide = getIntAttribute(type, "HullArmorSide", 1);
}

SLBattle::SLBattle(std::int32_t battleId) : id(battleId)
{
    noteLive(id, true);
    init();
}

SLBattle::SLBattle(std::int32_t battleId, std::int32_t formationA, std::int32_t formationB) : id(battleId)
{
    noteLive(id, true);
    init();
    // Has to follow init, which sets this option to true.
    DestroyBaseOpt = false;
    // Placed before the joins, so that both formations measure their fuel
    // from where the battle is, as at a base.
    if (SLFormation* first = theSLFormationManager ? theSLFormationManager->getFormation(formationA) : nullptr)
        first->getPosition(PosX, PosY);
    addFormation(formationA, false);
    addFormation(formationB, false);
    createMarker();
}

SLBattle::~SLBattle()
{
    // Goes first, because completing an open log may still need the tables and people released
    // below.
    closeLog();
    noteLive(id, false);
    airCombat.reset();
    airShipCombat.reset();
    shipAirCombat.reset();
    shipCombat.reset();
    unitBuildingCombat.reset();
    buildingUnitCombat.reset();
    baseMen.reset();
    TotalMen.clear();
    RetreatMen.clear();
    unitProfiles.clear();
}

// Expects an empty Formations list, because initPlayer appends to it. Without a main AI there are
// no players, so no per-player table gets an entry.
void SLBattle::init()
{
    const ObjectAttributeRef unitTypes = battleGameParam("UnitsType");
    riflesParams = battleGameParam("Rifles");
    ammosParams = battleGameParam("Ammos");
    // The statistics are indexed by type number, and the numbers need not
    // start at 0: a table as long as the number of types would have no
    // entry for the highest, whose units could then never join.
    const std::size_t typeCount = countUnitTypeNumbers(unitTypes);
    BaseId = -1;
    base = nullptr;
    Winner = NO_PLAYER;
    playersCount = theSLMainAI ? theSLMainAI->getPlayerCount() : 0;
    for (std::uint8_t player = 0; player < playersCount; ++player)
        initPlayer(player, typeCount);
    baseMen = std::make_unique<SLMen>();
    // Must exist before the combat objects below, as each is handed this node when it is built.
    UnitsGuns = ObjectAttributeRef(new ObjectAttribute("UnitsGuns"));
    airCombat = std::make_unique<SLAirCombat>(*this, UnitsGuns);
    airShipCombat = std::make_unique<SLAirShipCombat>(*this, UnitsGuns);
    shipAirCombat = std::make_unique<SLShipAirCombat>(*this, UnitsGuns);
    shipCombat = std::make_unique<SLShipCombat>(*this, UnitsGuns);
    unitBuildingCombat = std::make_unique<SLUnitBuildingCombat>(*this, UnitsGuns);
    buildingUnitCombat = std::make_unique<SLBuildingUnitCombat>(*this, UnitsGuns);
    ShipsCount = AirplanesCount = LastCombatTime = 0;
    IsShowGUIEnable = DestroyUnitOpt = DestroyBaseOpt = true;
    massWeaponNotices.fill(0);
    logFile = nullptr;
    endReason.clear();
}

void SLBattle::initPlayer(std::uint8_t player, std::size_t unitTypes)
{
    // One set is appended per call, so players have to be initialised in ascending order from 0
    // for the index to equal the player number.
    Formations.emplace_back();
    // The bare lookups create empty entries, so that later finds and walks meet this player even
    // before a unit joins.
    AggressiveUnits[player];
    TargetUnits[player];
    UnitsCount[player] = 0;
    playerAirplanesCount[player] = 0;
    AllFormationsW[player].clear();
    DeadUnits[player].assign(unitTypes, 0);
    RetreatUnits[player].assign(unitTypes, 0);
    RetreatMen[player] = std::make_unique<SLMen>();
    TotalMen[player] = std::make_unique<SLMen>();
    LastPlayerCombatTime[player] = 0;
    FFVictims[player] = 0;
}

// With an unknown id the battle keeps BaseId but has a null base, and nothing joins or is marked.
// That is why readers such as makeBattleTitle test the pointer as well as the id.
void SLBattle::setBase(std::int32_t formationId, std::int32_t baseId)
{
    BaseId = baseId;
    base = theSLBaseManager ? theSLBaseManager->getBase(baseId) : nullptr;
    if (!base)
    {
        logError("SLBattle::setBase", "No base " + std::to_string(baseId) + ", battle id: " + std::to_string(id));
        return;
    }
    base->setBattleId(id);
    PosX = base->getPosition().x;
    PosY = base->getPosition().y;
    addFormation(formationId, false);
    baseMen->add(base->getMen());
    joinBaseForces();
    countBaseBuildings();
    createMarker();
}

void SLBattle::joinBaseForces()
{
    for (SLFormation* stationed : base->getFormations().getTargetsAs<SLFormation>())
        if (stationed && stationed->getUnitsCount() > 0)
            addFormation(stationed->getId(), false);
    // A copy: a joining unit may leave the base's list.
    const std::set<std::int32_t> unformed = base->getUnformedUnits();
    for (std::int32_t unitId : unformed)
    {
        const UnitRef unit = theSLUnitManager ? theSLUnitManager->getUnit(unitId) : UnitRef();
        // Only a unit that really joined has its fuel use changed; addUnit refuses remote units
        // and those already in a battle.
        if (unit && addUnit(base->getPlayerId(), unit))
            unit->setFuelUse(-1.0f, -1.0f);
    }
}

// Keeps the base's building tree and records the number of buildings per kind. A kind with no
// buildings gets no entry at all, so a missing key means zero.
void SLBattle::countBaseBuildings()
{
    baseBuildingTree = base->getBuildings();
    if (!baseBuildingTree)
        return;
    for (auto kind = baseBuildingTree->childrenBegin(); kind != baseBuildingTree->childrenEnd(); ++kind)
    {
        const ObjectAttributeRef kindNode(kind->second);
        const ObjectAttributeRef buildings =
            kindNode ? ObjectAttributeRef(kindNode->getChild("Buildings")) : ObjectAttributeRef();
        if (buildings && buildings->childCount() > 0)
            Buildings.emplace(kind->first, std::int32_t(buildings->childCount()));
    }
}

void SLBattle::addFriendlyFireVictims(std::uint8_t player, std::int32_t count)
{
    FFVictims[player] += count;
}

// Profiles are held by pointer, so a returned reference stays valid while other units are added.
// The key includes the owner: a unit that changes sides gets a fresh profile.
SLUnitProfile& SLBattle::getUnitProfile(const UnitRef& unit)
{
    std::unique_ptr<SLUnitProfile>& profile = unitProfiles[unit->getPlayerId()][unit->getId()];
    if (!profile)
        profile = std::make_unique<SLUnitProfile>(unit);
    return *profile;
}

std::int32_t SLBattle::getPlayerAirplanesCount(std::uint8_t player) const
{
    return entryOrZero(playerAirplanesCount, player);
}

// The share of jamming units plus a fixed quarter: 2 jammers among 8 units give 0.25 + 0.25 = 0.5.
// With no jammers the quarter is not granted either, and when every unit jams the result is 1.25,
// above 1.
float SLBattle::getJammingChance(std::uint8_t player) const
{
    const std::int32_t jammers = entryOrZero(Jammers, player);
    const std::int32_t units = entryOrZero(UnitsCount, player);
    if (jammers == 0 || units == 0)
        return 0.0f;
    return float(jammers) / float(units) + 0.25f;
}

std::int32_t SLBattle::countSoldiers(std::uint8_t player) const
{
    const auto side = AggressiveUnits.find(player);
    if (side == AggressiveUnits.end())
        return 0;
    // Summed in full: a large landing force must never count as a small one.
    std::int32_t soldiers = 0;
    for (const auto& typed : side->second)
        for (const UnitRef& unit : typed.second)
            soldiers += unit->getMen().getKindCount(SOLDIERS);
    return soldiers;
}

// A landing needs a base that can be captured and whose owner has no units left in the battle. The
// whole side's soldiers are weighed against the garrison, but only this unit's men fight. True
// means that a fight took place, not that the base fell.
bool SLBattle::attackBaseGarrison(std::uint8_t player, SLUnit& unit)
{
    if (!base || !base->isCaptureEnabled() || UnitsCount[base->getPlayerId()] != 0)
        return false;
    const std::int32_t soldiers = countSoldiers(player);
    SLPlayer* attacker = theSLMainAI ? theSLMainAI->getPlayer(player) : nullptr;
    const float superiority = attacker ? attacker->getArmedForces().getLandingSuperiority() : 1.0f;
    SLMen& garrison = base->getMen();
    const std::int32_t defenders = garrison.getTotal();
    // All kinds of people count as defenders: 100 of them at a superiority of 1.5 require 150
    // soldiers. An empty garrison still requires at least one.
    if (soldiers <= 0 || float(soldiers) < float(defenders) * superiority)
        return false;
    const SLBaseBuilder& builder = base->getBuilder();
    const float level = float(builder.getUpgradeLevel("Defence"));
    // Grows with both level and number of defence buildings: level 2 with 3 buildings gives (1 +
    // 1) * 3 * 0.03 = 0.18. Without such buildings it is 0.
    const float fire = (level * 0.5f + 1.0f) * float(builder.getBuildingCount("Defence")) * 0.03f;
    SLMen& landing = unit.getMen();
    landing.scaleKind(SOLDIERS, fire);
    landing.landingFight(SOLDIERS, garrison, 0);
    // The other kinds are fought only if garrison soldiers survived or the landing was
    // outnumbered. Both totals date from before the fight, and the second case arises only with a
    // superiority below 1.
    if (garrison.getKindCount(SOLDIERS) > 0 || soldiers < defenders)
        for (int kind : {SEAMEN, PILOTS, ENGINEERS})
            landing.landingFight(kind, garrison, 0);
    return true;
}

// A formation that joined at minute 100 with a limit of 60 still blocks at 159 and no longer at
// 160. Formations that no longer exist are skipped, so a side with none left never holds the
// answer back.
bool SLBattle::othersOutOfTime(std::uint8_t player)
{
    const std::int32_t now = currentBattleMinute();
    for (std::uint8_t other = 0; other < playersCount && other < Formations.size(); ++other)
    {
        if (other == player || (base && other == base->getPlayerId()))
            continue;
        for (std::int32_t formationId : Formations[other])
        {
            if (!theSLFormationManager || !theSLFormationManager->getFormation(formationId))
                continue;
            if (now - ZeroTime[formationId] < MaxTime[formationId])
                return false;
        }
    }
    return true;
}

// Reads PosX and PosY once, so the battle must have its position by now. Without a fish manager
// the battle simply has no marker.
void SLBattle::createMarker()
{
    if (!theSLFishManager)
        return;
    FishId = theSLFishManager->createFish("battle", "Battle");
    auto* marker = dynamic_cast<SLBattleFish*>(theSLFishManager->getFish(FishId));
    if (!marker)
        return;
    marker->setPosition(Ogre::Vector2(PosX, PosY));
    marker->setBattleId(id);
}

// Numbers shown to the player start at 1, so id 4 reads as battle 5. The base and zone parts are
// left out when they cannot be found. A level host must exist.
StringW makeBattleTitle(const SLBattle& battle)
{
    const SLLevelHost* host = SLLevelHost::get();
    StringW title = host->getText("IDS_Battle") + u" " + intToStringW(battle.id + 1);
    if (battle.BaseId != -1 && battle.base)
        title += u", " + host->getText("Base") + u" "
                 + host->getString(battle.base->getConfigNode() ? battle.base->getConfigNode()->getName() : "");
    if (theSLStrategMap && theSLZoneManager)
    {
        // The map's ground plane is x and z, so the battle's PosY goes into the third coordinate.
        const std::int32_t zoneId = theSLStrategMap->getZoneIdAt(Ogre::Vector3(battle.PosX, 0.0f, battle.PosY));
        const std::shared_ptr<SLZone> zone = zoneId == -1 ? nullptr : theSLZoneManager->getZone(zoneId);
        if (zone)
            title += u", " + host->getString(zone->getConfigName());
    }
    return title;
}
