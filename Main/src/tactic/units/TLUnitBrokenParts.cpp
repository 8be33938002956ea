// Parts broken off an aircraft in a saved battle.  A load builds every unit
// whole from its template: the aircraft with the parts it had lost, the
// wreckage without the part it carried.  The aircraft's node names the
// parts it lost, which a load takes off again as the break left them, and
// the wreck's node names the part it carries, which a load builds anew.
// Neither makes a unit or draws a number: the save holds the wreck, and a
// draw would part the loaded battle from the saved one.  A saved battle is
// outside input; what the load cannot use it skips with a warning.

#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "SavedKeys.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMeshComponent.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreSceneNode.h>

#include <cmath>

namespace
{
const char* const PARTS_SAVE = "TLUnit::save";
const char* const PARTS_LOAD = "TLUnit::load";
const char* const LOST_PARTS = "LostParts";
const char* const CARRIED_PART = "CarriedPart";

// A part and its children as parts of the template `templateName` under
// the path `fullName` of its "Components", where their ports lie.
void nameAsPartOf(TLUnitComponent& part, const std::string& fullName, const std::string& templateName)
{
    part.mFullName = fullName;
    part.mTemplateName = templateName;
    for (TLUnitComponent* child : part.mSubComponents)
        nameAsPartOf(*child, fullName + ".SubComponents." + child->mName, templateName);
}

// The part built anew on a wreck from its port: a part of an aircraft, with
// a node of its own as the aircraft's parts have, under its saved name.
TLUnitComponent* buildCarriedPart(TLUnit& debris, const ObjectAttributeRef& port, const std::string& name)
{
    TLUnitManager& manager = *theTLUnitManager;
    const std::int32_t kind = manager.getCurrentKind();
    manager.setCurrentKind(TLUnitManager::KIND_AIR);
    TLUnitComponent* part = debris.createComponent(port, nullptr, name, true);
    manager.setCurrentKind(kind);
    return part;
}

// The last name of a part's path: the part's own name.
std::string lastPathName(const std::string& path)
{
    const std::size_t dot = path.rfind('.');
    return dot == std::string::npos ? path : path.substr(dot + 1);
}

// The port a carried part was built from: in the template it came from
// when that is not its aircraft's (a rack's holder or piece), else under
// the aircraft template's parts.
ObjectAttributeRef carriedPartPort(const std::string& templateName, const std::string& path,
                                   const std::string& source, const std::string& sourcePath)
{
    const bool foreign = !source.empty();
    if (foreign && !theTLUnitManager->loadTemplate(source, std::string()))
        return ObjectAttributeRef();
    const ObjectAttributeRef unitTemplate = theTLUnitManager->getTemplate(foreign ? source : templateName);
    const std::string portPath = foreign ? sourcePath : (path.empty() ? std::string() : "Components." + path);
    return unitTemplate && !portPath.empty()
               ? getAttributeByPath<ObjectAttribute>(unitTemplate, AttributePath(portPath), false)
               : ObjectAttributeRef();
}

bool isTurn(const Ogre::Quaternion& q)
{
    return std::isfinite(q.w) && OgreExt::isFinite(Ogre::Vector3(q.x, q.y, q.z)) && q.Norm() >= 1e-6f;
}
}

void TLUnit::saveLostParts(const ObjectAttributeRef& node) const
{
    const ObjectAttributeRef list = SavedKeys(node, false, PARTS_SAVE, PARTS_LOAD).replaceList(LOST_PARTS);
    for (std::size_t i = 0; i < LostParts.size(); ++i)
    {
        const ObjectAttributeRef entry(list->createChild(ATTR_OBJECT, SavedKeys::indexName(i)));
        writeChildValue<StringAttribute>(entry, "Name", LostParts[i].name);
        writeChildValue<StringAttribute>(entry, "Remains", LostParts[i].remains);
    }
}

std::vector<std::string> TLUnit::readLostPartNames(const ObjectAttributeRef& node)
{
    std::vector<std::string> names;
    const ObjectAttributeRef list = node ? getChildObject(node, LOST_PARTS, false) : ObjectAttributeRef();
    for (std::size_t i = 0; list && i < list->childCount(); ++i)
    {
        const AttributeRef child = list->getChild(SavedKeys::indexName(i));
        if (child && child->typeCode() == ATTR_OBJECT)
            names.push_back(
                readChildValue<StringAttribute>(ObjectAttributeRef(child), "Name", std::string(), false, PARTS_LOAD));
    }
    return names;
}

