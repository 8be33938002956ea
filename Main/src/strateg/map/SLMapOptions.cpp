/*
 * Turns the map's named switches into actions: an option's apply reads its value and brings the
 * map, a manager or the level host into line with it. The grid and the debug planes are built when
 * switched on and destroyed when switched off, whereas the zone nodes are only hung up or taken
 * down. Options that work through a manager leave that part out while the manager does not exist.
 * SLMapOptions makes and owns the options, and addTo hands the map plain pointers to them.
 */
#include "SLMapOptions.h"

#include "Grid.h"
#include "Log.h"
#include "SLBaseInfoManager.h"
#include "SLFishInfoManager.h"
#include "SLGridMap.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLPlayer.h"
#include "SLStrategMap.h"
#include "SLWeatherManager.h"
#include "SLZoneDrawing.h"
#include "Text3DManager.h"

#include "OgreExt/EngineCodes.h"

#include <OgreCamera.h>
#include <OgreEntity.h>
#include <OgreImage.h>
#include <OgreMeshManager.h>
#include <OgreRoot.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTextureManager.h>

namespace
{
const char* const DEBUG_PLANE_BUILD = "SLDebugPlaneMapOption::build";
const float MAP_LAYER_HEIGHT = 2.0f;
const float MAP_LABEL_RISE = 2.0f;
const Ogre::uint8 MAP_DEBUG_QUEUE = 90;

// An engine error of a node that is not there is no error here.
Ogre::SceneNode* findMapChild(Ogre::SceneNode* parent, const std::string& name)
{
    if (parent == nullptr)
        return nullptr;
    // Only direct children are looked at; a node of this name deeper down or detached is not
    // found.
    for (Ogre::Node* child : parent->getChildren())
        if (child->getName() == name)
            return static_cast<Ogre::SceneNode*>(child);
    return nullptr;
}

// Subtracted from a point, this moves the origin by half the map's size, from a corner to the
// middle.
Ogre::Vector3 mapRootOffset(const SLStrategMap& map)
{
    return Ogre::Vector3(float(map.getWidth() / 2), 0.0f, float(map.getHeight() / 2));
}
}

void SLValueMapOption::apply()
{
    if (!mTutorialFlag.empty() && SLLevelHost::get() != nullptr)
        SLLevelHost::get()->setTutorialFlag(mTutorialFlag, getValue());
}

Ogre::SceneNode* SLLayerMapOption::findLayerNode() const
{
    return findMapChild(mMap.getMapRootNode(), mNodeName);
}

void SLLayerMapOption::apply()
{
    if (mMap.getSceneManager() == nullptr || mMap.getMapRootNode() == nullptr)
        return;
    // The node's presence is the only record that the layer exists. A build that made nothing
    // leaves no node, so the next apply with the switch on tries again.
    Ogre::SceneNode* node = findLayerNode();
    if (node != nullptr && !getValue())
    {
        mMap.getMapRootNode()->removeChild(node);
        remove(*node);
    }
    else if (node == nullptr && getValue())
        build();
}

void SLGridMapOption::build()
{
    Ogre::SceneManager* scene = mMap.getSceneManager();
    auto grid = std::make_unique<Grid>("rGrid", Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f), float(mMap.getWidth()),
                                       float(mMap.getHeight()), mMap.getPassMapWidth(), mMap.getPassMapHeight(),
                                       Ogre::Vector3::NEGATIVE_UNIT_Z, Ogre::ColourValue(0.5f, 0.5f, 0.5f, 1.0f));
    Ogre::SceneNode* node = scene->createSceneNode(mNodeName);
    // The node does not own what is attached to it, so remove has to delete the grid itself.
    node->attachObject(grid.release());
    node->setPosition(0.0f, MAP_LAYER_HEIGHT, 0.0f);
    mMap.getMapRootNode()->addChild(node);
}

void SLGridMapOption::remove(Ogre::SceneNode& node)
{
    // Taking index 0 until nothing is left works however the others are reordered. The cast picks
    // the overload that takes an index.
    while (node.numAttachedObjects() > 0)
        delete node.detachObject(std::uint16_t(0));
    mMap.getSceneManager()->destroySceneNode(&node);
}

bool SLDebugPlaneMapOption::makeImage(Ogre::Image& image, float& gridWidth, float& gridHeight)
{
    if (mNodeName != "PassMap")
        return makeDangerImage(image, gridWidth, gridHeight);
    const ByteGrid& grid = mMap.getPassGrid();
    grid.fillImage(image);
    gridWidth = float(grid.getWidth());
    gridHeight = float(grid.getHeight());
    // An empty grid answers false, which also keeps build from dividing by zero.
    return gridWidth > 0.0f && gridHeight > 0.0f;
}

