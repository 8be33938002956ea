/*
 * Builds the strategic board from the configuration and two grid files, then answers where things
 * lie on it. Conversions between map points, longitude and latitude, and grid cells rest on the
 * sizes and bounds read in the constructor, so these come before the grids, the path search and
 * the scene. A view line from the camera turns the cursor into a ground point, the zone grid turns
 * that point into a zone id, and the zone outlines settle border cells. The current input state
 * and the option table are kept here too, and scripts reach them through registered functions.
 */
#include "SLStrategMap.h"

#include "ConfigValues.h"
#include "LuaTableReaders.h"
#include "MapOption.h"
#include "SLLevelHost.h"
#include "SLMapOptions.h"
#include "SLMapStateMachine.h"
#include "SLStartingState.h"
#include "SLZone.h"
#include "SLZoneDrawing.h"
#include "SLZoneManager.h"

#include "BatchLine.h"

#include "OgreExt/Exception.h"

#include <OgreCamera.h>
#include <OgreOverlay.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <cmath>
#include <limits>

// Set first thing in the constructor, so code running during the build finds it non-null before
// the grids and the scene exist. It returns to null when the build fails and at the end of the
// destructor.
SLStrategMap* theSLStrategMap = nullptr;

namespace
{
const char* const MAP_CONSTRUCTOR = "SLStrategMap::SLStrategMap";
const std::int32_t MAP_NO_ZONE = -1;
const std::uint8_t MAP_BORDER_CELL = 255;
const float MAP_FULL_CIRCLE = 360.0f;
const float MAP_HALF_CIRCLE = 180.0f;
// Serves as both x and z when there is no camera. Being negative, it lies off the map, so
// getZoneIdAt answers -1 for it.
const float MAP_NO_POINT = -1000.0f;
// The pass map's sides are stored in 16 bits. Without this limit a side of 65536 would pass the
// size check and then be cast to 0.
const std::int32_t MAP_MAX_GRID_SIDE = std::numeric_limits<std::uint16_t>::max();

AttributeRef requiredMapValue(const std::string& key)
{
    const std::string path = std::string(SLStrategMap::CONFIG_NODE) + "." + key;
    AttributeRef value = SLLevelHost::get()->getConfigValue(path);
    if (!value)
        QM_THROW(8, "The configuration lacks " + path + ": the strategic map cannot be built", MAP_CONSTRUCTOR);
    return value;
}

// A size the map divides by: positive, and within `limit`.
std::int32_t requiredMapSize(const std::string& key, std::int32_t limit)
{
    const std::int32_t value = getIntValue(requiredMapValue(key), 0);
    if (value <= 0 || value > limit)
        QM_THROW(8, std::string("The configuration value ") + SLStrategMap::CONFIG_NODE + "." + key + " = "
                        + std::to_string(value) + " is no usable size: the strategic map cannot be built",
                 MAP_CONSTRUCTOR);
    return value;
}

// Unlike a size, a bound may be zero or negative, as western longitudes are. readConfiguration
// checks the four together once all are read.
float requiredMapBound(const std::string& key)
{
    return float(getFloatValue(requiredMapValue("GeographicBounds." + key), 0.0));
}
}

SLStrategMap::SLStrategMap(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parentNode)
{
    theSLStrategMap = this;
    try
    {
        registerScriptFunctions();
        mSceneManager = sceneManager;
        // getMapMode calls through mState without a null test, so a state has to be in place
        // before later build steps can ask for it.
        mState.reset(backToStarting());
        readConfiguration();
        loadGrids();
        // The last two arguments are one cell's width and height in map units: a width of 1000
        // over 250 cells gives 4. The cast to float keeps the fraction when the sizes don't divide
        // evenly.
        mPathSearch = std::make_unique<SLGridPathSearch>(mPassMapWidth, mPassMapHeight, float(mWidth) / mPassMapWidth,
                                                         float(mHeight) / mPassMapHeight);
        mOwnOptions = std::make_unique<SLMapOptions>(*this);
        mOwnOptions->addTo(*this);
        buildNodes(sceneManager, parentNode);
        if (mMapRootNode != nullptr)
            buildScene();
    }
    catch (...)
    {
        // C++ doesn't run the destructor of an object whose constructor throws. The members still
        // clean up after themselves, but the line batches and the global pointer have to be undone
        // here.
        destroyLineBatches();
        theSLStrategMap = nullptr;
        throw;
    }
    // Installed last, so option questions reach only a finished map and a failed build leaves no
    // dangling source behind.
    SLOptionSource::install(this);
}

