/*
 * Builds, colours and moves a formation's marker in the Ogre scene. The materials take their first
 * letter from the owner's name in setFormation, and the body's material name then serves as the
 * source for the cone's and the stand's. Blinking and fading work on separate copies of those two
 * materials, made on demand by prepareLook and dropped again by restoreLook. A new position goes
 * through isOverlapping first, and only a taken spot leads to the search for another and to a link
 * line.
 */
#include "SLFormationFish.h"

#include "AbstractFormation.h"
#include "BatchLine.h"
#include "LinesManager.h"
#include "Log.h"
#include "SLFishIcons.h"
#include "SLFishInfo.h"
#include "SLFishInfoManager.h"
#include "SLFishManager.h"
#include "SLFormation.h"
#include "SLFormationLookup.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLStrategMap.h"

#include "OgreExt/EngineCodes.h"

#include <OgreEntity.h>
#include <OgreMaterialManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreSubEntity.h>
#include <OgreTechnique.h>

#include <cmath>

namespace
{
const Ogre::uint8 RANGE_QUEUE = 20;
const Ogre::ushort RANGE_PRIORITY = 5;
// A fade at or below this opacity counts as finished, and updateLook then hides the formation.
const float FORMATION_FADE_END = 0.001f;

// With the owner "Red", "x_Cone" becomes "R_Cone"; an empty owner or material name changes
// nothing.
std::string withOwnerLetter(std::string material, const std::string& owner)
{
    if (!material.empty() && !owner.empty())
        material[0] = owner[0];
    return material;
}

void setLookColour(Ogre::Material& material, const Ogre::ColourValue& colour)
{
    Ogre::Technique* technique = material.getNumTechniques() > 0 ? material.getTechnique(0) : nullptr;
    if (technique != nullptr && technique->getNumPasses() > 0)
        technique->getPass(0)->setDiffuse(colour);
}
}

SLFormationFish::SLFormationFish(std::int32_t id, const std::string& mesh) : SLFish(id, mesh)
{
    // The cone first: a missing cone mesh leaves only the base to undo.
    mCone = mScene->createEntity(mName + "_Point", CONE_MESH);
    mPointNode = mScene->createSceneNode(mName + "_Point");
    mMapRoot->addChild(mPointNode);
    mPointNode->setPosition(mWorldPosition);
    mPointNode->attachObject(mCone);
    mPointNode->yaw(Ogre::Degree(90.0f), Ogre::Node::TS_LOCAL);
    // The range disc's node gets no parent here; showVisibleRange hangs it under the cone's node
    // and hideVisibleRange takes it off again.
    mRangeNode = mScene->createSceneNode(mName + "_VRange");
    mRangeEntity = mScene->createEntity(mName + "_VRange", RANGE_MESH);
    mRangeEntity->setRenderQueueGroupAndPriority(RANGE_QUEUE, RANGE_PRIORITY);
    mRangeEntity->setMaterialName("SL/VisibleRange");
    mRangeNode->attachObject(mRangeEntity);
    mRangeNode->setPosition(mWorldPosition);
    if (theSLFishInfoManager != nullptr)
    {
        theSLFishInfoManager->getInfo(id);
        theSLFishInfoManager->getIcons(id);
    }
}

SLFormationFish::~SLFormationFish()
{
    // Selection and range go first, while the nodes they hang on still exist; this also parts the
    // range node from the cone's node before both are destroyed.
    deselect();
    hideVisibleRange();
    if (theSLFishInfoManager != nullptr)
        theSLFishInfoManager->removePanels(mId);
    removeMaterial(mConeLook);
    removeMaterial(mStandLook);
    mPointNode->detachObject(mCone);
    mScene->destroyEntity(mCone);
    mRangeNode->detachObject(mRangeEntity);
    mScene->destroyEntity(mRangeEntity);
    mMapRoot->removeChild(mPointNode);
    mScene->destroySceneNode(mPointNode);
    mScene->destroySceneNode(mRangeNode);
    removeLink();
}

