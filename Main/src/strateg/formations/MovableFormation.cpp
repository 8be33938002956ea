#include "MovableFormation.h"

#include "SLGridPathFinder.h"

MovableFormation::MovableFormation(const ObjectAttributeRef& typeNode) : AbstractFormation(typeNode) {}

bool MovableFormation::setPathProfile(std::int32_t index)
{
    if (!theSLGridPathFinder)
        return false;
    mPathProfile = theSLGridPathFinder->getCostModel(index);
    mPathProfileIndex = mPathProfile ? index : -1;
    return mPathProfile != nullptr;
}
