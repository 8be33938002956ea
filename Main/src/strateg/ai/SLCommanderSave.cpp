/*
 * Writes and reads the commander's switches, period, patrol side and sent formations in one
 * section of the save tree. One exchange routine serves both directions, so the value names cannot
 * drift apart. Formations are stored as ids, so they must exist before load runs.
 */
#include "SLCommander.h"

#include "Log.h"
#include "SLIdLists.h"
#include "TreeValues.h"

namespace
{
const char* const COMMANDER_SECTION = "Commander";
}

// Copied, never bound: a kept save tree must not follow the base.
void SLCommander::exchangeValues(const ObjectAttributeRef& section, bool loading)
{
    exchangeChildValue<BooleanAttribute>(section, "IsAirAttackEnable", mIsAirAttackEnable, loading);
    exchangeChildValue<BooleanAttribute>(section, "IsBaseAirAttackEnable", mIsBaseAirAttackEnable, loading);
    exchangeChildValue<IntegerAttribute>(section, "BaseAirAttackPeriod", mBaseAirAttackPeriod, loading);
    exchangeChildValue<BooleanAttribute>(section, "PatrolMode", mPatrolMode, loading);
}

bool SLCommander::save(const ObjectAttributeRef& parent) const
{
    if (!parent)
        return false;
    // An earlier section is removed first, so saving twice into one tree does not leave two.
    parent->removeChild(COMMANDER_SECTION);
    const ObjectAttributeRef section(parent->createChild(ATTR_OBJECT, COMMANDER_SECTION));
    const_cast<SLCommander*>(this)->exchangeValues(section, false);
    if (!mPatrols.empty())
        section->addChild(saveFormationIdList(mPatrols, "Patrols"));
    if (!mHunters.empty())
        section->addChild(saveFormationIdList(mHunters, "Hunters"));
    return true;
}

bool SLCommander::load(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef section =
        parent ? objectChild(parent, COMMANDER_SECTION, false, "SLCommander::load") : ObjectAttributeRef();
    if (!section)
    {
        logWarning("SLCommander::load", "no section 'Commander'");
        return false;
    }
    exchangeValues(section, true);
    // The links are cleared before the ids are read, so formations linked before the load do not
    // mix with the saved ones.
    mPatrols.unlinkAll();
    loadFormationIdList(section->getChild("Patrols"), mPatrols);
    mHunters.unlinkAll();
    loadFormationIdList(section->getChild("Hunters"), mHunters);
    return true;
}
