/*
 * Chains a march and an arrival through the formation's own queue. The constructor checks that the
 * base will host the formation; activate() then puts a GoToPointAction in front of this order, so
 * execute() gets its turn only when that march is gone from the queue. execute() makes no distance
 * test of its own and relies on that order. On arrival the landing losses come first, then the
 * entry, the reinforcement, the supply and the report.
 */
#include "GoToBaseAction.h"

#include "Attribute.h"
#include "CargoManager.h"
#include "GoToPointAction.h"
#include "SLBase.h"
#include "SLBaseBuilder.h"
#include "SLBaseManager.h"
#include "SLFormation.h"
#include "SLMainAI.h"
#include "SLMessageHandler.h"
#include "SLMessageManager.h"
#include "SLLevelHost.h"
#include "ValueText.h"

#include <memory>

namespace
{
SLBase* goalBase(std::int32_t baseId)
{
    return theSLBaseManager != nullptr ? theSLBaseManager->getBase(baseId) : nullptr;
}

SLFormation* fullFormation(MovableFormation* actor)
{
    // Only the full formation enters bases; the lower layers of the tests
    // and a formation being torn down have no part in it.
    return dynamic_cast<SLFormation*>(actor);
}
}

GoToBaseAction::GoToBaseAction()
    : SLFormationAction(nullptr), mPosX(AbstractFormation::NO_POSITION), mPosY(AbstractFormation::NO_POSITION)
{
}

GoToBaseAction::GoToBaseAction(MovableFormation* actor, std::int32_t baseId) : GoToBaseAction()
{
    mActor = actor;
    const SLBase* base = goalBase(baseId);
    const SLFormation* formation = fullFormation(actor);
    // A refusal keeps mBaseId at -1 and sets both flags below: activate() then returns before it
    // can queue a march, and execute() finishes at once.
    if (base != nullptr && formation != nullptr && base->canHostFormation(*formation))
    {
        mBaseId = baseId;
        mPosX = base->getPosition().x;
        mPosY = base->getPosition().y;
        return;
    }
    mIsDone = true;
    mIsActivated = true;
}

GoToBaseAction::~GoToBaseAction()
{
    SLFormation* formation = fullFormation(mActor);
    // Role 1 with no current base means the transporter is still under way. The role must still be
    // set here, which is why MovableFormation::dropActions() resets it only after destroying the
    // queue.
    if (formation == nullptr || formation->getRole() != 1 || formation->getBaseId() != -1)
        return;
    if (CargoManager* cargo = findCargoManager(mBaseId))
        cargo->removeTransporter(formation);
}

void GoToBaseAction::activate()
{
    if (mIsActivated)
        return;
    // Set before the march is queued: when the march is removed, MovableFormation::removeAction()
    // activates this order again, and without the flag a second march would go in front.
    mIsActivated = true;
    if (mActor == nullptr || mActor->getBaseId() == mBaseId)
    {
        mIsDone = true;
        return;
    }
    // The base's position is read afresh, since save() does not store it; if the base is gone the
    // earlier position stays.
    if (const SLBase* base = goalBase(mBaseId))
    {
        mPosX = base->getPosition().x;
        mPosY = base->getPosition().y;
    }
    mActor->addAction(std::make_unique<GoToPointAction>(mActor, Ogre::Vector2(mPosX, mPosY), 1), true);
}

int GoToBaseAction::execute(unsigned int)
{
    if (mIsDone)
        return FINISHED;
    SLFormation* formation = fullFormation(mActor);
    SLBase* base = goalBase(mBaseId);
    if (formation == nullptr || base == nullptr)
        return FINISHED;
    // Losses are taken before enterBase(), so reinforcement and supply below work on what survived
    // the landing.
    if (formation->getKind() == FK_AIR)
        applyLandingLosses(*formation, *base);
    formation->enterBase(mBaseId, true);
    if (formation->getRole() == 1)
        formation->reinforceFromBase();
    if (base->hasOptions(SLBase::AUTO_EQUIP_OPT))
        base->supplyFormation(*formation);
    if (mIsReport)
        reportArrival(*formation, *base);
    return FINISHED;
}

void GoToBaseAction::applyLandingLosses(SLFormation& formation, const SLBase& base) const
{
    // A damaged airfield (none counts as wrecked) costs more aircraft.
    const float airfield = getBuildingsHealth(base.getBuilder().getBuildingKind("Airport"));
    const std::int32_t lost = formation.landingLosses(airfield);
    if (lost <= 0)
        return;
    // Reached only after real losses; the message goes out only when the base belongs to the local
    // player.
    formation.updateRootParams();
    if (theSLMessageManager != nullptr && theSLMainAI != nullptr
        && base.getPlayerId() == theSLMainAI->getMyPlayerId())
        theSLMessageManager->postMessage("IDS_MSG_OnDeadlyLandingOnBase", base.getDisplayName(), intToStringW(lost));
}

void GoToBaseAction::reportArrival(const SLFormation& formation, const SLBase& base) const
{
    SLMessageManager* messages = theSLMessageManager;
    if (messages == nullptr)
        return;
    const StringW text =
        messages->fillText("IDS_MSG_ArrivedOnBase", base.getDisplayName(), formation.getDisplayName(true), StringW(),
                           StringW());
    messages->showImportantMessages(
        text, SLMessageHandler(SLMessageHandler::KIND_BASE_FORMATIONS, AbstractFormation::NO_POSITION,
                               AbstractFormation::NO_POSITION, mBaseId, -1));
}

bool GoToBaseAction::save(const ObjectAttributeRef& node) const
{
    SLFormationAction::save(node);
    // The exchange helper serves reading and writing through one reference, so this const method
    // hands it copies.
    std::int32_t baseId = mBaseId;
    bool report = mIsReport;
    exchangeChildValue<IntegerAttribute>(node, "BaseId", baseId, false);
    exchangeChildValue<BooleanAttribute>(node, "IsReport", report, false);
    return true;
}

bool GoToBaseAction::load(const ObjectAttributeRef& node)
{
    SLFormationAction::load(node);
    exchangeChildValue<IntegerAttribute>(node, "BaseId", mBaseId, true);
    exchangeChildValue<BooleanAttribute>(node, "IsReport", mIsReport, true);
    return true;
}