// Null without a lookup, while the id is still negative, or when the id finds nothing of this
// type, so callers must test the result each time.
AbstractFormation* SLFormationFish::findFormation() const
{
    SLFormationLookup* lookup = SLFormationLookup::get();
    if (lookup == nullptr || mFormationId < 0)
        return nullptr;
    return dynamic_cast<AbstractFormation*>(lookup->findFormation(mFormationId));
}

std::string SLFormationFish::materialPrefix() const
{
    // "R_Body" gives "R"; without an underscore find returns npos and the whole name is the
    // prefix.
    return mBaseMaterial.substr(0, mBaseMaterial.find('_'));
}

void SLFormationFish::setFormation(std::int32_t formationId)
{
    mFormationId = formationId;
    const AbstractFormation* formation = findFormation();
    // With no formation or no AI the owner stays empty: the body keeps its material, while stand
    // and cone get the plain "x_" names.
    const std::string owner = formation != nullptr && theSLMainAI != nullptr
                                  ? theSLMainAI->getPlayerName(formation->getPlayerId())
                                  : std::string();
    Ogre::SubEntity* body = mEntity->getSubEntity(0);
    mBaseMaterial = withOwnerLetter(body->getMaterialName(), owner);
    body->setMaterialName(mBaseMaterial);
    if (mEntity->getNumSubEntities() > 1)
        mEntity->getSubEntity(1)->setMaterialName(withOwnerLetter("x_Stand", owner));
    mCone->setMaterialName(withOwnerLetter("x_Cone", owner));
}

void SLFormationFish::prepareLook()
{
    SLFish::prepareLook();
    // A cone copy already made ends this, so startBlink and startFade can call it again; before
    // setFormation there is no base name to take the prefix from.
    if (mConeLook || mBaseMaterial.empty())
        return;
    const std::string prefix = materialPrefix();
    mConeLook = cloneLook(prefix + "_Cone", mName + "TmpPoint");
    if (mConeLook)
        mCone->setMaterial(mConeLook);
    mStandLook = cloneLook(prefix + "_Stand", mName + "TmpStand");
    if (mStandLook && mEntity->getNumSubEntities() > 1)
        mEntity->getSubEntity(1)->setMaterial(mStandLook);
}

void SLFormationFish::startBlink(float step)
{
    SLFish::startBlink(step);
    prepareLook();
    for (Ogre::MaterialPtr* look : {&mConeLook, &mStandLook})
        if (*look)
            (*look)->setSceneBlending(OgreExt::EngineCodes::sceneBlend(0));
}

void SLFormationFish::startFade(float opacity)
{
    SLFish::startFade(opacity);
    prepareLook();
    for (Ogre::MaterialPtr* look : {&mConeLook, &mStandLook})
    {
        if (!*look)
            continue;
        Ogre::Technique* technique = (*look)->getTechnique(0);
        if (technique != nullptr && technique->getNumPasses() > 0)
        {
            Ogre::ColourValue diffuse = technique->getPass(0)->getDiffuse();
            diffuse.a = opacity;
            technique->getPass(0)->setDiffuse(diffuse);
        }
        (*look)->setSceneBlending(OgreExt::EngineCodes::sceneBlend(0));
    }
}

void SLFormationFish::updateLook()
{
    SLFish::updateLook();
    // Tested after the base class has run, so an effect ended by its update is no longer applied
    // here.
    if (mLookMode == FL_NONE)
        return;
    if (mLookMode == FL_FADE && getOpacity() <= FORMATION_FADE_END)
    {
        restoreLook();
        if (AbstractFormation* formation = findFormation())
            formation->hide();
        return;
    }
    for (Ogre::MaterialPtr* look : {&mConeLook, &mStandLook})
    {
        if (!*look)
            continue;
        setLookColour(**look, mColour);
        setLookAlpha(**look, getOpacity());
    }
}

void SLFormationFish::restoreLook()
{
    SLFish::restoreLook();
    if (!mConeLook || !mStandLook)
        return;
    removeMaterial(mConeLook);
    removeMaterial(mStandLook);
    const std::string prefix = materialPrefix();
    mCone->setMaterialName(prefix + "_Cone");
    if (mEntity->getNumSubEntities() > 1)
        mEntity->getSubEntity(1)->setMaterialName(prefix + "_Stand");
}

