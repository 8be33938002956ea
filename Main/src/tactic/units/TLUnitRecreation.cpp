// A unit's entry in a map's layout file.  Layout files are edited by hand
// and shared between maps, so what they hold is checked like any outside
// input: a value that is no number leaves the unit as it was made.

#include "TLUnit.h"

#include "OgreExt/EngineUtil.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

namespace
{
const char* const READ_RECORD = "TLUnit::readRecreationRecord";
}

void TLUnit::writeRecreationRecord(const ObjectAttributeRef& parent)
{
    const ObjectAttributeRef entry = objectChild(parent, getObjectName(), true, "TLUnit::writeRecreationRecord");
    if (!entry)
        return;
    writeChildValue<StringAttribute>(entry, "OriginalPrototype", TemplateName);
    entry->removeChild("Position");
    entry->addChild(writeVector3("Position", getPosition()));
    entry->removeChild("Orientation");
    entry->addChild(writeQuaternion("Orientation", mRootUnitNode->getOrientation()));
    writeChildValue<BooleanAttribute>(entry, "IsBuilding", isBuilding());
}

bool TLUnit::readRecreationRecord(const ObjectAttributeRef& entry)
{
    const TLUnitHost* host = TLUnitHost::get();
    if (host == nullptr || !host->isEditorMode())
    {
        TargetLink = SharedRef<TLTargetLink>(new TLTargetLink());
        const Ogre::Vector3 speed = readVector3(objectChild(entry, "Speed", false, READ_RECORD), Ogre::Vector3::ZERO);
        if (OgreExt::isFinite(speed))
            Speed = speed;
        else
        {
            logWarning(READ_RECORD, "unit '" + Name + "': 'Speed' is no number; the unit stands");
            Speed = Ogre::Vector3::ZERO;
        }
        TargetLink->TargetName = readChildValue<StringAttribute>(entry, "mTargetName", "", false, READ_RECORD);
        UnitWhoThrowBomb = readChildValue<StringAttribute>(entry, "mUnitWhoThrowBomb", UnitWhoThrowBomb, false,
                                                           READ_RECORD);
    }
    setBuilding(readChildValue<BooleanAttribute>(entry, "IsBuilding", false, false, READ_RECORD));
    return true;
}

// A layout's target comes in the link record, which only a battle's load
// resolves otherwise: a restored map has no such step, so the name is taken
// over here.
bool TLUnit::resolveTargetLink()
{
    if (TargetName.empty() && TargetLink)
        TargetName = TargetLink->TargetName;
    TargetLink = SharedRef<TLTargetLink>();
    TLUnitManager* manager = theTLUnitManager;
    if (!TargetName.empty())
    {
        TLUnit* target = manager != nullptr ? manager->getUnit(TargetName).get() : nullptr;
        Target = target != this ? target : nullptr;
        TargetName.clear();
    }
    if (!UnitWhoThrowBomb.empty())
        UnitWhoThrowBombUnit = manager != nullptr ? manager->getUnit(UnitWhoThrowBomb).get() : nullptr;
    return true;
}
