#pragma once

#include <OgreColourValue.h>
#include <OgreMaterial.h>
#include <OgreVector.h>

#include <cstdint>
#include <string>

namespace Ogre
{
class Entity;
class SceneManager;
class SceneNode;
}

// How a marker looks: as its material says, blinking, or fading out.
enum SLFishLook : std::int32_t
{
    FL_NONE = 0,
    FL_BLINK = 1,
    FL_FADE = 2
};

// A 3-D marker standing on the board for a formation, a battle or anything
// else a script puts there: its node and entity (both named "Fish" + id and
// hung on the map root), its map and world position and its look.  A
// changed look works on a clone of the marker's material, never on the
// shared one.  The entity carries the marker as its user object, so picking
// finds it.  The marker manager owns markers; whoever shows something keeps
// only the id.  Main thread only.
class SLFish
{
public:
    static constexpr float NO_POSITION = -1000.0f;

    // Builds the node and the entity in the level's scene (SLLevelHost);
    // throws the engine's exception when the mesh cannot be loaded.
    SLFish(std::int32_t id, const std::string& mesh);
    virtual ~SLFish();
    SLFish(const SLFish&) = delete;
    SLFish& operator=(const SLFish&) = delete;

    // Clones the base material for a changed look, once.
    virtual void prepareLook();
    virtual void show();
    virtual void hide();
    // One step of the blink or the fade; once a strategic minute.
    virtual void updateLook();
    // Off the map or outside every zone: false, the marker stays.
    virtual bool setPosition(const Ogre::Vector2& point);
    virtual void restoreLook();
    // `step`: the change of opacity per look step.
    virtual void startBlink(float step);
    virtual void startFade(float opacity);

    // The marker an entity carries, or null.
    static SLFish* fromEntity(const Ogre::Entity* entity);

    std::int32_t getId() const { return mId; }
    const std::string& getKind() const { return mKind; }
    void setKind(const std::string& kind) { mKind = kind; }
    const std::string& getName() const { return mName; }
    const Ogre::Vector2& getMapPosition() const { return mMapPosition; }
    const Ogre::Vector3& getWorldPosition() const { return mWorldPosition; }
    Ogre::SceneNode* getNode() const { return mNode; }
    Ogre::Entity* getEntity() const { return mEntity; }
    const std::string& getBaseMaterialName() const { return mBaseMaterial; }
    const Ogre::MaterialPtr& getLookMaterial() const { return mLookMaterial; }
    std::int32_t getLookMode() const { return mLookMode; }
    float getStep() const { return mStep; }
    float getFadeStartOpacity() const { return mFadeStartOpacity; }
    const Ogre::ColourValue& getColour() const { return mColour; }
    float getOpacity() const { return mColour.a; }
    bool isVisible() const { return mVisible; }
    float getRadius() const { return mRadius; }

protected:
    // Texture unit 0 of the material's first pass, made when missing.
    static Ogre::TextureUnitState* lookUnit(Ogre::Material& material);
    // The alpha of a look step: the unit's alpha is `alpha` times the
    // texture's.
    static void setLookAlpha(Ogre::Material& material, float alpha);
    // A clone named `cloneName` of the material named `source`, with a second
    // pass dropped; null (logged) when there is no such material.
    static Ogre::MaterialPtr cloneLook(const std::string& source, const std::string& cloneName);
    static void removeMaterial(Ogre::MaterialPtr& material);
    // Places the marker without asking the map for free room.
    bool placeAt(const Ogre::Vector2& point);

    Ogre::SceneManager* mScene = nullptr;
    Ogre::SceneNode* mMapRoot = nullptr;
    std::int32_t mId;
    std::string mKind;
    std::string mName;
    Ogre::Vector2 mMapPosition{NO_POSITION, NO_POSITION};
    Ogre::Vector3 mWorldPosition = Ogre::Vector3::ZERO;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::Entity* mEntity = nullptr;
    std::string mBaseMaterial;
    Ogre::MaterialPtr mLookMaterial;
    std::int32_t mLookMode = FL_NONE;
    float mStep = 0.01f;
    float mFadeStartOpacity = 0.0f;
    Ogre::ColourValue mColour = Ogre::ColourValue::White;
    bool mVisible = true;
    float mRadius = 0.0f;
};
