#include "TLUnitList.h"

#include "TLUnit.h"

namespace
{
constexpr std::size_t RESERVED_UNITS = 10;
}

TLUnitList::TLUnitList(std::int32_t player, const std::string& name, const ObjectAttributeRef& playerNode)
    : mPlayer(player), mName(name), mPlayerNode(playerNode)
{
    mUnits.reserve(RESERVED_UNITS);
    if (!mPlayerNode)
        mPlayerNode = makeObjectAttribute("Player");
    mPlayerNode->removeChild(mName);
    mMembers = getChildObject(mPlayerNode, mName, true);
}

TLUnitList::~TLUnitList()
{
    // Only the node this list made: a list stored again under the name
    // has already put its own there.
    const AttributeRef& current = mPlayerNode->getChild(mName);
    if (current && current.get() == mMembers.get())
        mPlayerNode->removeChild(mName);
}

void TLUnitList::addUnit(const SharedRef<TLUnit>& unit)
{
    if (!unit)
        return;
    mUnits.push_back(unit);
    createChildAttribute(mMembers, ATTR_STRING, unit->getNameRef());
}
