/*
 * Founds a base on the site a zone provides, then settles engineers and the formation in it. The
 * constructor reads the site and puts the march in front; execute() then checks the zone and the
 * owner's money and leaves the rest to found(). The order finishes after one attempt, whether or
 * not a base was founded. The zone id is the lasting state, and the coordinates are derived from
 * it.
 */
#include "FoundBaseAction.h"

#include "AbstractFormation.h"
#include "Attribute.h"
#include "GoToPointAction.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLFormation.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMen.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"
#include "StringUtils.h"

#include <algorithm>
#include <memory>

namespace
{
// Both transfers in landFoundingEngineers() must use the same kind, since the second draws from
// what the first picked.
constexpr int FOUNDER_ENGINEER_KIND = 3;

FoundBaseAction::NewBaseDisplay& newBaseDisplay()
{
    // Built on first use, so a display can be set at any time, even during static initialisation.
    // All founding orders share it.
    static FoundBaseAction::NewBaseDisplay display;
    return display;
}

std::shared_ptr<SLZone> foundingZone(std::int32_t zoneId)
{
    return theSLZoneManager != nullptr ? theSLZoneManager->getZone(zoneId) : nullptr;
}

SLPlayer* foundingOwner(const SLFormation& formation)
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(formation.getPlayerId()) : nullptr;
}

bool isLocalFounder(const SLFormation& formation)
{
    return theSLMainAI != nullptr && formation.getPlayerId() == theSLMainAI->getMyPlayerId();
}
}

FoundBaseAction::FoundBaseAction()
    : SLFormationAction(nullptr), mPosX(AbstractFormation::NO_POSITION), mPosY(AbstractFormation::NO_POSITION),
      mZoneId(-1)
{
}

// The delegated constructor sets NO_POSITION first, so a zone without a site leaves a defined
// value behind.
FoundBaseAction::FoundBaseAction(MovableFormation* actor, std::int32_t zoneId) : FoundBaseAction()
{
    mActor = actor;
    mZoneId = zoneId;
    // Marching to no site would fail and drop the whole queue.
    if (readGoal() && actor != nullptr)
        actor->addAction(std::make_unique<GoToPointAction>(actor, Ogre::Vector2(mPosX, mPosY), 1), true);
}

FoundBaseAction::NewBaseDisplay FoundBaseAction::setNewBaseDisplay(NewBaseDisplay display)
{
    // After the swap the parameter holds the previous display, which the caller can keep and put
    // back later.
    std::swap(newBaseDisplay(), display);
    return display;
}

bool FoundBaseAction::readGoal()
{
    const std::shared_ptr<SLZone> zone = foundingZone(mZoneId);
    Ogre::Vector2 site;
    // The members are written only after this test, so a failed read leaves the former site in
    // place.
    if (!zone || !zone->getBasePosition(site))
        return false;
    mPosX = site.x;
    mPosY = site.y;
    return true;
}

int FoundBaseAction::execute(unsigned int)
{
    SLFormation* formation = dynamic_cast<SLFormation*>(mActor);
    const std::shared_ptr<SLZone> zone = foundingZone(mZoneId);
    if (formation == nullptr || !zone || !zone->hasBaseConfig())
    {
        logWarning("FoundBaseAction::execute", "zone " + intToString(mZoneId) + " has no base site to found on");
        return FINISHED;
    }
    // A base that came first is for battles to take, not for founding.
    if (zone->getBaseId() != -1)
        return FINISHED;
    // In mission mode founding is free: with a cost of 0 even an owner without money passes
    // canPay(), and found() deducts nothing.
    const float cost = SLLevelHost::get()->isMissionMode() ? 0.0f : formation->getBaseFoundingCost();
    if (canPay(*formation, *zone, cost))
        found(*formation, *zone, cost);
    return FINISHED;
}

bool FoundBaseAction::canPay(SLFormation& formation, const SLZone& zone, float cost) const
{
    const SLPlayer* owner = foundingOwner(formation);
    // A formation whose owner cannot be found counts as having no money, so it cannot meet a
    // positive cost.
    const float money = owner != nullptr ? owner->getEconomist().getResources().getResource("Money") : 0.0f;
    if (money >= cost)
        return true;
    if (isLocalFounder(formation))
        announceNoMoney(zone);
    // The problem is marked for every player's formation, while the message above goes to the
    // local player alone.
    formation.setProblem(PROBLEM_NO_MONEY, true);
    return false;
}

