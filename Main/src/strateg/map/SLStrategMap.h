#pragma once

#include "ByteGrid.h"
#include "LuaObject.h"
#include "SLGridPathSearch.h"
#include "SLMapState.h"
#include "SLOptionSource.h"
#include "TrackedObject.h"
#include "ScriptGlobalOwner.h"

#include <OgreVector.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class BatchLine;
class MapOption;
class SLFish;
class SLFormation;
class SLMapOptions;
class SLZoneDrawing;

namespace Ogre
{
class SceneManager;
class SceneNode;
}

// The strategic board: its measures and the conversions between map points
// (x, y in map units; the world point (x, ·, y)), longitude and latitude, and
// the cells of the pass grid; the pass grid the routes walk and the zone
// grid that names each cell's zone (255 along borders, where the outlines
// decide); the zone drawings; the current input state; the map options by
// name; and the scripts' functions of the map.  One map at a time, reached
// through `theSLStrategMap`; while it lives it answers the world's option
// questions (SLOptionSource) and holds the module's map input (SLMapInput).  Main thread only.
class SLStrategMap : public ScriptGlobalOwner, public SLOptionSource, public SLMapInput
{
public:
    static constexpr const char* PASS_MAP_FILE = "../data/maps/StrategPassMap.map";
    static constexpr const char* ZONES_MAP_FILE = "../data/maps/ZonesMap.map";
    static constexpr const char* CONFIG_NODE = "StrategLevel.StrategMap";
    // Markers and bases stand this high over the board.
    static constexpr float OBJECT_HEIGHT = 5.0f;

    // Reads its measures from the configuration; a missing key or a size of 0
    // throws the engine's exception 8 naming the key, and nothing of the map
    // remains.  The scene manager and the parent node may be null (no scene
    // is built then).
    SLStrategMap(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parentNode);
    ~SLStrategMap() override;

    std::int32_t getWidth() const { return mWidth; }
    std::int32_t getHeight() const { return mHeight; }
    float getGeoWidth() const { return mGeoWidth; }
    float getGeoHeight() const { return mGeoHeight; }
    std::uint16_t getPassMapWidth() const { return mPassMapWidth; }
    std::uint16_t getPassMapHeight() const { return mPassMapHeight; }
    // Map units per kilometre.
    float getScale() const { return mScale; }
    // The mean of a pass-grid cell's width and height in map units.
    float getCellSize() const;
    Ogre::SceneManager* getSceneManager() const { return mSceneManager; }
    Ogre::SceneNode* getParentNode() const { return mParentNode; }
    Ogre::SceneNode* getMapRootNode() const { return mMapRootNode; }
    ByteGrid& getPassGrid() { return *mPassGrid; }
    const ByteGrid& getPassGrid() const { return *mPassGrid; }
    ByteGrid& getZoneGrid() { return *mZoneGrid; }
    const ByteGrid& getZoneGrid() const { return *mZoneGrid; }

    // The ground point (y = 0) on the view line through the cursor offset
    // (the module's getCursorOffset); (-1000, 0, -1000) without a camera.
    virtual Ogre::Vector3 screenToMap(float cx, float cy) const;
    SLGridCell mapToGridCell(const Ogre::Vector2& point) const;
    // The centre of the cell.
    Ogre::Vector2 gridCellToMap(const SLGridCell& cell) const;
    // False for a longitude or latitude outside the map's bounds.
    bool geoToMap(float longitude, float latitude, Ogre::Vector2& point) const;
    void mapToGeo(const Ogre::Vector2& point, float& longitude, float& latitude) const;
    static float distance2D(const Ogre::Vector2& a, const Ogre::Vector2& b) { return a.distance(b); }
    static Ogre::Vector3 mapPointToVector3(const Ogre::Vector2& point)
    {
        return Ogre::Vector3(point.x, OBJECT_HEIGHT, point.y);
    }
    static Ogre::Vector2 vector3ToMapPoint(const Ogre::Vector3& point) { return Ogre::Vector2(point.x, point.z); }

