#pragma once

#include "ObjectAttribute.h"
#include "TextConvert.h"

#include <OgreVector.h>

#include <map>
#include <memory>
#include <string>

namespace Ogre
{
class Billboard;
class BillboardSet;
class Camera;
class SceneManager;
class SceneNode;
}

namespace OgreExt
{
class GuiElement;
}

// What indicators ask of the level around them.  Each answer defaults to
// "none" (no unit, no minimap, never paused, no camera, no window), so a
// level hands over only what it has; the tactical level overrides the parts
// whose subsystems it runs.
class QMIndicatorWorld
{
public:
    virtual ~QMIndicatorWorld() = default;

    // The position of the followed unit's node; false when the unit is gone
    // or dead (and always without units: the level that has them answers).
    virtual bool findUnitPosition(const std::string&, Ogre::Vector3&) const { return false; }
    // The strategic calendar's time scale is 0.
    virtual bool isCalendarPaused() const { return false; }
    // The active camera controller's camera, whose distance makes far
    // pictures grow; null without a controller manager.
    virtual const Ogre::Camera* getControllerCamera() const { return nullptr; }
    // The level's camera and its window, in which labels are placed.
    virtual const Ogre::Camera* getViewCamera() const { return nullptr; }
    virtual float getWindowWidth() const { return 0.0f; }
    virtual float getWindowHeight() const { return 0.0f; }
    // Minimap marks; -1 means no mark (no minimap).
    virtual int addBlinker(const Ogre::Vector3&) { return -1; }
    virtual void moveBlinker(int, const Ogre::Vector3&) {}
    virtual void removeBlinker(int) {}
    // The text of a key: the level's own table first, then the strategic
    // level's long texts; empty when neither knows it.
    virtual StringW getText(const std::string&) const { return StringW(); }
};

// Markers floating above points or units of a level: a bobbing picture that
// turns about the vertical towards the camera, optionally a label on screen
// above it and a minimap mark.  The manager owns its indicators by name and
// one billboard set per picture material (the sets belong to the scene
// manager).  Main thread only.
class QMIndicatorManager
{
public:
    struct Indicator;

    // `world` is not owned and may be null (every answer "none").  Sets
    // theQMIndicatorManager.
    QMIndicatorManager(Ogre::SceneManager* scene, const std::string& material, float defWidth, float defHeight,
                       QMIndicatorWorld* world = nullptr);
    // Empty sets are detached and destroyed; sets still holding pictures
    // are left to the scene manager.
    ~QMIndicatorManager();
    QMIndicatorManager(const QMIndicatorManager&) = delete;
    QMIndicatorManager& operator=(const QMIndicatorManager&) = delete;

    // An empty name gets a generated one; an indicator already under the
    // name is destroyed first.  Material "No" is an invisible 1 by 1 picture.
    std::string createIndicator(const Ogre::Vector3& point, std::string material, float amplitude, float dAngle,
                                float height, std::string name);
    // Follows the unit from the next update on.
    std::string createUnitIndicator(const std::string& unitName, const std::string& material, float amplitude,
                                    float dAngle, float height);
    void removeIndicator(const std::string& name);
    void setText(const std::string& name, const StringW& text);
    void setTextByKey(const std::string& name, const std::string& key);
    // `updates` -1 is unlimited; with `independFromPause` the count stops
    // while the strategic calendar is paused.
    void setLifetime(const std::string& name, int updates, bool independFromPause);
    // Pictures only; labels and minimap marks keep their state.
    void setVisible(bool visible);
    bool isVisible() const;

    void update();

    bool save(const ObjectAttributeRef& node) const;
    // Adds the saved indicators to those present.
    bool load(const ObjectAttributeRef& node);

    // An empty material becomes "GUI/Indicator" (also in the caller's
    // string); negative sizes take the defaults.
    Ogre::BillboardSet* ensureBillboardSet(std::string& material, float width, float height);

    const Indicator* getIndicator(const std::string& name) const;
    const std::map<std::string, std::unique_ptr<Indicator>>& getIndicators() const { return mIndicators; }
    Ogre::BillboardSet* getBillboardSet(const std::string& material) const;
    float getDefWidth() const { return mDefWidth; }
    float getDefHeight() const { return mDefHeight; }
    bool getMiniUpdate() const { return mMiniUpdate; }
    void setMiniUpdate(bool on) { mMiniUpdate = on; }

    struct Indicator
    {
        Ogre::Billboard* billboard = nullptr;
        Ogre::BillboardSet* set = nullptr;
        std::string material;
        float curAngle = 0.0f;
        float amplitude = 0.0f;
        float addHeight = 0.0f;
        float dAngle = 0.0f;
        std::string unitName;
        Ogre::Vector3 position = Ogre::Vector3::ZERO;
        float defAddHeight = 0.0f;
        int blinker = -1;
        StringW text;
        int vAlign = 0;
        OgreExt::GuiElement* label = nullptr;
        int updatesCountToDelete = -1;
        bool independFromPause = false;
    };

private:
    Indicator* find(const std::string& name) const;
    void applyText(Indicator& indicator, const StringW& text, int vAlign);
    // False when the indicator is to go.
    bool updateIndicator(Indicator& indicator);
    void resizeByDistance(Indicator& indicator);
    void placeLabel(Indicator& indicator);
    void destroyIndicator(Indicator& indicator);
    void saveIndicator(const Indicator& indicator, const ObjectAttributeRef& node) const;
    void loadIndicator(const std::string& material, const std::string& name, const ObjectAttributeRef& node);

    std::map<std::string, std::unique_ptr<Indicator>> mIndicators;
    std::map<std::string, Ogre::BillboardSet*> mBillboardSets;
    Ogre::SceneManager* mScene = nullptr;
    Ogre::SceneNode* mRootNode = nullptr;
    QMIndicatorWorld* mWorld = nullptr;
    float mDefWidth = 0.0f;
    float mDefHeight = 0.0f;
    bool mMiniUpdate = false;
};

// The manager constructed last; the tactical camera controllers reach the
// battle's indicators through it.
extern QMIndicatorManager* theQMIndicatorManager;