SLStrategMap::~SLStrategMap()
{
    // Another source may have been installed in the meantime, and that one must stay.
    if (SLOptionSource::get() == this)
        SLOptionSource::install(nullptr);
    mZoneGrid.reset();
    if (mPathSearch)
        mPathSearch->release();
    mPathSearch.reset();
    mPassGrid.reset();
    // The state's destructor runs here with the grids and the path search already gone, so it must
    // not look up zones or routes. The map pointer, the option table and the scene are still there
    // for it.
    mState.reset();
    destroyLineBatches();
    destroySceneObjects();
    if (mSceneManager != nullptr && mMapRootNode != nullptr)
    {
        // Destroying a scene node doesn't destroy its children, which would stay with the scene
        // manager, so they go first.
        mMapRootNode->removeAndDestroyAllChildren();
        mSceneManager->destroySceneNode(mMapRootNode);
    }
    // The table holds plain pointers that it doesn't own, so it is emptied before mOwnOptions
    // destroys the map's own options.
    mOptions.clear();
    mOptionNames.clear();
    mOwnOptions.reset();
    mZoneDrawings.clear();
    if (theSLStrategMap == this)
        theSLStrategMap = nullptr;
}

// Ties each script name to the member that serves it. The usage text is written by hand, so a
// change to a member's parameters has to be repeated there.
void SLStrategMap::registerScriptFunctions()
{
    registerGlobalWithHelp("set_map_state", "[bool] set_map_state ([string] state, [any] argument)",
                           &SLStrategMap::setMapState);
    registerGlobalWithHelp("sl_get_map_mode", "[string] sl_get_map_mode ()", &SLStrategMap::getMapMode);
    registerGlobalWithHelp("sl_set_capture_zone_id", "sl_set_capture_zone_id ([table] position)",
                           &SLStrategMap::setCaptureZoneIdImpl);
    registerGlobalWithHelp("sl_get_selected_base_id", "[number] sl_get_selected_base_id ()",
                           &SLStrategMap::getSelectedBaseIdImpl);
    registerGlobalWithHelp("sl_get_zone_id", "[number] sl_get_zone_id ([table] position)",
                           &SLStrategMap::getZoneIdImpl);
    registerGlobalWithHelp("sl_get_base_id", "[number] sl_get_base_id ([table] position)",
                           &SLStrategMap::getBaseIdImpl);
    registerGlobalWithHelp("sl_map_option", "sl_map_option ([string] option, [number] value)",
                           &SLStrategMap::setOptionImpl);
    registerGlobalWithHelp("sl_get_map_option", "[number] sl_get_map_option ([string] option)",
                           &SLStrategMap::getOptionImpl);
    registerGlobalWithHelp("sl_create_decoration",
                           "sl_create_decoration ([string] name, [string] mesh, [number] x, [number] y, [number] z, "
                           "[number] angle)",
                           &SLStrategMap::createDecorationImpl);
    registerGlobalWithHelp("sl_create_decor_fish",
                           "sl_create_decor_fish ([string] player, [string] name, [string] mesh, [number] x, "
                           "[number] y, [number] z, [number] angle)",
                           &SLStrategMap::createDecorFishImpl);
    registerGlobalWithHelp("sl_select_formation", "sl_select_formation ([object] formation)",
                           &SLStrategMap::selectFormationImpl);
    registerGlobalWithHelp("sl_deselect_formations", "sl_deselect_formations ()", &SLStrategMap::deselectAll);
    registerGlobalWithHelp("sl_set_formation_select_enable", "sl_set_formation_select_enable ([bool] enable)",
                           &SLStrategMap::setFormationSelectEnableImpl);
}

void SLStrategMap::readConfiguration()
{
    const std::int32_t anySize = std::numeric_limits<std::int32_t>::max();
    mWidth = requiredMapSize("Width", anySize);
    mHeight = requiredMapSize("Height", anySize);
    mGeoWidth = float(requiredMapSize("GeoWidth", anySize));
    mGeoHeight = float(requiredMapSize("GeoHeight", anySize));
    mPassMapWidth = std::uint16_t(requiredMapSize("PassMapWidth", MAP_MAX_GRID_SIDE));
    mPassMapHeight = std::uint16_t(requiredMapSize("PassMapHeight", MAP_MAX_GRID_SIDE));
    // The mean of the horizontal and vertical units per kilometre, exact for both axes only when
    // the two ratios agree.
    mScale = (float(mWidth) / mGeoWidth + float(mHeight) / mGeoHeight) * 0.5f;
    mLeft = requiredMapBound("left");
    mTop = requiredMapBound("top");
    mRight = requiredMapBound("right");
    mBottom = requiredMapBound("bottom");
    // Longitudes run east from left through 180 to right, so left 100 and right -60 span 360 - 100
    // - 60 = 200 degrees. Both spans are divisors in geoToMap. The comparisons are negated so that
    // a NaN bound is refused as well.
    if (!(MAP_FULL_CIRCLE - mLeft + mRight > 0.0f) || !(mTop > mBottom))
        QM_THROW(8, std::string("The configuration value ") + CONFIG_NODE
                        + ".GeographicBounds spans no longitude or latitude: the strategic map cannot be built",
                 MAP_CONSTRUCTOR);
}