    // The zone of the world point (its y is ignored); -1 off the map or in
    // no zone.
    std::int32_t getZoneIdAt(const Ogre::Vector3& point) const;
    // The first drawing, in zone-id order, whose outline holds the point.
    std::shared_ptr<SLZoneDrawing> getZoneDrawingAt(const Ogre::Vector3& point) const;
    // The drawings indexed by zone id; empty entries are allowed.
    void setZoneDrawings(std::vector<std::shared_ptr<SLZoneDrawing>> drawings);
    std::shared_ptr<SLZoneDrawing> getZoneDrawing(std::int32_t zoneId) const;
    std::int32_t getZoneDrawingCount() const { return std::int32_t(mZoneDrawings.size()); }
    // Whether a marker's info panel or the hint lies at the point (relative
    // screen units): clicks there still belong to the map.
    bool isOverMapPanel(float x, float y) const;
    // Cells goal first (see SLGridPathSearch::search).
    bool findPath(const Ogre::Vector2& from, const Ogre::Vector2& to, std::vector<SLGridCell>& cells,
                  SLPathCostModel& costModel);
    // On the map and in a zone.
    bool isValidPosition(const Ogre::Vector2& point) const;

    // The markers (kept by SLFishManager; nothing without it).
    // One look step of every marker, in id order; once a strategic minute.
    void updateMarkerLooks();
    // The nearest visible marker on the view line through the cursor offset
    // (see screenToMap); with `battleOnly` the nearest battle's.  -1 for none.
    std::int32_t getFishIdAt(float cx, float cy, bool battleOnly) const;
    // The same, the nearest battle's while a Ctrl key is down.
    virtual std::int32_t getFishIdAt(float cx, float cy) const;
    // The first base, in id order, whose picking sphere the view line meets;
    // -1 for none or without a camera.
    virtual std::int32_t getBaseIdAt(float cx, float cy) const;
    // The visible formation markers whose world position shows inside the
    // pixel rectangle (its right and bottom edges excluded), in id order.
    std::vector<SLFish*> getFishesInRect(float x1, float y1, float x2, float y2) const;
    void centerCameraOnMapPoint(const Ogre::Vector2& point) const;

    // Takes the state, deletes the current one and runs the new one's
    // onEnter; a state that onEnter returns takes its place without its own
    // onEnter.  False (nothing changes) for null.
    bool setState(SLMapState* state) override;
    // Never null.
    SLMapState* getState() const override { return mState.get(); }

    // The option table: not owned; a second option of a name replaces the
    // first.
    void addOption(const std::string& name, MapOption* option);
    // Unknown names are ignored; the value's low byte is the switch.
    void setOption(const std::string& name, std::int32_t value);
    // False for unknown names.
    bool getOption(const std::string& name) const override;
    // Unknown names are ignored.
    void toggleOption(const std::string& name);
    // In the order the options were added.
    const std::vector<std::string>& getOptionNames() const { return mOptionNames; }

    std::int32_t getCaptureZoneId() const { return mCaptureZoneId; }
    std::int32_t getSelectedZoneId() const { return mSelectedZoneId; }
    void setSelectedZoneId(std::int32_t zoneId) { mSelectedZoneId = zoneId; }
    std::int32_t getSelectedBaseId() const { return mSelectedBaseId; }
    void setSelectedBaseId(std::int32_t baseId) { mSelectedBaseId = baseId; }
    bool isFormationSelectEnabled() const { return mFormationSelectEnabled; }
    // While off, selectFormation does nothing.
    void setFormationSelectEnable(bool enable) { mFormationSelectEnabled = enable; }

    // The selected formations; a formation that goes leaves the set by
    // itself.  Selecting shows the formation's selection look and route.
    void selectFormation(SLFormation* formation);
    // Taking the last one out puts the map back to "Starting"; when one is
    // left, the current state takes it up (its onEnter, whose answer is not
    // used).
    void deselectFormation(SLFormation* formation);
    void deselectAll();
    // Deselects the formation and takes it out of the set without touching
    // the current state (what a state leaving the map may do).
    void dropFromSelection(SLFormation* formation);
    // The first of the set (in id order), null when none is selected.
    SLFormation* getSelectedFormation() const;
    std::size_t getSelectedCount() const { return mSelection.size(); }
    // In id order; a copy, so the walk may change the selection.
    std::vector<SLFormation*> getSelectedFormations() const;

