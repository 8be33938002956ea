#pragma once

#include "TextConvert.h"

#include <OgreVector.h>

#include <cstdint>
#include <string>

namespace Ogre
{
class Entity;
class SceneManager;
class SceneNode;
}

// A base's figures on the strategic map: the marker, a picture in its
// owner's colours named "Pict" + the base's name; the base's name as a label
// lying on the map; and the ring of what the base sees, named by the base's
// name + "_VRange", which stands ready but hangs on the map only while it is
// shown.  All hang under the map's root node, whose origin is the board's
// centre.  Outside a strategic scene (no scene or no map root) nothing is
// drawn and every operation does nothing.  The base owns it.  Main thread
// only.
class SLBaseMarker
{
public:
    static constexpr const char* PICTURE_MESH = "BasePict";
    static constexpr const char* RANGE_MESH = "SL/VisibleRange";
    static constexpr const char* RANGE_MATERIAL = "SL/VisibleRange";
    static constexpr float MARKER_HEIGHT = 4.0f;
    static constexpr float RANGE_HEIGHT = 2.0f;
    // The radius of the ring's mesh, by which a radius scales it.
    static constexpr float RANGE_MESH_RADIUS = 31.0f;
    static constexpr std::uint8_t MARKER_QUEUE = 30;
    static constexpr std::uint8_t RANGE_QUEUE = 20;
    static constexpr std::uint16_t RANGE_PRIORITY = 5;

    // Where the figures are drawn: the scene, the map's root node, the map's
    // measures in cells and the size of map objects for the camera.
    struct Scene
    {
        Ogre::SceneManager* manager = nullptr;
        Ogre::SceneNode* mapRoot = nullptr;
        std::int32_t mapWidth = 0;
        std::int32_t mapHeight = 0;
        float objectScale = 1.0f;
    };
    // The strategic map's scene through the module, when there is one.
    static Scene currentScene();

    // `point` is the base's map position; `label` its name as shown.
    SLBaseMarker(const std::string& baseName, const Ogre::Vector2& point, const StringW& label, const Scene& scene);
    ~SLBaseMarker();
    SLBaseMarker(const SLBaseMarker&) = delete;
    SLBaseMarker& operator=(const SLBaseMarker&) = delete;

    bool isDrawn() const { return mMarkerNode != nullptr; }
    // A material name; empty while nothing is drawn.
    void setPicture(const std::string& material);
    std::string getPicture() const;

    // Shows a hidden ring scaled to the radius in map units.
    void showRange(float radius);
    void hideRange();
    // A shown ring takes the new radius; a hidden one stays hidden.
    void refreshRange(float radius);
    bool isRangeShown() const { return mRangeShown; }

    Ogre::SceneNode* getMarkerNode() const { return mMarkerNode; }
    Ogre::SceneNode* getRangeNode() const { return mRangeNode; }
    std::int32_t getLabelId() const { return mLabelId; }

private:
    void makeLabel(const StringW& text, const Ogre::Vector3& place);
    void makeMarker(const std::string& baseName, const Ogre::Vector3& place);
    void makeRange(const std::string& baseName, const Ogre::Vector3& place);

    Scene mScene;
    Ogre::Entity* mMarker = nullptr;
    Ogre::SceneNode* mMarkerNode = nullptr;
    Ogre::Entity* mRange = nullptr;
    Ogre::SceneNode* mRangeNode = nullptr;
    std::int32_t mLabelId = 0;
    bool mRangeShown = false;
};