// Both grids are read with the pass grid's configured cells: a file of
// another size would make the searches, the lookups and the zone cells
// disagree, so it is refused and the grid keeps its zeros.
void SLStrategMap::loadGrids()
{
    mPassGrid = std::make_unique<ByteGrid>(mPassMapWidth, mPassMapHeight);
    mPassGrid->loadSameSize(PASS_MAP_FILE);
    mZoneGrid = std::make_unique<ByteGrid>(mPassMapWidth, mPassMapHeight);
    mZoneGrid->loadSameSize(ZONES_MAP_FILE);
}

void SLStrategMap::buildNodes(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parentNode)
{
    mParentNode = parentNode;
    // mMapRootNode stays null here, which makes the constructor skip buildScene and the destructor
    // skip the node removal.
    if (sceneManager == nullptr || parentNode == nullptr)
        return;
    if (parentNode->getParent() == nullptr)
        sceneManager->getRootSceneNode()->addChild(parentNode);
    // The root stands at the middle of the board, rounded down for odd sizes, so its children's
    // positions count from there and not from the map's corner.
    mMapRootNode = parentNode->createChildSceneNode(Ogre::Vector3(float(mWidth / 2), 1.0f, float(mHeight / 2)));
}

// The offsets lie on the near plane. An Ogre camera looks along -z with y upward, hence the two
// minus signs. The direction has unit length, and the distance test in getFishIdAt depends on
// that.
bool SLStrategMap::getViewLine(float cx, float cy, Ogre::Vector3& origin, Ogre::Vector3& direction) const
{
    if (mSceneManager == nullptr || !mSceneManager->hasCamera("Camera"))
        return false;
    const Ogre::Camera* camera = mSceneManager->getCamera("Camera");
    origin = camera->getDerivedPosition();
    const Ogre::Vector3 local(cx, -cy, -camera->getNearClipDistance());
    direction = camera->getDerivedOrientation() * local.normalisedCopy();
    return true;
}

Ogre::Vector3 SLStrategMap::screenToMap(float cx, float cy) const
{
    Ogre::Vector3 origin;
    Ogre::Vector3 direction;
    if (!getViewLine(cx, cy, origin, direction))
        return Ogre::Vector3(MAP_NO_POINT, 0.0f, MAP_NO_POINT);
    // In double precision: the board's far edge must come out where the
    // camera's own ground point lies.
    if (direction.y == 0.0f)
        return Ogre::Vector3(origin.x, 0.0f, origin.z);
    // The line meets the ground wherever its parameter falls, also behind.
    const double along = -double(origin.y) / double(direction.y);
    // With the camera 100 units up and direction.y at -0.5, along is 200, and x and z move 200
    // times the direction's share.
    return Ogre::Vector3(float(origin.x + direction.x * along), 0.0f, float(origin.z + direction.z * along));
}

// The sides are raised to at least 1 so that an empty grid can't cause a division by zero. Cells
// of 4 by 8 units give 6.
float SLStrategMap::getCellSize() const
{
    const float gridWidth = float(std::max<std::int32_t>(mPassGrid->getWidth(), 1));
    const float gridHeight = float(std::max<std::int32_t>(mPassGrid->getHeight(), 1));
    return (float(mWidth) / gridWidth + float(mHeight) / gridHeight) * 0.5f;
}

// The casts cut toward zero, so a point slightly left of the map still lands in column 0, and x
// equal to the width gives one column past the last. Callers that care must test the bounds first,
// as getZoneIdAt does.
SLGridCell SLStrategMap::mapToGridCell(const Ogre::Vector2& point) const
{
    const float gridWidth = float(mPassGrid->getWidth());
    const float gridHeight = float(mPassGrid->getHeight());
    return SLGridCell{std::int32_t(gridWidth * point.x / float(mWidth)),
                      std::int32_t(gridHeight * point.y / float(mHeight))};
}

