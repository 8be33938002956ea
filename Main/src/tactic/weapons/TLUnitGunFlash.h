#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace Ogre
{
class Billboard;
class BillboardSet;
class Entity;
class SceneNode;
}

// The muzzle flash of one gun barrel: an animated mesh at the muzzle shown
// for a moment when the gun fires, and for guns seen from a cockpit tracer
// streaks flying off from it.  Picture only: logic never reads it, and what
// it draws at random comes from the non-networked stream.  A far flash costs
// nothing, and however many guns a battle has, each sub-mesh of the flash
// mesh clones only a few materials, which the last flash to go takes with
// it.  Main thread only.
class TLUnitGunFlash
{
public:
    // How long a flash stays on.
    static constexpr float FLASH_TIME = 0.3f;
    // Flashes farther from the camera are not shown; the main menu's
    // background battle is looked at from farther away.
    static constexpr float SHOWN_RANGE = 2000.0f;
    static constexpr float MAIN_MENU_SHOWN_RANGE = 10000.0f;
    // Materials cloned per sub-mesh of the flash mesh before flashes share them.
    static constexpr std::size_t CLONES_PER_SUB_MESH = 10;
    static constexpr std::size_t TRACER_POOL = 150;
    // A tracer flies this many flash calls.
    static constexpr std::int32_t TRACER_LIFE = 50;
    static constexpr std::uint8_t TRACER_QUEUE = 91;

    // At `position` and `orientation` under the gun's `parentNode`; scale 1
    // leaves the node unscaled.  A flash whose mesh cannot be made logs it
    // and shows nothing.
    TLUnitGunFlash(Ogre::SceneNode* parentNode, const Ogre::Vector3& position, const Ogre::Quaternion& orientation,
                   float scale, bool withTracers);
    ~TLUnitGunFlash();
    TLUnitGunFlash(const TLUnitGunFlash&) = delete;
    TLUnitGunFlash& operator=(const TLUnitGunFlash&) = delete;

    // On shows the flash for FLASH_TIME and emits one tracer; either way the
    // tracers in flight move on and age.
    void flash(bool on);
    // Advances the time the flash has left, and a delayed flash, by `dt` seconds.
    void update(float dt);
    void clearTracers();
    // A flash that fires by itself once `delay` seconds have passed.
    void setDelay(float delay) { mDelay = delay; }

    bool isShown() const;
    float getTimeLeft() const { return mTimeLeft; }
    std::size_t getTracerCount() const { return mTracers.size(); }
    Ogre::SceneNode* getNode() const { return mNode; }
    Ogre::Entity* getEntity() const { return mEntity; }
    Ogre::BillboardSet* getTracerSet() const { return mTracerSet; }
    // The names cloned so far for sub-mesh `index`, shared by every flash.
    static const std::vector<std::string>& getCachedMaterials(std::size_t index);

    static inline std::uint64_t mConstructorCalled = 0;
    static inline std::uint64_t mDestructorCalled = 0;

private:
    struct Tracer
    {
        Ogre::Billboard* billboard = nullptr;
        Ogre::Vector3 velocity = Ogre::Vector3::ZERO;
        Ogre::Vector3 streak = Ogre::Vector3::ZERO;
        Ogre::Vector3 side = Ogre::Vector3::ZERO;
        std::int32_t life = 0;
    };

    void createEntity(float duration);
    void dressSubEntity(std::size_t index, float duration);
    void createTracerSet();
    bool isTooFar() const;
    void advanceTracers();
    void emitTracer();
    // The billboard drawn as a streak from its head back along S.
    static void drawTracer(const Tracer& tracer);
    void destroyTracerSet();
    void destroyNode();

    std::string mName;
    Ogre::SceneNode* mNode = nullptr;
    Ogre::Entity* mEntity = nullptr;
    Ogre::BillboardSet* mTracerSet = nullptr;
    std::vector<Tracer> mTracers;
    float mTimeLeft = -1.0f;
    float mDelay = -1.0f;
    std::int32_t mTracerCounter = 0;
};
