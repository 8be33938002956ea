#pragma once

#include <OgreQuaternion.h>
#include <OgreVector.h>

#include <cstdint>
#include <list>
#include <set>
#include <string>
#include <vector>

class ObjectAttribute;

namespace Ogre
{
class Entity;
class SceneNode;
}

// The craters of one battle: flat decals that explosions on land leave on
// the ground, tilted to its slope, fading in, staying and fading out.  The
// kinds come from "res://craters.xml", sorted into size groups by their mesh
// size.  Pure decoration: every draw is from the non-networked random table
// and nothing of the battle's logic reads a crater.  The tactical level makes
// the manager while "ShowCraters" is on and updates it once per logic step;
// it reaches the scene and the ground through TLUIHost.  Reached through
// theTLCraterManager.  Main thread only.
class TLCraterManager
{
public:
    static constexpr const char* FILE_NAME = "res://craters.xml";
    static constexpr const char* ENTITY_PREFIX = "CreaterEntity";
    // The key of a crater's time object among its entity's user bindings.
    static constexpr const char* TIME_OBJECT_KEY = "TLCraterManager::TimeObject";
    static constexpr int RENDER_QUEUE = 50;
    static constexpr float MIN_DISTANCE = 10.0f;
    static constexpr float LIFT = 1.2f;
    // One update call in this many fades and ages the craters.
    static constexpr int UPDATE_PERIOD = 8;
    // Ticks of fading in, and the share of the life spent fading out.
    static constexpr int FADE_IN_TICKS = 10;

    // How long a crater lives, in update ticks, and how old it is.
    struct TimeObject
    {
        TimeObject(std::int32_t timeToLive, std::int32_t age);
        ~TimeObject();
        TimeObject(const TimeObject&) = delete;
        TimeObject& operator=(const TimeObject&) = delete;

        std::int32_t timeToLive;
        std::int32_t age;

        // The time objects alive in the process.
        static int getLiveCount();
    };

    // Reads the kinds; a missing or faulty file is logged and leaves a
    // manager without kinds, which places nothing.
    TLCraterManager();
    // Removes every crater.
    ~TLCraterManager();
    TLCraterManager(const TLCraterManager&) = delete;
    TLCraterManager& operator=(const TLCraterManager&) = delete;

    // One crater of size class 0 to 2 at a ground point; `timeToLive` in
    // logic steps (seven make an update tick), `spread` the share by which
    // the scale may differ from 1 either way.  Water, a crater nearer than
    // 10 and a gap in the data place nothing; a gap is logged once.
    void AddCrater(const Ogre::Vector3& position, int sizeClass, int timeToLive, float spread);
    // Once per logic step: fades and ages the craters on one call in eight,
    // removing those whose time is over.
    void update();
    void clearCraters();

    // The first texture unit of the crater's material: its opacity becomes
    // `factor`, or its texture the named one.  Nothing without such a unit.
    static void setCraterAlpha(Ogre::Entity* crater, float factor);
    static void setCraterTexture(Ogre::Entity* crater, const std::string& textureName);
    // Null for an entity that carries none.
    static TimeObject* getTimeObject(const Ogre::Entity* crater);

    const std::list<Ogre::Entity*>& getCraters() const { return mCraters; }
    std::size_t getGroupCount() const { return mMeshNames.size(); }
    const std::vector<std::string>& getMeshNames(std::size_t group) const { return mMeshNames.at(group); }
    const std::vector<float>& getMeshSizes(std::size_t group) const { return mMeshSizes.at(group); }
    const std::vector<std::string>& getTextureNames(std::size_t group) const { return mTextureNames.at(group); }
    // The group a size class places from, with `groups` groups.
    static int sizeGroupFor(int sizeClass, int groups);
    // The next crater's running number and the update calls so far: both
    // program-wide, never reset.
    static std::uint32_t getRunningNumber() { return msRunningNumber; }
    static std::uint32_t getUpdateCalls() { return msUpdateCalls; }

private:
    void readKinds();
    bool readBounds(const ObjectAttribute& sizeGroups);
    bool readKind(const ObjectAttribute& kind);
    // The number of bounds at most `size`.
    std::size_t groupOfSize(float size) const;
    void forgetKinds();
    bool isNearCrater(const Ogre::Vector3& position) const;
    // Makes the crater's scene objects; throws the engine's exceptions.
    Ogre::Entity* createCrater(const std::string& name, const Ogre::Vector3& position, int group, int kind,
                               int ticks, float spread);
    static void layOnGround(Ogre::SceneNode& node, const Ogre::Vector3& position, float half, float scale,
                            const Ogre::Quaternion& turn);
    void cloneCraterMaterial(Ogre::Entity* crater);
    void destroyCraterData(Ogre::Entity* crater);
    // Once per text and manager: a gap repeats at every explosion.
    void reportOnce(const char* function, const std::string& text);

    std::list<Ogre::Entity*> mCraters;
    std::vector<float> mBounds;
    std::vector<std::vector<std::string>> mMeshNames;
    std::vector<std::vector<std::string>> mTextureNames;
    std::vector<std::vector<float>> mMeshSizes;
    std::set<std::string> mCloneNames;
    std::set<std::string> mReported;

    static inline std::uint32_t msRunningNumber = 0;
    static inline std::uint32_t msUpdateCalls = 0;
};

// The one manager; null while craters are switched off or no battle runs.
extern TLCraterManager* theTLCraterManager;