// Visibility is set even without a formation, but then the marker stays where it was and no panel
// opens. Panels are shown for the local player's formations only.
void SLFormationFish::show()
{
    mVisible = true;
    mEntity->setVisible(true);
    mCone->setVisible(true);
    const AbstractFormation* formation = findFormation();
    if (formation == nullptr)
        return;
    setPosition(Ogre::Vector2(formation->getPosX(), formation->getPosY()));
    if (theSLFishInfoManager != nullptr && theSLMainAI != nullptr
        && formation->getPlayerId() == theSLMainAI->getMyPlayerId())
    {
        theSLFishInfoManager->getInfo(mId)->show();
        theSLFishInfoManager->getIcons(mId)->show();
    }
}

// Link and range disc hang on the line batch and the cone's node, not on the hidden entities, so
// each needs its own removal. With mVisible false, other markers no longer make way for this one.
void SLFormationFish::hide()
{
    mVisible = false;
    mEntity->setVisible(false);
    mCone->setVisible(false);
    removeLink();
    hideVisibleRange();
    hidePanels();
}

void SLFormationFish::rebuildIcons()
{
    if (theSLFishInfoManager == nullptr)
        return;
    SLFishIcons* icons = theSLFishInfoManager->getIcons(mId);
    if (icons->isShown())
        icons->refresh();
}

void SLFormationFish::placeWithPanels(const Ogre::Vector2& point)
{
    // placeAt comes first: the panels' height is added to mWorldPosition, which must already be
    // the new one.
    placeAt(point);
    if (theSLFishInfoManager == nullptr)
        return;
    const Ogre::Vector3 above = mWorldPosition + Ogre::Vector3(0.0f, SLFishPanel::HEIGHT_ABOVE_MAP, 0.0f);
    theSLFishInfoManager->getInfo(mId)->setWorldPosition(above);
    theSLFishInfoManager->getIcons(mId)->setWorldPosition(above);
}

// In a battle the info panel stays as it was: the battle's marker stands
// there instead.
void SLFormationFish::hidePanels()
{
    if (theSLFishInfoManager == nullptr)
        return;
    // A formation that is gone or of another type counts as not in battle, so its info panel is
    // hidden too.
    const auto* formation = dynamic_cast<const SLFormation*>(findFormation());
    if (formation == nullptr || formation->getBattleId() == -1)
        theSLFishInfoManager->getInfo(mId)->hide();
    theSLFishInfoManager->getIcons(mId)->hide();
}

bool SLFormationFish::isOverlapping(const Ogre::Vector2& point) const
{
    if (theSLFishManager == nullptr)
        return false;
    for (const auto& [id, other] : theSLFishManager->getFishes())
    {
        if (other.get() == this || !other->isVisible())
            continue;
        // Two circles overlap when their centres are no further apart than both radii together,
        // compared as squares to spare a root. Radii 20 and 30 reach 50: a centre 30 and 40 away
        // gives 2500 >= 2500, so touching counts.
        const float reach = mRadius + other->getRadius();
        if (reach * reach >= point.squaredDistance(other->getMapPosition()))
            return true;
    }
    return false;
}

// A free point is taken without asking the map; only a taken one must be valid, and an invalid one
// returns false with cone and marker unmoved.
bool SLFormationFish::setPosition(const Ogre::Vector2& point)
{
    if (!isOverlapping(point))
    {
        placeWithPanels(point);
        mPointNode->setPosition(mWorldPosition);
        return true;
    }
    if (theSLStrategMap == nullptr || !theSLStrategMap->isValidPosition(point))
        return false;
    mPointNode->setPosition(SLStrategMap::mapPointToVector3(point));
    Ogre::Vector2 spot;
    if (findFreeSpot(point, spot))
        moveLinkedTo(point, spot);
    else
    {
        // No room anywhere: the marker covers another rather than wander off.
        removeLink();
        placeWithPanels(point);
    }
    return true;
}

void SLFormationFish::moveLinkedTo(const Ogre::Vector2& point, const Ogre::Vector2& spot)
{
    setLink(SLStrategMap::mapPointToVector3(point), SLStrategMap::mapPointToVector3(spot));
    placeWithPanels(spot);
}
