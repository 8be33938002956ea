/*
 * Turns a living light about its own vertical axis by a fixed angle each step if its template
 * allows it, counts down its reload timers and leaves a dead one to TLUnit.
 */
#include "TLProjectorUnit.h"

#include "TLUnitTemplateInfo.h"

#include <OgreQuaternion.h>
#include <OgreSceneNode.h>

TLProjectorUnit::TLProjectorUnit(const std::string& name, const ObjectAttributeRef& templateNode,
                                 Ogre::SceneNode* parentNode)
    : TLUnit(name, templateNode, parentNode)
{
    Flags &= ~(UF_IS_PLANE | UF_SELECTABLE);
    // A sweeping light drawn at its far model everywhere would show no sweep.
    IsLod4Enabled = false;
}

bool TLProjectorUnit::update()
{
    if ((Flags & UF_REMOVE) != 0)
        return true;
    if (isDead())
        return TLUnit::update();
    const TLUnitTemplateInfo* info = getTemplateParams();
    if (info != nullptr && info->RadarCanRotate)
    {
        Ogre::SceneNode* node = getSceneNode();
        // Multiplying on the right turns the node about its own axis; 360 steps make 6.28 radians,
        // about one round.
        node->setOrientation(node->getOrientation()
                             * Ogre::Quaternion(Ogre::Radian(SWEEP_PER_STEP), Ogre::Vector3::UNIT_Y));
    }
    if (TimeToReloadBomb > 0)
        --TimeToReloadBomb;
    if (TimeToReloadTorpedo > 0)
        --TimeToReloadTorpedo;
    return graphUpdate();
}
