/*
 * Builds, moves between shown and hidden, and tears down the figures that stand for one base on
 * the strategic map. The constructor turns the base's map position into a place relative to the
 * map's root and makes the label, marker and ring from it. The marker node doubles as the sign
 * that drawing took place, and the other operations test for it directly or through mRangeShown.
 * The ring's node is kept off the scene graph until showRange attaches it, so mRangeShown must
 * change together with that attachment.
 */
#include "SLBaseMarker.h"

#include "ConfigValues.h"
#include "SLFishManager.h"
#include "SLLevelHost.h"
#include "SLRoute.h"
#include "SLStrategMap.h"
#include "Text3DManager.h"

#include <OgreEntity.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreStringConverter.h>
#include <OgreSubEntity.h>

namespace
{
const std::int32_t DEFAULT_LABEL_SIZE = 5;
const char* const DEFAULT_LABEL_COLOUR = "0 0 0";
// The label lies just below the marker's picture on the board.
const float LABEL_OFFSET = 16.0f;

Text3DParams baseLabelParams()
{
    const SLLevelHost* host = SLLevelHost::get();
    Text3DParams params;
    params.charHeight = static_cast<float>(
        getIntValue(host->getConfigValue("StrategLevel.SLBaseTextSize"), DEFAULT_LABEL_SIZE));
    params.colour = Ogre::StringConverter::parseColourValue(
        getStringValue(host->getConfigValue("StrategLevel.SLBaseTextColor"), DEFAULT_LABEL_COLOUR));
    return params;
}
}

SLBaseMarker::Scene SLBaseMarker::currentScene()
{
    Scene scene;
    // The default scene has null pointers, which the constructor takes as the sign to draw
    // nothing.
    if (theSLStrategMap == nullptr)
        return scene;
    const SLLevelHost* host = SLLevelHost::get();
    scene.manager = host->getSceneManager();
    scene.mapRoot = theSLStrategMap->getMapRootNode();
    scene.mapWidth = theSLStrategMap->getWidth();
    scene.mapHeight = theSLStrategMap->getHeight();
    scene.objectScale = host->getMapObjectScale();
    return scene;
}

SLBaseMarker::SLBaseMarker(const std::string& baseName, const Ogre::Vector2& point, const StringW& label,
                           const Scene& scene)
    : mScene(scene)
{
    if (mScene.manager == nullptr || mScene.mapRoot == nullptr)
        return;
    // The map's root stands over the board's centre cell.
    const Ogre::Vector3 place(point.x - float(mScene.mapWidth / 2), 0.0f, point.y - float(mScene.mapHeight / 2));
    makeLabel(label, place);
    makeMarker(baseName, place);
    makeRange(baseName, place);
}

SLBaseMarker::~SLBaseMarker()
{
    if (!isDrawn())
        return;
    // The engine throws for a node that is not a child: only a shown ring
    // hangs on the map.
    hideRange();
    // The ring's node has no parent after hideRange, so it is destroyed directly, while the
    // marker's node must first come off the map root.
    mRangeNode->detachObject(mRange);
    mScene.manager->destroyEntity(mRange);
    mScene.manager->destroySceneNode(mRangeNode);
    mMarkerNode->detachObject(mMarker);
    mScene.manager->destroyEntity(mMarker);
    mScene.mapRoot->removeChild(mMarkerNode);
    mScene.manager->destroySceneNode(mMarkerNode);
    // An id of 0 means that no label was made, and the text manager may be absent by now, so both
    // are tested.
    if (theText3DManager != nullptr && mLabelId != 0)
        theText3DManager->removeText(mLabelId);
}

void SLBaseMarker::makeLabel(const StringW& text, const Ogre::Vector3& place)
{
    if (theText3DManager == nullptr)
        return;
    mLabelId = theText3DManager->addText(text, baseLabelParams(), mScene.mapRoot);
    theText3DManager->setPosition(mLabelId, place + Ogre::Vector3(0.0f, 0.0f, LABEL_OFFSET));
    theText3DManager->setVisible(mLabelId, true);
}

void SLBaseMarker::makeMarker(const std::string& baseName, const Ogre::Vector3& place)
{
    // Must come before createEntity, which needs the mesh to exist under its name.
    SLRoute::makePictureMesh();
    // Ogre requires unique names for entities and for scene nodes, so two markers with the same
    // base name cannot live in one scene manager.
    const std::string name = "Pict" + baseName;
    mMarker = mScene.manager->createEntity(name, PICTURE_MESH);
    mMarker->setRenderQueueGroup(MARKER_QUEUE);
    mMarkerNode = mScene.manager->createSceneNode(name);
    mScene.mapRoot->addChild(mMarkerNode);
    mMarkerNode->attachObject(mMarker);
    mMarkerNode->setPosition(place.x, MARKER_HEIGHT, place.z);
    mMarkerNode->setScale(Ogre::Vector3(mScene.objectScale));
}

void SLBaseMarker::makeRange(const std::string& baseName, const Ogre::Vector3& place)
{
    SLFishManager::makeDiscMesh(RANGE_MESH);
    const std::string name = baseName + "_VRange";
    mRange = mScene.manager->createEntity(name, RANGE_MESH);
    // Ogre renders lower queue groups first, so the ring in group 20 is drawn before the marker in
    // group 30.
    mRange->setRenderQueueGroupAndPriority(RANGE_QUEUE, RANGE_PRIORITY);
    mRange->setMaterialName(RANGE_MATERIAL);
    mRangeNode = mScene.manager->createSceneNode(name);
    mRangeNode->attachObject(mRange);
    mRangeNode->setPosition(place.x, RANGE_HEIGHT, place.z);
}

void SLBaseMarker::setPicture(const std::string& material)
{
    if (mMarker != nullptr)
        mMarker->setMaterialName(material);
}

std::string SLBaseMarker::getPicture() const
{
    return mMarker != nullptr ? mMarker->getSubEntity(0)->getMaterialName() : std::string();
}

void SLBaseMarker::showRange(float radius)
{
    // Ogre throws when a node that already has a parent is added again, so a call for a shown ring
    // is ignored, its new radius included.
    if (!isDrawn() || mRangeShown)
        return;
    mScene.mapRoot->addChild(mRangeNode);
    // A radius of 62 gives a scale of 62 / 31 = 2, applied to x and z only so that the ring stays
    // flat.
    const float scale = radius / RANGE_MESH_RADIUS;
    mRangeNode->setScale(scale, 1.0f, scale);
    mRangeShown = true;
}

void SLBaseMarker::hideRange()
{
    if (!isDrawn() || !mRangeShown)
        return;
    mScene.mapRoot->removeChild(mRangeNode->getName());
    mRangeShown = false;
}

void SLBaseMarker::refreshRange(float radius)
{
    if (!mRangeShown)
        return;
    // showRange ignores a ring that is already shown, so it has to be hidden before it can take
    // the new radius.
    hideRange();
    showRange(radius);
}
