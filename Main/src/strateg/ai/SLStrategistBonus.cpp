#include "SLStrategist.h"

#include "CargoHold.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLPlayer.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include "OgreExt/Math.h"

#include <algorithm>
#include <array>
#include <vector>

namespace
{
constexpr int BONUS_ENGINEERS = 3;
constexpr std::int32_t BONUS_LIQUID_STORE = 1;
// Fewer zones than this and the computer player is helped harder.
constexpr std::size_t BONUS_FEW_ZONES = 4;

// The repeated entries weight the draw: the second medium bomber of the
// American list, and the smaller ships that come up twice as often as the
// light cruisers.
const std::array<const char*, 5> BONUS_AIRCRAFT_USA = {"HeavyBomber_Division_usa", "MediumBomber_Division_usa",
                                                 "Fighter_Division_usa", "Fighter_Battalion_usa",
                                                 "MediumBomber_Division_usa"};
const std::array<const char*, 5> BONUS_AIRCRAFT_JAPAN = {"HeavyBomber_Division_japan", "MediumBomber_Division_japan",
                                                   "Fighter_Division_japan", "Fighter_Battalion_japan",
                                                   "TorpedoBomber_Carrier_Division_japan"};
const std::array<const char*, 9> BONUS_SHIPS_USA = {
    "Transport_Battalion_usa", "Tanker_Battalion_usa",   "Submarine_Division_usa",
    "Destroyer_Division_usa",  "LightCruiser_Division_usa", "Transport_Battalion_usa",
    "Tanker_Battalion_usa",    "Submarine_Division_usa", "Destroyer_Division_usa"};
const std::array<const char*, 9> BONUS_SHIPS_JAPAN = {
    "Transport_Battalion_japan", "Tanker_Battalion_japan",   "Submarine_Division_japan",
    "Destroyer_Division_japan",  "LightCruiser_Division_japan", "Transport_Battalion_japan",
    "Tanker_Battalion_japan",    "Submarine_Division_japan", "Destroyer_Division_japan"};

bool isBonusBaseAmerican(const SLBase& base)
{
    return theSLMainAI != nullptr && theSLMainAI->getPlayerName(base.getPlayerId()) == "usa";
}

// The base's men count twice against its free room: the free capacity has
// already taken them off once.  Both steps that bring engineers judge the
// room this way.
std::int32_t bonusSpareRoom(const SLBase& base)
{
    return base.getFreePeopleCapacity() - base.getMen().getTotal();
}

void addBonusEngineers(SLBase& base, int level, std::int32_t count)
{
    // The base's houses are the limit, whatever the room test allowed.
    const std::int32_t room = std::max(0, base.getFreePeopleCapacity());
    const std::int32_t added = std::min(count, room);
    if (added > 0)
        base.getMen().addMen(BONUS_ENGINEERS, level, added, 0.5f);
}

// Merging and filling move and make units whose crews may fall short: the
// shortage shows at once, as it would once the campaign is saved and
// loaded again.
void refreshBonusCrewFlags(SLBase& base)
{
    if (theSLUnitManager == nullptr)
        return;
    for (SLFormation* formation : base.getFormations().getTargetsAs<SLFormation>())
    {
        for (std::int32_t unitId : formation->getAllUnits())
            if (const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(unitId))
                unit->updateCrewFlag();
        formation->updateProblems(0);
    }
}

void fillBonusFormations(SLBase& base)
{
    // Filling makes children, which join the base's list: the walk is over a
    // copy taken before.
    const std::vector<SLFormation*> formations = base.getFormations().getTargetsAs<SLFormation>();
    for (SLFormation* formation : formations)
    {
        formation->fillFromContents(true);
        formation->updateParams();
    }
    refreshBonusCrewFlags(base);
}
}

std::int32_t SLStrategist::getProfileDifficulty()
{
    const SLLevelHost* host = SLLevelHost::get();
    return host->hasProfile() ? host->getProfileDifficulty() : 1;
}

