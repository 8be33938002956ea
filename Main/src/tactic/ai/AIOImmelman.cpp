/*
 * Flies a half loop by queueing a fixed list of absolute pitch and roll commands when the order
 * starts. start() first records the plane's base handling rates, and the steps queued between the
 * attitude commands call restoreVelocity(), which gets the order passed in and hands those rates
 * back to the plane. No such step follows the last attitude command; the removal event has the
 * plane update its handling instead.
 */
#include "AIOImmelman.h"

#include "AICFlyPitchTo.h"
#include "AICFlyRollTo.h"
#include "AICPassToOrder.h"
#include "AICommandValues.h"
#include "AIOrderFunctionRegistry.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TreeValues.h"

namespace
{
AICommand* immelmanPitch(float degrees) { return new AICFlyPitchTo(degrees, AICPitchTo::ABSOLUTE); }
AICommand* immelmanRoll(float degrees) { return new AICFlyRollTo(degrees, 0); }
AICommand* immelmanRestore() { return new AICPassToOrder(&AIOImmelman::restoreVelocity); }
}

bool AIOImmelman::registerStates()
{
    return AIOrderFunctionRegistry::instance().registerOrderFunction("AIOImmelman::restoreVelocity",
                                                                     &restoreVelocity);
}

int AIOImmelman::onEvent(int event)
{
    if (event == EVENT_STARTED)
        start();
    else if (event == EVENT_REMOVED)
    {
        TLUnit* unit = getUnit();
        if (TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr)
            plane->updateHandling();
    }
    return ANSWER_GO_ON;
}

void AIOImmelman::start()
{
    const TLUnit* unit = getUnit();
    const TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    mInitialHeight = unit != nullptr ? unit->getPosition().y : 0.0f;
    // Recorded before any command is queued, since the restore steps hand back this very value. A
    // unit without flight data leaves zero here, but restoreVelocity() does nothing for such a
    // unit either.
    mAngularVelocity = plane != nullptr ? plane->staticValues.handlingBase : Ogre::Vector3::ZERO;
    if (mType == 0)
    {
        // The pull goes in two parts, to 40 and then on to 180 degrees, with the rates restored
        // between them. The angles are absolute, so the closing roll to 0 does not depend on the
        // roll the loop left behind.
        addCommand(immelmanRoll(0.0f))->addCommand(immelmanRestore())->addCommand(immelmanPitch(40.0f));
        addCommand(immelmanRestore())->addCommand(immelmanPitch(180.0f))->addCommand(immelmanRestore());
        addCommand(immelmanRoll(0.0f));
    }
    else if (mType == 1)
    {
        addCommand(immelmanPitch(0.0f))->addCommand(immelmanRestore())->addCommand(immelmanRoll(180.0f));
        addCommand(immelmanRestore())->addCommand(immelmanPitch(210.0f))->addCommand(immelmanRestore());
        addCommand(immelmanPitch(0.0f));
    }
}

bool AIOImmelman::restoreVelocity(AIOrder* order)
{
    const auto* self = dynamic_cast<const AIOImmelman*>(order);
    TLUnit* unit = order != nullptr ? order->getUnit() : nullptr;
    TLPlaneUnitData* plane = unit != nullptr ? unit->getPlaneData() : nullptr;
    if (self != nullptr && plane != nullptr)
        plane->setRotationRates(self->mAngularVelocity, false, 0.0f);
    // True even when nothing could be restored, so a missing plane does not hold up the commands
    // queued behind this step.
    return true;
}

const std::string& AIOImmelman::getName() const
{
    static const std::string NAME = "AIOImmelman";
    return NAME;
}

bool AIOImmelman::save(const ObjectAttributeRef& node) const
{
    if (!AIOrderEx::save(node))
        return false;
    writeChildValue<FloatAttribute>(node, "InitialHeight", mInitialHeight);
    AICommandValues::putVector(node, "AngularVelocity", mAngularVelocity);
    writeChildValue<IntegerAttribute>(node, "Type", mType);
    return true;
}

bool AIOImmelman::load(const ObjectAttributeRef& node)
{
    if (!AIOrderEx::load(node))
        return false;
    const char* where = "AIOImmelman::load";
    mInitialHeight = static_cast<float>(readChildValue<FloatAttribute>(node, "InitialHeight", 0.0, false, where));
    mAngularVelocity = AICommandValues::getVector(node, "AngularVelocity", where);
    mType = readChildValue<IntegerAttribute>(node, "Type", 0, false, where);
    return true;
}