bool SLDebugPlaneMapOption::makeDangerImage(Ogre::Image& image, float& gridWidth, float& gridHeight)
{
    const SLPlayer* local = theSLMainAI != nullptr ? theSLMainAI->getMyPlayer() : nullptr;
    if (local == nullptr || !SLLevelHost::get()->drawWeightGrid(local->getDangerMap(), image))
    {
        // The warning comes once for each option object, yet every later build tries to draw the
        // grid again.
        if (!mMissingGridLogged)
            logWarning(DEBUG_PLANE_BUILD, "no danger grid of the local player to draw: the " + mNodeName
                                              + " layer stays empty");
        mMissingGridLogged = true;
        return false;
    }
    gridWidth = float(local->getDangerMap().getWidth());
    gridHeight = float(local->getDangerMap().getHeight());
    return gridWidth > 0.0f && gridHeight > 0.0f;
}

void SLDebugPlaneMapOption::build()
{
    Ogre::Image image;
    float gridWidth = 0.0f;
    float gridHeight = 0.0f;
    if (!makeImage(image, gridWidth, gridHeight))
        return;
    const float width = float(mMap.getWidth());
    const float height = float(mMap.getHeight());
    // The image may be larger than the grid, so the plane grows by the same share and a cell keeps
    // its size on the map. With a grid 64 wide, an image 96 wide and a map 1000 wide, the extra is
    // (96 / 64 - 1) * 1000 = 500 and the plane is 1500 wide.
    const auto extraWidth = std::int32_t((float(image.getWidth()) / gridWidth - 1.0f) * width);
    const auto extraHeight = std::int32_t((float(image.getHeight()) / gridHeight - 1.0f) * height);
    const Ogre::String& group = Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME;
    Ogre::MeshManager::getSingleton().createPlane(mNodeName, group, Ogre::Plane(Ogre::Vector3::UNIT_Y, 0.0f),
                                                  width + float(extraWidth), height + float(extraHeight), 1, 1, true, 1,
                                                  1.0f, 1.0f, Ogre::Vector3::NEGATIVE_UNIT_Z);
    Ogre::SceneManager* scene = mMap.getSceneManager();
    // Mesh, entity and node all carry the layer's name, by which remove finds the first two again.
    Ogre::Entity* entity = scene->createEntity(mNodeName, mNodeName);
    entity->setMaterialName("SL/Debug/" + mNodeName);
    // Queue 90 is drawn after Ogre's main queue, 50, and before its overlays, 100.
    entity->setRenderQueueGroup(MAP_DEBUG_QUEUE);
    // Pictures reach the screen only through a render system.
    if (Ogre::Root::getSingleton().getRenderSystem() != nullptr)
    {
        Ogre::TextureManager& textures = Ogre::TextureManager::getSingleton();
        // Each layer has a picture of its own, so the two can be shown at once.
        const std::string texture = mNodeName == "PassMap" ? std::string(TEXTURE) : mNodeName + ".tga";
        // The picture outlives the layer, since remove does not touch it. The old one has to go
        // before a new one is loaded under the same name.
        if (textures.resourceExists(texture, group))
            textures.remove(texture, group);
        textures.loadImage(texture, group, image);
    }
    Ogre::SceneNode* node = scene->createSceneNode(mNodeName);
    node->attachObject(entity);
    // The plane is centred on its node, so half the extra size brings its low edges back to the
    // map's: in the example above it runs from -500 to 1000 and not from -750 to 750.
    node->setPosition(float(extraWidth / 2), MAP_LAYER_HEIGHT, float(extraHeight / 2));
    mMap.getMapRootNode()->addChild(node);
}

void SLDebugPlaneMapOption::remove(Ogre::SceneNode& node)
{
    Ogre::SceneManager* scene = mMap.getSceneManager();
    // Destroying the node only detaches the entity, which is then destroyed by name. The mesh goes
    // as well, or the next build could not create one under that name.
    scene->destroySceneNode(&node);
    if (scene->hasEntity(mNodeName))
        scene->destroyEntity(mNodeName);
    Ogre::MeshManager::getSingleton().remove(mNodeName, Ogre::ResourceGroupManager::DEFAULT_RESOURCE_GROUP_NAME);
}

