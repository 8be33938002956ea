#pragma once

#include "MapOption.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class SLStrategMap;

namespace Ogre
{
class Image;
class SceneNode;
}

// A switch that only steers the game: its readers look at the value.  Also
// the switches whose objects (base and marker panels, visible ranges,
// weather) are told of the value by their own managers as they are made.
class SLValueMapOption : public MapOption
{
public:
    // A non-empty tutorial flag follows the value.
    explicit SLValueMapOption(std::string tutorialFlag = std::string()) : mTutorialFlag(std::move(tutorialFlag)) {}
    void apply() override;

private:
    std::string mTutorialFlag;
};

// The layers that exist only while they are on (the coordinate grid and the
// debug planes): applying builds the layer when on and absent and removes it
// when off and present, so the layer always agrees with the value; toggling
// twice removes and rebuilds it.
class SLLayerMapOption : public MapOption
{
public:
    SLLayerMapOption(SLStrategMap& map, std::string nodeName) : mMap(map), mNodeName(std::move(nodeName)) {}
    void apply() override;
    // The layer's node under the map root, or null.
    Ogre::SceneNode* findLayerNode() const;

protected:
    virtual void build() = 0;
    virtual void remove(Ogre::SceneNode& node) = 0;

    SLStrategMap& mMap;
    std::string mNodeName;
};

// The grid of the pass grid's cells over the board ("nGrid").
class SLGridMapOption : public SLLayerMapOption
{
public:
    explicit SLGridMapOption(SLStrategMap& map) : SLLayerMapOption(map, "nGrid") {}

private:
    void build() override;
    void remove(Ogre::SceneNode& node) override;
};

// A picture of a grid laid on the board, one pixel per cell ("PassMap",
// "DangerMap").
class SLDebugPlaneMapOption : public SLLayerMapOption
{
public:
    SLDebugPlaneMapOption(SLStrategMap& map, const std::string& name) : SLLayerMapOption(map, name) {}

    static constexpr const char* TEXTURE = "PassMap.tga";

private:
    // False when there is nothing to show yet.
    bool makeImage(Ogre::Image& image, float& gridWidth, float& gridHeight);
    // The local player's danger grid, drawn by the host.
    bool makeDangerImage(Ogre::Image& image, float& gridWidth, float& gridHeight);
    void build() override;
    void remove(Ogre::SceneNode& node) override;

    bool mMissingGridLogged = false;
};

// The map's clouds and cyclones ("WeatherOpt"): shown while on.  Nothing
// while no campaign has weather.
class SLWeatherMapOption : public MapOption
{
public:
    void apply() override;
};

// The markers' info panels ("FishFlagsOpt") or icons panels ("FishIconsOpt")
// of all markers at once; the info panels' switch also sets its tutorial
// flag.
class SLFishPanelsMapOption : public SLValueMapOption
{
public:
    SLFishPanelsMapOption(std::int32_t kind, std::string tutorialFlag)
        : SLValueMapOption(std::move(tutorialFlag)), mKind(kind)
    {
    }
    void apply() override;

private:
    std::int32_t mKind;
};

// Shows or hides the bases' flags (what 0) or icons panels (what 1) of a
// group of bases.
class SLBaseInfoMapOption : public SLValueMapOption
{
public:
    SLBaseInfoMapOption(std::int32_t what, std::int32_t group) : mWhat(what), mGroup(group) {}
    void apply() override;

private:
    std::int32_t mWhat;
    std::int32_t mGroup;
};

// Hangs a node of the scene under its parent while on ("Zones", "ZoneBorders").
class SLNodeMapOption : public MapOption
{
public:
    // `underParent`: under the map's parent node, else under the map root.
    SLNodeMapOption(SLStrategMap& map, std::string nodeName, bool underParent)
        : mMap(map), mNodeName(std::move(nodeName)), mUnderParent(underParent)
    {
    }
    void apply() override;

private:
    SLStrategMap& mMap;
    std::string mNodeName;
    bool mUnderParent;
};

// The zones' name labels, placed over the drawings' centres.
class SLZoneNamesMapOption : public MapOption
{
public:
    explicit SLZoneNamesMapOption(SLStrategMap& map) : mMap(map) {}
    void apply() override;

private:
    SLStrategMap& mMap;
};

// The seventeen switches of the map, in the map's order, with their names.
class SLMapOptions
{
public:
    explicit SLMapOptions(SLStrategMap& map);
    ~SLMapOptions();

    // Adds every switch to the map's option table.
    void addTo(SLStrategMap& map);

private:
    std::vector<std::pair<std::string, std::unique_ptr<MapOption>>> mOptions;
};