void SLStrategist::grantRandomBonus()
{
    if (isLocal())
        return;
    const std::int32_t difficulty = getProfileDifficulty();
    if (difficulty == 0)
        return;
    float chance = 0.6f;
    std::int32_t level = 0;
    if (difficulty == 1)
        chance = OgreExt::Math::RangeRandom(0.2f, 0.5f);
    else if (difficulty == 2)
        level = 1;
    if (mPlayer.getZones().size() < BONUS_FEW_ZONES)
    {
        chance = 1.0f;
        ++level;
    }
    else if (difficulty == 2 && OgreExt::Math::UnitRandom() < 0.2f)
    {
        chance = 0.5f;
        ++level;
    }
    SLEconomist& economist = mPlayer.getEconomist();
    economist.addStatistics("Money", level == 0 ? 20000.0f : 60000.0f);
    economist.addStatistics("Iron", level == 0 ? 5000.0f : 20000.0f);
    chance *= 0.25f;
    if (theSLBaseManager == nullptr)
        return;
    for (const auto& [id, base] : theSLBaseManager->getBases())
    {
        if (!base || base->getPlayerId() != mPlayer.getId())
            continue;
        if (OgreExt::Math::UnitRandom() < chance)
            reinforceBase(*base, level, difficulty);
        if (OgreExt::Math::UnitRandom() < float(level + 1) * 0.2f)
            fillBonusFormations(*base);
    }
}

void SLStrategist::reinforceBase(SLBase& base, std::int32_t level, std::int32_t difficulty)
{
    if (base.getBattleId() != -1)
        return;
    SLMen& men = base.getMen();
    if (difficulty > 1 || OgreExt::Math::UnitRandom() < 0.1f)
    {
        const std::int32_t spare = std::max(0, bonusSpareRoom(base));
        if (men.getKindCount(BONUS_ENGINEERS) < 1000 && spare > 100)
            addBonusEngineers(base, 1, 100);
    }
    if (level > 1 || OgreExt::Math::UnitRandom() < 0.2f)
        addOilToStore(base);
    if (OgreExt::Math::UnitRandom() < 0.5f)
    {
        base.mergeSmallFormations(difficulty == 1 ? 50 : 100, 1000);
        refreshBonusCrewFlags(base);
    }
    const bool usa = isBonusBaseAmerican(base);
    if ((level > 1 || base.getAirplaneCount() < 8 * level + 6) && base.getBuilder().getBuildingCount("Airport") > 0)
    {
        const auto index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, 4.999f));
        mPlayer.createFormationOnBase((usa ? BONUS_AIRCRAFT_USA : BONUS_AIRCRAFT_JAPAN).at(index), &base);
    }
    if (base.getShipCount() < 2 * level + 2 || level > 1)
    {
        const auto index = static_cast<std::size_t>(OgreExt::Math::RangeRandom(0.001f, 8.999f));
        mPlayer.createFormationOnBase((usa ? BONUS_SHIPS_USA : BONUS_SHIPS_JAPAN).at(index), &base);
    }
    const std::int32_t spare = bonusSpareRoom(base);
    const std::int32_t engineers = men.getKindCount(BONUS_ENGINEERS);
    if (spare >= 1 && level >= 1 && engineers < 400)
        addBonusEngineers(base, 2, std::min(spare, 400 - engineers));
}

void SLStrategist::addOilToStore(SLBase& base)
{
    CargoHold* tank = base.getCargoStore(BONUS_LIQUID_STORE);
    if (tank == nullptr || tank->getCapacityLimit() <= 0.0f)
        return;
    // Only a tank more than half empty is worth the delivery.
    if (tank->getCapacity() * 100.0 / tank->getCapacityLimit() > 50.0)
        tank->add("Resources", "Oil", tank->getCapacityLimit() * 0.1);
}