// Works in whole map units, multiplying before dividing so that rounding doesn't add up across the
// cells; 64 bits keep the product from overflowing. With width 1000 and 250 columns, cell 3 gives
// 12 + 2 = 14, which mapToGridCell turns back into 3.
Ogre::Vector2 SLStrategMap::gridCellToMap(const SLGridCell& cell) const
{
    const std::int64_t gridWidth = std::max<std::int64_t>(mPassGrid->getWidth(), 1);
    const std::int64_t gridHeight = std::max<std::int64_t>(mPassGrid->getHeight(), 1);
    const std::int64_t x = std::int64_t(cell.x) * mWidth / gridWidth + std::int64_t((mWidth / gridWidth) * 0.5);
    const std::int64_t y = std::int64_t(cell.y) * mHeight / gridHeight + std::int64_t((mHeight / gridHeight) * 0.5);
    return Ogre::Vector2(float(x), float(y));
}

// The map runs east from `left` across the date line to the western
// longitude `right`.
bool SLStrategMap::geoToMap(float longitude, float latitude, Ogre::Vector2& point) const
{
    float dx = 0.0f;
    if (longitude >= 0.0f)
    {
        if (longitude < mLeft || longitude > MAP_HALF_CIRCLE)
            return false;
        dx = longitude - mLeft;
    }
    else
    {
        if (longitude > mRight || longitude < -MAP_HALF_CIRCLE)
            return false;
        // With left 100 and right -60, longitude -170 lies 90 degrees east of the left edge. On a
        // map 2000 wide that is 2000 * 90 / 200 = 900.
        dx = longitude + MAP_FULL_CIRCLE - mLeft;
    }
    if (latitude < mBottom || latitude > mTop)
        return false;
    // Measured down from the top, since map y grows southward.
    const float dy = mTop - latitude;
    point.x = float(mWidth) * dx / (MAP_FULL_CIRCLE - mLeft + mRight);
    point.y = float(mHeight) * dy / (mTop - mBottom);
    return true;
}

// The inverse of geoToMap, but without a bounds test: points off the map are extrapolated. With
// left 100, right -60 and width 2000, x = 900 first gives 190, which wraps to -170.
void SLStrategMap::mapToGeo(const Ogre::Vector2& point, float& longitude, float& latitude) const
{
    longitude = (MAP_FULL_CIRCLE - mLeft + mRight) * point.x / float(mWidth) + mLeft;
    if (longitude > MAP_HALF_CIRCLE)
        longitude -= MAP_FULL_CIRCLE;
    latitude = mTop - (mTop - mBottom) * point.y / float(mHeight);
}

std::int32_t SLStrategMap::getZoneIdAt(const Ogre::Vector3& point) const
{
    if (point.x < 0.0f || point.x >= float(mWidth) || point.z < 0.0f || point.z >= float(mHeight))
        return MAP_NO_ZONE;
    const SLGridCell cell = mapToGridCell(vector3ToMapPoint(point));
    std::uint8_t zone = 0;
    if (!mZoneGrid->getCell(cell.x, cell.y, zone))
        return MAP_NO_ZONE;
    // A zero byte is returned as zone 0, not as "no zone"; only the border value needs the
    // outlines.
    if (zone != MAP_BORDER_CELL)
        return zone;
    const std::shared_ptr<SLZoneDrawing> drawing = getZoneDrawingAt(point);
    return drawing ? drawing->getZoneId() : MAP_NO_ZONE;
}

std::shared_ptr<SLZoneDrawing> SLStrategMap::getZoneDrawingAt(const Ogre::Vector3& point) const
{
    // Empty entries are skipped, and the bounds are tested first so that contains runs only for
    // drawings near the point.
    for (const std::shared_ptr<SLZoneDrawing>& drawing : mZoneDrawings)
        if (drawing && drawing->isInBounds(point) && drawing->contains(point))
            return drawing;
    return nullptr;
}

void SLStrategMap::setZoneDrawings(std::vector<std::shared_ptr<SLZoneDrawing>> drawings)
{
    mZoneDrawings = std::move(drawings);
}

std::shared_ptr<SLZoneDrawing> SLStrategMap::getZoneDrawing(std::int32_t zoneId) const
{
    if (zoneId < 0 || std::size_t(zoneId) >= mZoneDrawings.size())
        return nullptr;
    return mZoneDrawings[std::size_t(zoneId)];
}

