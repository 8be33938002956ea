// The landing party of a battle for a base: the planner base's defenders,
// the fight rounds ashore, sending and taking back the soldiers, and the
// seizure of the base.

#include "TLBattleOnBase.h"

#include "NetDebugInfo.h"
#include "OgreExt/Math.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLMen.h"
#include "TLBattlePlacerView.h"
#include "TLMapBuildings.h"
#include "TLUIHost.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"

#include <algorithm>
#include <array>
#include <string>

namespace
{
const char* const LANDING_PARTY = "TLBattleOnBase";
constexpr int NO_KIND = -1;
// The log's own line: each landing message stands on its own.
constexpr int MESSAGE_LINE = -1;
// The fight round's chance once a full update comes.
constexpr float EXCHANGE_CHANCE = 0.05f;
constexpr int PLANNER_LEVEL_WITHOUT_PLACER = 2;

// The kind of men a planner base's building houses; a port and an airport
// count once however many parts the map draws of them.
int plannerKind(const std::string& kind, bool& portSeen, bool& airportSeen)
{
    if (kind == "Port" || kind == "Airport")
    {
        bool& seen = kind == "Port" ? portSeen : airportSeen;
        if (seen)
            return NO_KIND;
        seen = true;
        return kind == "Port" ? TLBattleOnBase::SEAMEN : TLBattleOnBase::PILOTS;
    }
    static const std::array<const char*, 5> soldierHouses = {"AAGun", "AAMissile", "Artillery", "House", "Bunker"};
    return std::find(soldierHouses.begin(), soldierHouses.end(), kind) != soldierHouses.end() ? TLBattleOnBase::SOLDIERS : NO_KIND;
}

TLBattlePlacerView* battlePlacer()
{
    return theTLUnitManager != nullptr ? theTLUnitManager->getBattlePlacer() : nullptr;
}

ObjectAttributeRef handedOverCommonInfo()
{
    const TLUnitHost* host = TLUnitHost::get();
    const AttributeRef handedOver = host != nullptr ? host->getInterModuleData() : AttributeRef();
    if (!handedOver || handedOver->typeCode() != ATTR_OBJECT)
        return ObjectAttributeRef();
    return getChildObject(ObjectAttributeRef(handedOver), "CommonInfo", false);
}

void showLandingText(const char* key)
{
    if (TLUnitHost* host = TLUnitHost::get())
        host->showText(key, MESSAGE_LINE);
}

// Room aboard a ship for more soldiers: its passengers and the part of its
// crew that is not aboard, less everyone aboard.  Never below 0: a ship
// already full takes nobody.
std::int32_t roomAboard(const TLUnit& unit, const ObjectAttributeRef& ship)
{
    const std::int32_t crew = readChildValue<IntegerAttribute>(ship, "Crew", 0, false, LANDING_PARTY);
    const std::int32_t passengers = readChildValue<IntegerAttribute>(ship, "Passengers", 0, false, LANDING_PARTY);
    const ObjectAttributeRef persons =
        unit.StrategicRecord ? getChildObject(unit.StrategicRecord, "Persons", false) : ObjectAttributeRef();
    const std::int32_t aboard = unit.Men->getTotal() + (persons ? static_cast<std::int32_t>(persons->childCount()) : 0);
    return std::max(0, passengers + std::min(crew, unit.Men->getKindCount(TLBattleOnBase::SEAMEN)) - aboard);
}
}

std::int32_t TLBattleOnBase::getExchangeLimit(std::int32_t partyTotal, std::int32_t defendersTotal)
{
    return std::max(20, std::max(partyTotal, defendersTotal) / 20);
}

void TLBattleOnBase::fillPlannerDefenders()
{
    if (!mPlannerDefenders || theTLMapBuildings == nullptr)
        return;
    const float factor = std::min(1.0f, 0.1f * static_cast<float>(mBaseLevel));
    const TLUnitHost* host = TLUnitHost::get();
    const bool playerSide = host != nullptr && mBaseOwner == host->getMySidePlayerNum();
    const TLBattlePlacerView* view = battlePlacer();
    const int level = std::clamp(view != nullptr ? view->getPlannerExperience(playerSide) : PLANNER_LEVEL_WITHOUT_PLACER,
                                 0, SLMen::LEVELS - 1);
    bool portSeen = false;
    bool airportSeen = false;
    for (const auto& [name, building] : theTLMapBuildings->getBuildings())
    {
        const float personal = static_cast<float>(getPersonal(building->getKind())) * factor;
        if (personal <= 0.0f)
            continue;
        const int kind = plannerKind(building->getKind(), portSeen, airportSeen);
        if (kind != NO_KIND)
            mPlannerDefenders->addMen(kind, level, static_cast<std::int32_t>(personal), mPlannerDefenders->getMood());
    }
}

void TLBattleOnBase::stepCadence(std::int32_t& countdown)
{
    if (countdown < 0)
    {
        mDirty = true;
        graphUpdate(true);
        countdown = FULL_UPDATE_RELOAD;
        return;
    }
    graphUpdate(false);
    --countdown;
}

void TLBattleOnBase::graphUpdate(bool fightStep)
{
    const NetDebugInfo scope("TLBattleOnBase::graphUpdate");
    if (fightStep)
        this->fightStep();
    if ((mPlannerMode || mZone) && mDirty)
    {
        mDirty = false;
        refreshWindow();
    }
}