void SLNodeMapOption::apply()
{
    Ogre::SceneManager* scene = mMap.getSceneManager();
    Ogre::SceneNode* parent = mUnderParent ? mMap.getParentNode() : mMap.getMapRootNode();
    if (scene == nullptr || parent == nullptr || !scene->hasSceneNode(mNodeName))
        return;
    Ogre::SceneNode* node = scene->getSceneNode(mNodeName);
    if (!getValue())
    {
        // The node is only detached and stays with the scene, so switching on finds it again by
        // name. One that hangs under some other parent is left there.
        if (node->getParent() == parent)
            parent->removeChild(node);
    }
    else if (node->getParent() == nullptr)
        parent->addChild(node);
}

void SLFishPanelsMapOption::apply()
{
    if (theSLFishInfoManager != nullptr)
        theSLFishInfoManager->setShown(getValue() != 0, mKind);
    // Runs without the manager too, so the tutorial flag still follows the value.
    SLValueMapOption::apply();
}

void SLBaseInfoMapOption::apply()
{
    if (theSLBaseInfoManager == nullptr)
        return;
    if (getValue())
        theSLBaseInfoManager->show(mWhat, mGroup);
    else
        theSLBaseInfoManager->hide(mWhat, mGroup);
}

void SLWeatherMapOption::apply()
{
    if (theSLWeatherManager == nullptr)
        return;
    if (getValue())
        theSLWeatherManager->show();
    else
        theSLWeatherManager->hide();
}

void SLZoneNamesMapOption::apply()
{
    if (theText3DManager == nullptr)
        return;
    // The rise is taken off the offset, and the offset off the centre, so the label ends up
    // higher. On a map of 1000 by 600 the offset is (500, -2, 300), and a centre at (700, 0, 200)
    // puts the label at (200, 2, -100).
    const Ogre::Vector3 offset = mapRootOffset(mMap) - Ogre::Vector3(0.0f, MAP_LABEL_RISE, 0.0f);
    for (std::int32_t zoneId = 0; zoneId < mMap.getZoneDrawingCount(); ++zoneId)
        if (const std::shared_ptr<SLZoneDrawing> drawing = mMap.getZoneDrawing(zoneId))
        {
            theText3DManager->setPosition(drawing->getLabel(), drawing->getCentre() - offset);
            theText3DManager->setVisible(drawing->getLabel(), getValue());
        }
    Ogre::SceneManager* scene = mMap.getSceneManager();
    if (scene != nullptr && scene->hasCamera("Camera"))
        theText3DManager->update(scene->getCamera("Camera"));
    // Set when the names are switched on; switching them off does not clear it.
    if (getValue() && SLLevelHost::get() != nullptr)
        SLLevelHost::get()->setTutorialFlag("options_zone_names_opt", true);
    // Works out the nodes' derived transforms now and not at the next rendered frame.
    if (scene != nullptr)
        scene->getRootSceneNode()->_update(true, false);
}

SLMapOptions::SLMapOptions(SLStrategMap& map)
{
    auto add = [this](const char* name, MapOption* option) { mOptions.emplace_back(name, option); };
    add("GridOpt", new SLGridMapOption(map));
    add("PassMapOpt", new SLDebugPlaneMapOption(map, "PassMap"));
    add("DangerMapOpt", new SLDebugPlaneMapOption(map, "DangerMap"));
    add("ZoneNamesOpt", new SLZoneNamesMapOption(map));
    add("ZonesOpt", new SLNodeMapOption(map, "Zones", false));
    add("ZBordersOpt", new SLNodeMapOption(map, "ZoneBorders", true));
    add("BaseFlagsOpt", new SLBaseInfoMapOption(SLBaseInfoManager::FLAGS, SLBaseInfoManager::ALL_BASES));
    add("BaseIconsOpt", new SLBaseInfoMapOption(SLBaseInfoManager::ICONS, SLBaseInfoManager::USER_BASES));
    add("FishFlagsOpt", new SLFishPanelsMapOption(SLFishInfoManager::PK_INFO, "options_fish_flags_opt"));
    add("FishIconsOpt", new SLFishPanelsMapOption(SLFishInfoManager::PK_ICONS, ""));
    add("VRangeOpt", new SLValueMapOption());
    add("WeatherOpt", new SLWeatherMapOption());
    for (const char* name : {"FindEnemyMsgOpt", "BigBattleOpt", "AutoSaveOpt", "HistoryMessagesOpt", "GovTasksOpt"})
        add(name, new SLValueMapOption());
}

SLMapOptions::~SLMapOptions() = default;

// Ownership stays here, so this object must live as long as the map uses its options.
void SLMapOptions::addTo(SLStrategMap& map)
{
    for (const auto& option : mOptions)
        map.addOption(option.first, option.second.get());
}
