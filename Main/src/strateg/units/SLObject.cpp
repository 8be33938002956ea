/*
 * Reads an object's type name and exchanges its owner, state flags and user name with an attribute
 * node.
 */
#include "SLObject.h"

#include "SLHelpers.h"

std::string SLObject::getTypeName() const
{
    return getStringAttribute(mTypeNode, "Type", std::string());
}

void SLObject::bindAttributes(const ObjectAttributeRef& node, bool load)
{
    if (!node)
        return;
    // Passes through 32 bits to suit the integer attribute; the cast back keeps the low eight.
    std::int32_t player = mPlayerId;
    exchangeChildValue<IntegerAttribute>(node, "PlayerId", player, load);
    mPlayerId = static_cast<std::uint8_t>(player);
    std::int32_t problems = static_cast<std::int32_t>(mProblems);
    exchangeChildValue<IntegerAttribute>(node, "Problems", problems, load);
    mProblems = static_cast<std::uint32_t>(problems);
    exchangeChildValue<WideStringAttribute>(node, "UserName", mUserName, load);
}