void TLBattleOnBase::fightStep()
{
    if (!mAshore || OgreExt::Math::UnitRandom() > EXCHANGE_CHANCE)
        return;
    SLMen* defenders = getDefenders();
    if (mLandingParty->getKindCount(TLBattleOnBase::SOLDIERS) == 0 || defenders == nullptr)
    {
        mDirty = true;
        return;
    }
    // Men too few to make one man's strength can neither fight nor fall:
    // counted as defenders they would hold the base against any party.
    int kind = NO_KIND;
    for (int candidate : {TLBattleOnBase::SOLDIERS, TLBattleOnBase::SEAMEN, TLBattleOnBase::PILOTS, TLBattleOnBase::ENGINEERS})
        if (defenders->getLandingStrength(candidate) > 0)
        {
            kind = candidate;
            break;
        }
    if (kind == NO_KIND)
    {
        seize();
        return;
    }
    const std::int32_t before = defenders->getKindCount(kind);
    defenders->landingFight(kind, *mLandingParty, getExchangeLimit(mLandingParty->getTotal(), defenders->getTotal()));
    // A round between sides of one man's strength costs a skilled man less
    // than himself, so a last veteran would outlast every round: when the
    // party outweighs what is left of his kind, they are overrun.
    if (defenders->getKindCount(kind) == before
        && mLandingParty->getLandingStrength(TLBattleOnBase::SOLDIERS) > defenders->getLandingStrength(kind))
        defenders->removeFromKind(kind, before, true);
    mDirty = true;
}

void TLBattleOnBase::seize()
{
    TLUIHost& ui = TLUIHost::get();
    ui.setBaseOwner(mAttacker, false, true);
    ui.setReturnStatus("Win_" + std::to_string(mAttacker));
    mAshore = false;
    mSeized = true;
    hideWindowAndZone();
    showLandingText("IDS_MSG_BASE_SEIZE");
    if (ui.isBattleHandedOverByCampaign())
    {
        const TLUnitHost* host = TLUnitHost::get();
        const std::string key = "IDS_MSG_BASE_SEIZE_QUESTION";
        ui.askQuestion(host != nullptr ? host->getTacticalText(key) : utf8ToUtf16(key),
                       "MsgBox/Yes|close_mission_and_exit_to_strateg ()|MsgBox/No|tl_set_paused (false,true)",
                       "IDS_MSG_BASE_SEIZE_QUESTION_EXIT", "IDS_MSG_BASE_SEIZE_QUESTION_CONTINUE");
    }
    playLandingSound(false);
    playResultSound(true);
    // The campaign stations the survivors on the base it won.
    if (const ObjectAttributeRef common = handedOverCommonInfo())
    {
        common->removeChild("DesantOnBase");
        mLandingParty->save(getChildObject(common, "DesantOnBase", true));
    }
}

void TLBattleOnBase::sendLandingParty()
{
    mAshore = true;
    gatherLandingParty();
    applyLandingLosses();
    showLandingText("IDS_MSG_DESANT_SEND");
    playLandingSound(true);
    mDirty = true;
}

void TLBattleOnBase::gatherLandingParty()
{
    if (!mAshore || theTLUnitManager == nullptr)
        return;
    TLUnitManager::UnitVector units;
    theTLUnitManager->getUnitsInLandingZone(mAttacker, &units);
    for (TLUnit* unit : units)
        if (unit->Men)
            mLandingParty->transfer(*unit->Men, TLBattleOnBase::SOLDIERS, unit->Men->getKindCount(TLBattleOnBase::SOLDIERS));
}

void TLBattleOnBase::applyLandingLosses()
{
    float fraction = 0.0f;
    if (mPlannerMode)
        fraction = static_cast<float>(mBaseLevel) * 0.045f;
    else
    {
        const std::int32_t defences = theTLMapBuildings != nullptr ? theTLMapBuildings->getDefenceCount() : 0;
        const std::int32_t upgrade = mBase != nullptr ? mBase->getBuilder().getUpgradeLevel("Defence") : 0;
        fraction = (static_cast<float>(upgrade) * 0.5f + 1.0f) * static_cast<float>(defences) * 0.03f;
    }
    if (fraction > 0.0f)
        mLandingParty->scaleKind(TLBattleOnBase::SOLDIERS, fraction);
}

void TLBattleOnBase::returnLandingParty()
{
    mAshore = false;
    applyLandingLosses();
    showLandingText("IDS_MSG_DESANT_RETURN");
    playLandingSound(false);
    mDirty = true;
    const TLUnitHost* host = TLUnitHost::get();
    const ObjectAttributeRef params = host != nullptr ? host->getGameParams() : ObjectAttributeRef();
    const ObjectAttributeRef ships = params ? getChildObject(params, "Ships", false) : ObjectAttributeRef();
    if (!ships || theTLUnitManager == nullptr)
        return;
    TLUnitManager::UnitVector units;
    theTLUnitManager->getUnitsInLandingZone(mAttacker, &units);
    for (TLUnit* unit : units)
    {
        const std::int32_t waiting = mLandingParty->getKindCount(TLBattleOnBase::SOLDIERS);
        if (waiting == 0)
            return;
        const ObjectAttributeRef ship = getChildObject(ships, unit->getPrototypeName(), false);
        if (ship && unit->Men)
            unit->Men->transfer(*mLandingParty, TLBattleOnBase::SOLDIERS, std::min(roomAboard(*unit, ship), waiting));
    }
}
