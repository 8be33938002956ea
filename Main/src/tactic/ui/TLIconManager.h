#pragma once

#include "TLIconScreen.h"

#include <cstddef>
#include <list>
#include <map>
#include <optional>
#include <string>

namespace Ogre
{
class Camera;
class Overlay;
class OverlayContainer;
class OverlayElement;
class RenderTarget;
}

namespace OgreExt
{
class GuiElement;
}

class TLUnit;

// The panels that float over the ships and aircraft the player sees (name
// and distance), the arrows at the window's edge that point at units off
// the screen (with name, health and distance beside them), and the fading
// of a dead unit's icons.  One per battle, made and updated every frame by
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
    };

    static bool enabled();
    Frame makeFrame(Ogre::Camera& camera) const;
    void updateUnit(const std::string& name, TLUnit& unit, const Frame& frame);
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

    static inline std::optional<bool> msEnabled;
};

extern TLIconManager* theTLIconManager;
