/*
 * Turns the kind names in saved data into new commands through a map from name to creator
 * function. Registration learns each name from a sample command, so the key cannot differ from
 * what getName writes into a save. Loading goes through theAICommandsFactory, so a factory with
 * its kinds registered must exist before saved commands are loaded.
 */
#include "AICommandsFactory.h"

#include "AICAddAsSubUnit.h"
#include "AICAdjustHeight.h"
#include "AICAttackPlane.h"
#include "AICComponentMove.h"
#include "AICDiveClimb.h"
#include "AICDropBomb.h"
#include "AICFlatRotate.h"
#include "AICFlatRotateToPoint.h"
#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICFlyStraightCorrecting.h"
#include "AICJustFlyDistance.h"
#include "AICMoveTo.h"
#include "AICMoveToMoving.h"
#include "AICMoveToOrientation.h"
#include "AICPassToOrder.h"
#include "AICShipStop.h"
#include "AICSpeedChange.h"
#include "AICStallFall.h"
#include "AICommand.h"
#include "AICommandBlockAND.h"
#include "AICommandBlockOR.h"
#include "AICommandBlockSerial.h"
#include "AICommandIF.h"

#include "OgreExt/Exception.h"

#include <memory>

AICommandsFactory* theAICommandsFactory = nullptr;

AICommandsFactory::AICommandsFactory()
{
    // The latest factory takes over; an earlier one still alive is no longer reached through the
    // pointer.
    theAICommandsFactory = this;
}

AICommandsFactory::~AICommandsFactory()
{
    // If A is made and then B, destroying A leaves the pointer on B.
    if (theAICommandsFactory == this)
        theAICommandsFactory = nullptr;
}

bool AICommandsFactory::registerAll()
{
    // Saved games name the kinds; the order is the game's table.
    return registerKinds({
        &create<AICPassToOrder>,
        &create<AICommandIF>,
        &create<AICJustFly>,
        &create<AICJustFlyDistance>,
        &create<AICRollTo>,
        &create<AICPitchTo>,
        &create<AICFlyPitchTo>,
        &create<AICFlyRollTo>,
        &create<AICDiveClimb>,
        &create<AICAdjustHeight>,
        &create<AICFlyStraight>,
        &create<AICFlyStraightCorrecting>,
        &create<AICAddAsSubUnit>,
        &create<AICFlatRotate>,
        &create<AICFlatRotateToPoint>,
        &create<AICMoveTo>,
        &create<AICMoveToOrientation>,
        &create<AICSpeedChange>,
        &create<AICAttackPlane>,
        &create<AICommandBlockSerial>,
        &create<AICommandBlockAND>,
        &create<AICommandBlockOR>,
        &create<AICComponentMove>,
        &create<AICMoveToMoving>,
        &create<AICDropBomb>,
        &create<AICStallFall>,
        &create<AICShipStop>,
    });
}

bool AICommandsFactory::registerKinds(const std::vector<Creator>& creators)
{
    // Kinds registered before a refused one stay registered.
    for (Creator creator : creators)
        if (!registerCommand(creator))
            return false;
    return true;
}

bool AICommandsFactory::registerCommand(Creator creator)
{
    // Built only to ask its name and deleted on return, so every kind must bear being made and
    // destroyed without an owner or any event.
    const std::unique_ptr<AICommand> sample(creator());
    if (!sample)
        return false;
    const std::string& name = sample->getName();
    // emplace leaves an existing entry alone: for a duplicate name the first creator stays, and
    // the name is not listed twice.
    if (!mCreators.emplace(name, creator).second)
        return false;
    mKindNames.push_back(name);
    return true;
}

AICommand* AICommandsFactory::createCommand(const std::string& name) const
{
    const auto found = mCreators.find(name);
    // Each call makes a new object, which the caller has to take ownership of.
    return found != mCreators.end() ? found->second() : nullptr;
}

AICommand* AICommandsFactory::createForLoad(const std::string& name, const char* location)
{
    // A missing factory and an unknown name end in the same exception, so callers use the result
    // without a null test.
    AICommand* command = theAICommandsFactory != nullptr ? theAICommandsFactory->createCommand(name) : nullptr;
    if (command == nullptr)
        QM_THROW(7, "Can't create command \"" + name + "\".", location);
    return command;
}
