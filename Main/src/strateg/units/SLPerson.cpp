/*
 * Keeps a commander's own state (unit, formation, grade) beside the data node that supplies the
 * name, type and ratings. bindMembers moves the three members in either direction, so save and
 * load share the same keys. The person's name is the key both of the saved entry and of the data
 * node nested inside it.
 */
#include "SLPerson.h"

#include "SLHelpers.h"
#include "SLLevelHost.h"

SLPerson::SLPerson(const ObjectAttributeRef& data, int key) : mData(data), mKey(key)
{
}

SLPerson::~SLPerson() = default;

std::string SLPerson::getName() const
{
    return mData ? mData->getName() : std::string();
}

std::string SLPerson::getTypeName() const
{
    return getStringAttribute(mData, "Type", "");
}

int SLPerson::getRating(const std::string& name) const
{
    return getIntAttribute(mData, name, 0);
}

StringW SLPerson::getRankName() const
{
    const SLLevelHost* host = SLLevelHost::get();
    return host->getString(getStringAttribute(mData, "Rank", "")) + utf8ToUtf16(" ")
           + host->getTextString(getName());
}

void SLPerson::bindMembers(const ObjectAttributeRef& node, bool load)
{
    exchangeChildValue<IntegerAttribute>(node, "UnitId", mUnitId, load);
    exchangeChildValue<IntegerAttribute>(node, "FormationId", mFormationId, load);
    // Goes through a 32-bit local because the member is a byte; on loading only the low byte
    // stays, so 260 becomes 4.
    std::int32_t rank = mRank;
    exchangeChildValue<IntegerAttribute>(node, "Rank", rank, load);
    mRank = static_cast<std::uint8_t>(rank);
}

bool SLPerson::save(const ObjectAttributeRef& section) const
{
    if (!section || !mData)
        return false;
    const std::string name = getName();
    // Removes the earlier entry first, so nothing of an older save stays in it.
    section->removeChild(name);
    const ObjectAttributeRef node = getChildObject(section, name, true);
    const_cast<SLPerson*>(this)->bindMembers(node, false);
    node->addChild(mData);
    return true;
}

bool SLPerson::load(const ObjectAttributeRef& section)
{
    const std::string name = getName();
    const ObjectAttributeRef node = section ? getChildObject(section, name, false) : ObjectAttributeRef();
    if (!node)
        return false;
    bindMembers(node, true);
    const ObjectAttributeRef data = getChildObject(node, name, false);
    if (data)
        mData = data;
    return true;
}