void TLUnit::loadLostParts(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef list = objectChild(node, LOST_PARTS, false, PARTS_LOAD);
    if (!list)
        return;
    for (std::size_t i = 0; i < list->childCount(); ++i)
    {
        const AttributeRef child = list->getChild(SavedKeys::indexName(i));
        const ObjectAttributeRef entry =
            child && child->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(child) : ObjectAttributeRef();
        if (!entry)
        {
            logWarning(PARTS_LOAD, "unit '" + Name + "': '" + LOST_PARTS + "' entry " + SavedKeys::indexName(i)
                                       + " is no part record; skipped");
            continue;
        }
        const std::string name = readChildValue<StringAttribute>(entry, "Name", std::string(), false, PARTS_LOAD);
        auto* part = dynamic_cast<TLUnitMeshComponent*>(getComponent(name));
        // Only a part below the top with a node of its own ever breaks off.
        if (part == nullptr || part->mParent == nullptr || !part->mOwnNode)
        {
            logWarning(PARTS_LOAD, "unit '" + Name + "': '" + LOST_PARTS + "' names '" + name
                                       + "', which is no part it can lose; skipped");
            continue;
        }
        const std::string remains = readChildValue<StringAttribute>(entry, "Remains", std::string(), false, PARTS_LOAD);
        part->leaveRemains(remains);
        removeComponent(name, true);
        LostParts.push_back({name, remains});
    }
}

void TLUnit::saveCarriedPart(const ObjectAttributeRef& node) const
{
    node->removeChild(CARRIED_PART);
    for (const TLUnitComponent* component : Components)
    {
        const auto* part = dynamic_cast<const TLUnitMeshComponent*>(component);
        if (part == nullptr || part->mTemplateName == TemplateName || !part->mOwnNode || part->mSceneNode == nullptr)
            continue;
        const ObjectAttributeRef carried(node->createChild(ATTR_OBJECT, CARRIED_PART));
        writeChildValue<StringAttribute>(carried, "Template", part->mTemplateName);
        writeChildValue<StringAttribute>(carried, "Part", part->mFullName);
        if (!part->mBuiltFromTemplate.empty())
        {
            writeChildValue<StringAttribute>(carried, "SourceTemplate", part->mBuiltFromTemplate);
            writeChildValue<StringAttribute>(carried, "SourcePort", part->mBuiltFromPath);
        }
        carried->addChild(writeVector3("Position", part->mSceneNode->getPosition()));
        carried->addChild(writeQuaternion("Orientation", part->mSceneNode->getOrientation()));
        return;
    }
}

void TLUnit::loadCarriedPart(const ObjectAttributeRef& node)
{
    const ObjectAttributeRef carried = objectChild(node, CARRIED_PART, false, PARTS_LOAD);
    if (!carried || theTLUnitManager == nullptr)
        return;
    const std::string templateName =
        readChildValue<StringAttribute>(carried, "Template", std::string(), false, PARTS_LOAD);
    const std::string path = readChildValue<StringAttribute>(carried, "Part", std::string(), false, PARTS_LOAD);
    const std::string source =
        readChildValue<StringAttribute>(carried, "SourceTemplate", std::string(), false, PARTS_LOAD);
    const std::string sourcePort =
        readChildValue<StringAttribute>(carried, "SourcePort", std::string(), false, PARTS_LOAD);
    const ObjectAttributeRef port = carriedPartPort(templateName, path, source, sourcePort);
    const std::string name = lastPathName(path);
    auto* part = port && !name.empty() ? dynamic_cast<TLUnitMeshComponent*>(buildCarriedPart(*this, port, name))
                                       : nullptr;
    if (part == nullptr || !part->mOwnNode)
    {
        logWarning(PARTS_LOAD, "wreck '" + Name + "': the part '" + path + "' of template '"
                                   + (source.empty() ? templateName : source) + "' it carried cannot be built; "
                                   + "it stays empty");
        if (part != nullptr)
            removeComponent(part->mName, true);
        return;
    }
    nameAsPartOf(*part, path, templateName);
    if (!source.empty())
        part->markBuiltFrom(source, sourcePort);
    part->hangOnDebris(*this);
    const Ogre::Vector3 position = readVector3(objectChild(carried, "Position", false, PARTS_LOAD), Ogre::Vector3::ZERO);
    const Ogre::Quaternion turn =
        readQuaternion(objectChild(carried, "Orientation", false, PARTS_LOAD), Ogre::Quaternion::IDENTITY);
    if (!OgreExt::isFinite(position) || !isTurn(turn))
        logWarning(PARTS_LOAD, "wreck '" + Name + "': the place of its part '" + path + "' is unusable; it sits at the "
                                   "wreck's origin");
    part->mSceneNode->setPosition(OgreExt::isFinite(position) ? position : Ogre::Vector3::ZERO);
    part->mSceneNode->setOrientation(isTurn(turn) ? turn : Ogre::Quaternion::IDENTITY);
    part->showDamagedMesh(*this);
}
