#pragma once

#include <OgreVector.h>

#include <cstdint>
#include <string>

class SLFormation;
class SLFormationFish;

namespace Ogre
{
class OverlayContainer;
class OverlayElement;
}

// A screen panel that follows a formation marker: an element of the overlay
// "SL/FishInfoOverlay" made from a template and named by the marker id.  It
// keeps only the marker id and looks the marker and its formation up at
// every use, so a formation that went meanwhile is noticed, never reached.
// The panel manager owns panels.  Main thread only.
class SLFishPanel
{
public:
    static constexpr const char* OVERLAY = "SL/FishInfoOverlay";
    // The panels stand this high above the map.
    static constexpr float HEIGHT_ABOVE_MAP = 70.0f;
    // Pixels between the marker's point on the screen and a panel's top.
    static constexpr float MARKER_LIFT = 30.0f;

    // Without the overlay or the template (logged once) the panel has no
    // element and shows nothing.
    SLFishPanel(std::int32_t markerId, const std::string& prefix, const std::string& templateName);
    virtual ~SLFishPanel();
    SLFishPanel(const SLFishPanel&) = delete;
    SLFishPanel& operator=(const SLFishPanel&) = delete;

    // Shown over the marker only with the panel's kind switched on, for a
    // formation not standing aside; one without units keeps its element
    // hidden.
    void show();
    void hide();
    // Stores the point, then updates the screen position.
    void setWorldPosition(const Ogre::Vector3& position);
    // Follows the marker on the screen; a formation that went since the last
    // update takes its panel along.
    void updateScreenPosition();
    virtual void refresh() {}

    // The marker of the id, when it is a formation marker; null otherwise.
    SLFormationFish* getMarker() const;
    // The formation of that marker; null when either is gone.
    SLFormation* getFormation() const;

    std::int32_t getMarkerId() const { return mMarkerId; }
    Ogre::OverlayContainer* getElement() const { return mElement; }
    const std::string& getName() const { return mName; }
    const Ogre::Vector3& getWorldPosition() const { return mWorldPosition; }
    bool isShown() const { return mShown; }
    void setShownFlag(bool shown) { mShown = shown; }

protected:
    // The panels of one kind go on and off together; a formation standing
    // where the kind is not shown keeps its panel hidden.
    virtual bool isKindSwitchedOn() const { return true; }
    virtual bool standsAside(const SLFormation&) const { return false; }
    // Pixels above the marker's own lift.
    virtual float extraLift() const { return 0.0f; }
    void showElement();
    void hideElement();
    // The projected point; false without an element.
    bool projectWorldPosition(Ogre::Vector2& pixel) const;
    // A material the data lacks leaves the element as it was (logged once):
    // the engine would throw.
    static void setElementMaterial(Ogre::OverlayElement& element, const std::string& material);
    // The element's child of `path` ("/Health"), or null.
    Ogre::OverlayElement* findChild(const std::string& path) const;

    std::string mName;
    Ogre::OverlayContainer* mElement = nullptr;

private:
    std::int32_t mMarkerId;
    Ogre::Vector3 mWorldPosition = Ogre::Vector3::ZERO;
    bool mShown = false;
};
