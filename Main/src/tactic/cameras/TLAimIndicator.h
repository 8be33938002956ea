#pragma once

#include "TLUnitWatch.h"
#include "TextConvert.h"

#include <OgreColourValue.h>
#include <OgreVector.h>

#include <string>

class TLUnit;

namespace Ogre
{
class Camera;
class Node;
class Overlay;
class OverlayElement;
}

// The sight of the unit a player steers from a cockpit camera: a picture
// centred on the screen point where the unit's weapon would hit, coloured by
// what lies under it, with that unit's or building's name, distance and
// health beside it.  The owning camera sets the unit, the aiming node and
// the mode and calls `update` once per frame; it reads back the unit under
// the sight.  The sight listens to its unit and falls inactive the moment
// the unit leaves the battle.  Picture only: nothing of the battle's logic
// reads it but through the owner's commands.  Main thread only.
class TLAimIndicator
{
public:
    enum Mode
    {
        FULL = 0,
        // The gun sight's neutral picture, the bomb sight not at all.
        INFORMATION_ONLY = 1,
        HIDDEN = 2
    };

    // The texts' colours: the local player's units, everybody else's, and
    // buildings.  The overview's cursor panel speaks the same way.
    static const Ogre::ColourValue OWN_COLOUR;
    static const Ogre::ColourValue OTHER_COLOUR;
    static const Ogre::ColourValue BUILDING_COLOUR;

    // The overlay is looked up by name; the camera is not owned.
    TLAimIndicator(Ogre::Camera* camera, const std::string& overlayName);
    virtual ~TLAimIndicator() = default;
    TLAimIndicator(const TLAimIndicator&) = delete;
    TLAimIndicator& operator=(const TLAimIndicator&) = delete;

    // The frame's work.
    virtual void update() = 0;
    void show(bool visible);
    // 500 straight ahead of the aiming node.
    Ogre::Vector3 getAimPoint() const;

    // Null makes the sight inactive.
    void setUnit(TLUnit* unit) { mUnit = unit; }
    TLUnit* getUnit() const { return mUnit.get(); }
    // The three elements by name; a missing one stays null (logged).
    void setElements(const std::string& sight, const std::string& name, const std::string& health);
    // The unit under the sight at the last frame that saw its aim point.
    TLUnit* getAimedUnit() const { return mAimedUnit.get(); }

    // Helpers the overview's cursor panel shares.  The size in pixels of
    // the camera's viewport, 1 by 1 without one.
    static Ogre::Vector2 windowSize(const Ogre::Camera* camera);
    // Null when missing, or without the engine's overlays.
    static Ogre::OverlayElement* findElement(const std::string& name);
    static Ogre::Overlay* findOverlay(const std::string& name);
    // Null elements are skipped.
    static void setShown(Ogre::OverlayElement* element, bool visible);
    // A missing overlay, or no mouse cursor, is skipped.
    static void setOverlayShown(const std::string& name, bool visible);
    static void setCursorShown(bool visible);
    // Caption and colour, and shown.
    static void setText(Ogre::OverlayElement* element, const StringW& text, const Ogre::ColourValue& colour);
    // The level's text of the key; the key without a level.
    static StringW tacticalText(const char* key);
    // Truncated towards zero.
    static StringW wholeNumber(float value);

    // Where the line of fire starts and points; not owned.
    Ogre::Node* AimingNode = nullptr;
    int SightMode = FULL;

protected:
    struct Target
    {
        StringW text;
        float health = 0.0f;
        Ogre::ColourValue colour = Ogre::ColourValue::White;
    };

    // False, with the sight inactive, once its unit is dead or gone.
    bool hasLiveUnit();
    // The point's place from the top-left corner of the screen, 0 to 1;
    // false for a point behind the camera or beyond its far clip.
    bool project(const Ogre::Vector3& point, Ogre::Vector2& screen) const;
    void placeSight(const Ogre::Vector2& screen) const;
    // The unit under the screen point, any player's, the sight's own left out.
    TLUnit* pick(const Ogre::Vector2& screen, float extraRadius, float minDistance, bool iconTest,
                 float percent) const;
    Target describe(const TLUnit& target) const;
    // A building within 2500 under the screen point, in blue; false without.
    bool describeBuilding(const Ogre::Vector2& screen, Target& out) const;
    void showOverlay(bool visible) const;

    Ogre::Camera* mCamera;
    Ogre::OverlayElement* mSight = nullptr;
    Ogre::OverlayElement* mName = nullptr;
    Ogre::OverlayElement* mHealth = nullptr;
    Ogre::Overlay* mOverlay = nullptr;
    TLUnitWatch mAimedUnit;

private:
    // Let go the moment the unit leaves the battle.
    TLUnitWatch mUnit;
};

// The gun sight on "TL/Debug/Aim": 500 ahead of the aiming node, green over
// the player's own units, red over others, blue over buildings.
class TLGunAimIndicator : public TLAimIndicator
{
public:
    // The overlay and its elements, which the overview's cursor panel and the
    // plane camera use as well.
    static constexpr const char* OVERLAY = "TL/Debug/Aim";
    static constexpr const char* PANEL = "TL/Debug/AimPanel";
    static constexpr const char* NAME_TEXT = "TL/Debug/AimPanelTargetName";
    static constexpr const char* HEALTH_TEXT = "TL/Debug/AimPanelTargetHealth";

    explicit TLGunAimIndicator(Ogre::Camera* camera);
    void setOwnElements() { setElements(PANEL, NAME_TEXT, HEALTH_TEXT); }
    void update() override;
};

// The bomb sight on "TL/Debug/BombAim": where a bomb released now would hit,
// taller the steeper the camera looks down on it; every unit under it is a
// target and shows red.
class TLBombAimIndicator : public TLAimIndicator
{
public:
    explicit TLBombAimIndicator(Ogre::Camera* camera);
    void update() override;
    // Panel heights looking level and straight down.
    static constexpr float LEVEL_HEIGHT = 16.0f;
    static constexpr float DOWN_HEIGHT = 64.0f;

private:
    float heightSeenFrom(const Ogre::Vector3& impact) const;
};