bool SLStrategMap::isOverMapPanel(float x, float y) const
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (overlays == nullptr)
        return false;
    // In these two overlays whatever element lies under the point counts, while in the main panel
    // below only the hint and its text do.
    for (const char* panels : {"SL/FishInfoOverlay", "SL/BaseFlagsOverlay"})
    {
        Ogre::Overlay* infoPanels = overlays->getByName(panels);
        if (infoPanels != nullptr && infoPanels->isVisible() && infoPanels->findElementAt(x, y) != nullptr)
            return true;
    }
    Ogre::Overlay* mainPanel = overlays->getByName("SL/MainPanel");
    if (mainPanel == nullptr || !mainPanel->isVisible())
        return false;
    const Ogre::OverlayElement* element = mainPanel->findElementAt(x, y);
    return element != nullptr && (element->getName() == "SL/GameHint" || element->getName() == "SL/GameHint/Hint");
}

bool SLStrategMap::findPath(const Ogre::Vector2& from, const Ogre::Vector2& to, std::vector<SLGridCell>& cells,
                            SLPathCostModel& costModel)
{
    return mPathSearch->search(mapToGridCell(from), mapToGridCell(to), cells, costModel);
}

// The point's y becomes the world z, as in all of the map's conversions.
bool SLStrategMap::isValidPosition(const Ogre::Vector2& point) const
{
    return getZoneIdAt(Ogre::Vector3(point.x, 0.0f, point.y)) != MAP_NO_ZONE;
}

void SLStrategMap::centerCameraOnMapPoint(const Ogre::Vector2& point) const
{
    SLLevelHost::get()->centerCameraOnGround(point.x, point.y);
}

bool SLStrategMap::setState(SLMapState* state)
{
    if (state == nullptr)
        return false;
    // The old state is deleted before the new one is stored, so its destructor finds getState()
    // null. With only the second reset it would already see its successor as the current state.
    mState.reset();
    mState.reset(state);
    if (SLMapState* replacement = mState->onEnter())
        mState.reset(replacement);
    return true;
}

void SLStrategMap::addOption(const std::string& name, MapOption* option)
{
    if (option == nullptr)
        return;
    // A name enters the list once, so replacing an option keeps its place in the order.
    if (mOptions.find(name) == mOptions.end())
        mOptionNames.push_back(name);
    mOptions[name] = option;
}

void SLStrategMap::toggleOption(const std::string& name)
{
    const auto found = mOptions.find(name);
    if (found != mOptions.end())
        found->second->toggle();
}

void SLStrategMap::setOption(const std::string& name, std::int32_t value)
{
    const auto found = mOptions.find(name);
    // Only the low byte is passed on, so 256 arrives as 0 and -1 as 255.
    if (found != mOptions.end())
        found->second->setValue(std::uint8_t(value & 0xFF));
}

bool SLStrategMap::getOption(const std::string& name) const
{
    const auto found = mOptions.find(name);
    return found != mOptions.end() && found->second->getValue();
}

bool SLStrategMap::setMapState(const std::string& name, const LuaObject& argument)
{
    if (theSLMapStateMachine == nullptr)
        return false;
    // Ownership passes to setState through the plain pointer. If no state was created, setState
    // refuses the null and the current state stays.
    return setState(theSLMapStateMachine->createState(name, argument).release());
}

std::string SLStrategMap::getMapMode() const
{
    return mState->getName();
}

void SLStrategMap::setCaptureZoneIdImpl(const LuaObject& position)
{
    const Ogre::Vector3 point = readVector3FromTable(position, Ogre::Vector3::ZERO);
    // getZoneIdAt ignores the height, which leaves a negative y free to mean "clear the capture
    // zone".
    mCaptureZoneId = point.y < 0.0f ? MAP_NO_ZONE : getZoneIdAt(point);
}

std::int32_t SLStrategMap::getZoneIdImpl(const LuaObject& position) const
{
    return getZoneIdAt(readVector3FromTable(position, Ogre::Vector3::ZERO));
}

std::int32_t SLStrategMap::getBaseIdImpl(const LuaObject& position) const
{
    // Goes from position to zone to base. The zone manager is asked even with -1 for a point off
    // the map, and an empty answer becomes -1.
    const std::shared_ptr<SLZone> zone = theSLZoneManager != nullptr
                                             ? theSLZoneManager->getZone(getZoneIdImpl(position))
                                             : std::shared_ptr<SLZone>();
    return zone ? zone->getBaseId() : -1;
}

void SLStrategMap::setOptionImpl(const std::string& name, std::int32_t value)
{
    setOption(name, value);
}

std::int32_t SLStrategMap::getOptionImpl(const std::string& name) const
{
    return getOption(name) ? 1 : 0;
}
