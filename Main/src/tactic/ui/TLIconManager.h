#pragma once

#include "TLIconScreen.h"

#include <array>
#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace Ogre
{
class BillboardSet;
class Camera;
class Overlay;
class OverlayContainer;
class OverlayElement;
class RenderTarget;
class SceneNode;
}

namespace OgreExt
{
class GuiElement;
}

class TLUnit;

// The panels that float over the ships and aircraft the player sees (name
// and distance), the arrows at the window's edge that point at units off
// the screen (with name, health and distance beside them), the fading of a
// dead unit's icons, and two kinds of billboard in the scene: far markers
// (a symbol of kind and owner in front of a unit too small to find) and
// targeting hints (where to aim at a nearby enemy aircraft).  One per battle, made and updated every frame by
// the tactical level; `theTLIconManager` points at it while it lives.
// Entries are kept by unit name, so a unit made at a freed address never
// inherits another's icons.  Main thread only.
class TLIconManager
{
public:
    enum IconMode
    {
        IM_HIDE = 0,
        IM_SHOW_VISIBLES = 1,
        IM_SHOW_VISIBLES_AND_ARROWS = 2,
        IM_SHOW_ALL = 3,
        IM_HIDE_ALL = 4,
    };

    TLIconManager();
    ~TLIconManager();
    TLIconManager(const TLIconManager&) = delete;
    TLIconManager& operator=(const TLIconManager&) = delete;

    // Finds the overlay, its container and the window; true once all are
    // there, and at once after that.
    bool init();
    // The frame's icons for the units as `camera` sees them.
    void update(Ogre::Camera* camera);
    // Shows the mode's text (unless a script took the interface away) and
    // destroys every icon; the next update builds what the mode shows.
    // The current mode again changes nothing.
    void setMode(const int& mode);
    int getMode() const { return mMode; }
    void clearAll();
    void setHintRangeSquared(float range) { mHintRangeSquared = range; }
    float getHintRangeSquared() const { return mHintRangeSquared; }

    // Far markers: a row per owner (the last row also takes every owner
    // outside the rows), a shape per kind of unit.
    static constexpr int MARKER_ROWS = 9;
    static constexpr int MARKER_SHAPES = 10;
    // "TL/Selections/" + the row's colour name + the shape's suffix; a row
    // outside the rows is the last, a shape outside the shapes is 0.
    static std::string getMarkerMaterialName(int row, int shape);
    // The unit's marker shape; an aircraft found carrying a bomb or torpedo
    // is marked for good and keeps the bomber's shape once it has dropped it.
    static int getMarkerShape(TLUnit& unit);
    // Asks for the hints; the profile's difficulty and a network game's
    // rules may refuse them.  Off empties the hints at once.
    void setTargetingHints(bool on);
    bool getTargetingHints() const { return mTargetingHints; }
    // Markers are drawn depth / divisor wide; 0 is taken as 0.0001, and a
    // divisor that is no number is refused with a warning.
    void setFarIconSize(float divisor);
    float getFarIconSize() const { return mFarIconSize; }
    // While the player looks from his own ship's bridge, his ship gets no
    // marker: it would stand in front of the camera.
    void setCockpitMode(bool on) { mCockpitMode = on; }
    bool getCockpitMode() const { return mCockpitMode; }
    // The billboard sets; null until the first init that finds a scene.
    Ogre::BillboardSet* getHintSet() const { return mHintSet; }
    Ogre::BillboardSet* getMarkerSet(int row, int shape) const;
    // The colour names are read once per run; a test of other names
    // forgets those read.
    static void forgetColourNames() { msColourNames.reset(); }

    // What the frame shows of a unit; null when it has none.
    Ogre::OverlayElement* getIconPanel(const std::string& unit) const;
    Ogre::OverlayElement* getArrow(const std::string& unit) const;
    Ogre::OverlayElement* getArrowText(const std::string& unit) const;
    std::size_t getFadingCount() const { return mFading.size(); }
    bool isInitialised() const { return !mNeedsInit; }
    // Units looked at by the last update.
    std::size_t getUnitsVisited() const { return mUnitsVisited; }

