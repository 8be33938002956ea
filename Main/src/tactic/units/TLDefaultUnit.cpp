/*
 * Lets the base constructor read the template first, then overrides flag, far model and squared
 * range.
 */
#include "TLDefaultUnit.h"

TLDefaultUnit::TLDefaultUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                             Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    Flags &= ~UF_IS_PLANE;
    IsLod4Enabled = false;
    VisibilityRangeSq = 1500.0f * 1500.0f;
}