    // The board's scene (built by the constructor when there is a scene).
    // The chart's segment `number` of `columns` per row: its entity,
    // material and texture names and the world square it covers.
    struct Segment
    {
        std::string entity;
        std::string material;
        std::string texture;
        std::int32_t row;
        std::int32_t column;
        Ogre::Vector2 minimum;
        Ogre::Vector2 maximum;
    };
    static constexpr std::int32_t SEGMENT_SIZE = 512;
    static Segment getSegment(std::int32_t number, std::int32_t columns, bool secondSet);
    static constexpr const char* OUTLINE_FILE = "../data/graphics/strategic_level/map/misc/S_map.obj";
    // Hangs the board under the scene's root or takes it off (while a base
    // window is open); asking twice for the same changes nothing.
    void showMap(bool shown);
    // Base pictures and routes keep their size on screen as the camera
    // climbs.
    void rescaleMapObjects();
    // A script's figure on the board; a second call of one name moves it.
    void createDecoration(const std::string& name, const std::string& mesh, float x, float y, float z, float angle);
    // The same in the colours of `player` (its first letter starts the material).
    void createDecorFish(const std::string& player, const std::string& name, const std::string& mesh, float x,
                         float y, float z, float angle);
    const std::vector<Ogre::SceneNode*>& getPencils() const { return mPencils; }
    const std::vector<Ogre::SceneNode*>& getCompasses() const { return mCompasses; }

    // The scripts' functions.
    bool setMapState(const std::string& name, const LuaObject& argument);
    std::string getMapMode() const;

private:
    // The view line through the cursor offset; false without a camera.
    bool getViewLine(float cx, float cy, Ogre::Vector3& origin, Ogre::Vector3& direction) const;
    void registerScriptFunctions();
    void readConfiguration();
    void loadGrids();
    void buildNodes(Ogre::SceneManager* sceneManager, Ogre::SceneNode* parentNode);
    void buildScene();
    void createSubMap();
    void createMap(bool secondSet, std::int32_t columns, std::int32_t rows);
    void createMapZones();
    void readZoneOutlines();
    void createLineBatches();
    void destroyLineBatches();
    void destroySceneObjects();
    Ogre::SceneNode* makeDecorationNode(const std::string& name, const std::string& mesh);
    void rescaleBaseMarkers(float scale) const;
    void createDecorationImpl(const std::string& name, const std::string& mesh, float x, float y, float z,
                              float angle);
    void createDecorFishImpl(const std::string& player, const std::string& name, const std::string& mesh, float x,
                             float y, float z, float angle);
    void setCaptureZoneIdImpl(const LuaObject& position);
    std::int32_t getZoneIdImpl(const LuaObject& position) const;
    std::int32_t getBaseIdImpl(const LuaObject& position) const;
    void setOptionImpl(const std::string& name, std::int32_t value);
    std::int32_t getOptionImpl(const std::string& name) const;
    std::int32_t getSelectedBaseIdImpl() const { return mSelectedBaseId; }
    void selectFormationImpl(const LuaObject& formation);
    void setFormationSelectEnableImpl(bool enable) { setFormationSelectEnable(enable); }

    Ogre::SceneManager* mSceneManager = nullptr;
    std::vector<std::shared_ptr<SLZoneDrawing>> mZoneDrawings;
    std::int32_t mWidth = 0;
    std::int32_t mHeight = 0;
    float mGeoWidth = 0.0f;
    float mGeoHeight = 0.0f;
    std::uint16_t mPassMapWidth = 0;
    std::uint16_t mPassMapHeight = 0;
    float mScale = 0.0f;
    Ogre::SceneNode* mParentNode = nullptr;
    Ogre::SceneNode* mMapRootNode = nullptr;
    std::unique_ptr<ByteGrid> mPassGrid;
    std::unique_ptr<ByteGrid> mZoneGrid;
    std::unique_ptr<SLMapState> mState;
    std::unique_ptr<SLGridPathSearch> mPathSearch;
    float mLeft = 0.0f;
    float mTop = 0.0f;
    float mRight = 0.0f;
    float mBottom = 0.0f;
    std::int32_t mSelectedZoneId = -1;
    std::int32_t mSelectedBaseId = -1;
    std::map<std::string, MapOption*> mOptions;
    std::vector<std::string> mOptionNames;
    std::unique_ptr<SLMapOptions> mOwnOptions;
    std::vector<std::unique_ptr<BatchLine>> mBorderLines;
    std::vector<Ogre::SceneNode*> mPencils;
    std::vector<Ogre::SceneNode*> mCompasses;
    std::int32_t mCaptureZoneId = -1;
    bool mFormationSelectEnabled = true;
    TrackedObject mSelection;
};

extern SLStrategMap* theSLStrategMap;