    // "IconManagerEnabled" is read once per run; a test of another setting
    // forgets the value read.
    static void forgetEnabledSetting() { msEnabled.reset(); }

private:
    struct Element
    {
        OgreExt::GuiElement* gui = nullptr;
        std::string material;  // the clone, empty for texts
        Ogre::OverlayElement* overlay() const;
    };
    using ElementMap = std::map<std::string, Element>;
    // What one frame knows besides the unit.
    struct Frame
    {
        const Ogre::Camera* camera = nullptr;
        Ogre::Matrix4 screen;
        Ogre::Vector3 eye;
        Ogre::Vector3 direction;
        float width = 0.0f;
        float height = 0.0f;
        const TLUnit* aimed = nullptr;
        const TLUnit* player = nullptr;
        bool network = false;
        std::u16string distanceUnit;
        // Far markers: the camera's right, a Shift key held (every visible
        // unit gets its marker), the local player and his side.
        Ogre::Vector3 right;
        bool allMarkers = false;
        int myPlayer = 0;
        int mySide = 0;
    };

    static bool enabled();
    Frame makeFrame(Ogre::Camera& camera) const;
    void updateUnit(const std::string& name, TLUnit& unit, const Frame& frame);
    // The unit's far marker and targeting hint of the frame.
    void updateFarMarker(TLUnit& unit, const Frame& frame);
    void addHint(TLUnit& unit, const Frame& frame, float depth);
    bool markerWanted(const TLUnit& unit, const Frame& frame, float depth) const;
    void createBillboardSets();
    void clearBillboardSets();
    void destroyBillboardSets();
    void clearHints();
    void showIconPanel(const std::string& name, const TLUnit& unit, const Frame& frame, float depth);
    void showArrow(const std::string& name, const TLUnit& unit, const Frame& frame, float depth);
    void showArrowText(const std::string& name, const TLUnit& unit, const Frame& frame,
                       const Ogre::Vector2& arrowCentre, TLIconScreen::Edge edge, float alpha);
    // Entries of units the manager no longer holds.
    void dropLeftUnits();
    void runFading();
    std::string caption(const TLUnit& unit, const Frame& frame, const std::u16string& body) const;

    using Creator = Element* (TLIconManager::*)(const std::string&, const TLUnit&);
    // The unit's element of the map, made when it has none; null, logged
    // with `failure`, when it cannot be made.
    Element* takeOrCreate(ElementMap& map, const std::string& name, const TLUnit& unit, Creator create,
                          const char* failure);
    Element* createIconPanel(const std::string& name, const TLUnit& unit);
    Element* createArrow(const std::string& name, const TLUnit& unit);
    Element* createArrowText(const std::string& name, const TLUnit& unit);
    Element* createElement(ElementMap& map, const std::string& name, const std::string& prefix,
                           const std::string& templateName, const std::string& baseMaterial, bool noFog);
    // Destroyed now, or moved to the fading list; false without an entry.
    bool removeIconPanel(const std::string& name, bool destroyNow);
    bool removeArrow(const std::string& name, bool destroyNow);
    bool removeArrowText(const std::string& name, bool destroyNow);
    bool removeElement(ElementMap& map, const std::string& name, bool destroyNow);
    void removeAll(const std::string& name, bool destroyNow);
    void destroyElement(const Element& element);
    static void setElementAlpha(const Element& element, float alpha);
    static void setArrowLook(const Element& element, float alpha, float angleDegrees);

    ElementMap mIconPanels;
    std::list<Element> mFading;
    ElementMap mArrows;
    ElementMap mArrowTexts;
    TLIconScreen::AlphaLaw mLaw;
    float mHintRangeSquared = 200000.0f;
    bool mNeedsInit = true;
    int mMode = IM_HIDE;
    Ogre::Overlay* mOverlay = nullptr;
    Ogre::OverlayContainer* mContainer = nullptr;
    Ogre::RenderTarget* mRenderWindow = nullptr;
    std::size_t mUnitsVisited = 0;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::BillboardSet* mHintSet = nullptr;
    std::array<Ogre::BillboardSet*, MARKER_ROWS * MARKER_SHAPES> mMarkerSets{};
    float mFarIconSize = 50.0f;
    bool mTargetingHints = false;
    bool mCockpitMode = false;

    static inline std::optional<bool> msEnabled;
    static inline std::optional<std::array<std::string, MARKER_ROWS>> msColourNames;
};

extern TLIconManager* theTLIconManager;