void FoundBaseAction::announceNoMoney(const SLZone& zone)
{
    if (theSLMessageManager == nullptr)
        return;
    // The message still goes out when the zone has no drawing; it then points at the origin.
    Ogre::Vector3 centre = Ogre::Vector3::ZERO;
    if (theSLStrategMap != nullptr)
        if (const std::shared_ptr<SLZoneDrawing> drawing = theSLStrategMap->getZoneDrawing(zone.getId()))
            centre = drawing->getCentre();
    // The ground plane is x and z in the 3D scene, so the height y is left out of the message's
    // point.
    theSLMessageManager->setHandler(SLMessageHandler(SLMessageHandler::KIND_POINT, centre.x, centre.z, -1, -1));
    theSLMessageManager->postMessage("IDS_MSG_OnCannotBuildBaseByMoney", zone.getName(), StringW());
}

void FoundBaseAction::found(SLFormation& formation, SLZone& zone, float cost) const
{
    // The money goes only once the base stands: a configuration the base
    // manager does not know founds nothing and must cost nothing.
    if (!zone.createBaseFromConfig())
        return;
    if (SLPlayer* owner = foundingOwner(formation); owner != nullptr && cost > 0.0f)
        owner->getEconomist().getResources().getResource("Money") -= cost;
    zone.setPlayer(formation.getPlayerId());
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(zone.getBaseId()) : nullptr;
    // The zone may still yield no base object here; the payment and the zone's new owner then
    // stand, and only the steps that need the base are skipped.
    if (base == nullptr)
        return;
    SLLevelHost::get()->setTutorialString("tutorial_created_base_name", base->getName());
    SLLevelHost::get()->setTutorialNumber("tutorial_created_base_player_id", formation.getPlayerId(), false);
    // The engineers leave the crews before the formation enters the base.
    landFoundingEngineers(formation, *base);
    formation.enterBase(base->getId(), true);
    // The display comes last, so it is handed a base that already has its engineers and its
    // founder inside.
    if (isLocalFounder(formation) && newBaseDisplay())
        newBaseDisplay()(*base);
}

void FoundBaseAction::landFoundingEngineers(const SLFormation& formation, SLBase& base)
{
    SLMen aboard;
    formation.collectMen(aboard);
    SLMen chosen;
    // Two limits apply in turn: at most FOUNDING_ENGINEERS are picked from those aboard, then at
    // most as many as the base has room for. With 10 picked and room for 4, 4 are asked for. These
    // transfers work on local lists, and the crews themselves are not touched until exchangeMen().
    chosen.transfer(aboard, FOUNDER_ENGINEER_KIND, FOUNDING_ENGINEERS);
    SLMen housed;
    // A negative free capacity is raised to 0, so a base without room asks for nobody.
    housed.transfer(chosen, FOUNDER_ENGINEER_KIND, std::max(base.getFreePeopleCapacity(), 0));
    // The base gets exactly the men the crews gave up: none made, none lost.
    SLMen landed;
    // housed is only the request; landed receives the men really taken, and these alone are added
    // to the base.
    formation.exchangeMen(housed, "remove", landed);
    base.getMen().add(landed);
}

bool FoundBaseAction::getGoalPosition(Ogre::Vector2& point) const
{
    point = Ogre::Vector2(mPosX, mPosY);
    return true;
}

bool FoundBaseAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    std::int32_t zoneId = mZoneId;
    exchangeChildValue<IntegerAttribute>(node, "ZoneId", zoneId, false);
    return true;
}

bool FoundBaseAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    // The id has to be read before readGoal(), which looks the zone up by it. The zones must
    // therefore be loaded before this order, or the coordinates stay unset. No march is added
    // here.
    exchangeChildValue<IntegerAttribute>(node, "ZoneId", mZoneId, true);
    // Only the zone is saved; the site follows from it.
    readGoal();
    return true;
}
