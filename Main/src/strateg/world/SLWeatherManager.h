#pragma once

#include "ObjectAttribute.h"
#include "SLWeatherObject.h"
#include "SLWindField.h"
#include "ScriptTarget.h"

#include <OgreVector.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Ogre
{
class SceneManager;
}

// The clouds and cyclones of the strategic map.  It keeps their number near
// a target by spawning every game hour, moves them every strategic minute,
// shows them on the map while the map's weather option is on, and tells the
// formations and the battle hand-over which cyclone or cloud is nearest.
// `SLMainAI` owns it; while it lives `theSLWeatherManager` reaches it.  The
// spawns draw from the strategic random stream, so a seeded game gets the
// same weather.  Registers `sl_add_weather_object` in the script context
// current at construction.  Main thread only.
class SLWeatherManager : public ScriptTarget
{
public:
    static constexpr std::int32_t MAX_CYCLONES = 5;
    static constexpr std::int32_t MAX_CLOUDS = 15;

    // Objects are drawn in `scene` (none without one).  `spawns` random
    // objects are made at once.
    SLWeatherManager(SLWindField field, Ogre::SceneManager* scene, std::int32_t spawns);
    // Clears theSLWeatherManager when it is this one.
    ~SLWeatherManager();
    SLWeatherManager(const SLWeatherManager&) = delete;
    SLWeatherManager& operator=(const SLWeatherManager&) = delete;

    // The game's: the strategic map's extent, the game parameters' wind and
    // the module's scene, with 15 spawns.
    static std::unique_ptr<SLWeatherManager> createForGame();

    // One strategic minute: a spawn when the minute counter is a multiple of
    // 60, then every object moves by one minute.
    void update(std::uint32_t minuteCount);
    void update(std::uint32_t minuteCount, const SLWeatherTime& time);
    // The campaign's start: ten minutes at once, particles grown.
    void warmUp();
    // Every object takes one update; those that end are removed.
    void updateObjects(std::int32_t minutes, bool fast, const SLWeatherTime& time);

    // Four draws (place, life, speed), then a cyclone when clouds outnumber
    // twice the cyclones by more than 3 and fewer than 5 cyclones live, else
    // clouds while fewer than 15 live.
    void spawnRandom();
    // Any kind but "Clouds" makes a cyclone.  Two draws give the direction.
    // A life that would carry the object off the map shrinks by thirds; one
    // starting off the map gets life 0 and goes at its first update.
    SLWeatherObject* addWeatherObject(const std::string& kind, float x, float y, std::int32_t life, float speed);
    // Destroys every object.
    void clear();

    // The nearest object of the kind (any kind when empty), the first made
    // of equal distances; null, and the distance untouched, when there is
    // none.
    SLWeatherObject* findNearest(const Ogre::Vector2& point, float& distance, const std::string& kind) const;

    // The nodes hang under the map root only while shown.
    void show();
    void hide();
    bool isShown() const { return mShown; }

    const std::vector<std::unique_ptr<SLWeatherObject>>& getObjects() const { return mObjects; }
    std::int32_t getCycloneCount() const { return mCycloneCount; }
    std::int32_t getCloudsCount() const { return mCloudsCount; }
    const SLWindField& getField() const { return mField; }

    // "SLWeather": every object in creation order.
    bool save(const ObjectAttributeRef& root) const;
    // Replaces the objects by the saved ones; a root without "SLWeather"
    // keeps them (false).  Entries that cannot be read are skipped (logged).
    bool load(const ObjectAttributeRef& root);

private:
    std::unique_ptr<SLWeatherObject> makeObject(const std::string& kind, const SLWeatherObject::Start& start);
    void recount();
    void countIn(const SLWeatherObject& object, std::int32_t step);
    std::int32_t fitLife(float x, float y, const Ogre::Vector3& direction, float speed, std::int32_t life) const;
    bool addWeatherObjectImpl(std::string kind, double x, double y, double life, double speed);
    bool loadObject(const ObjectAttributeRef& entry);

    std::vector<std::unique_ptr<SLWeatherObject>> mObjects;
    std::int32_t mNextId = 0;
    std::int32_t mCycloneCount = 0;
    std::int32_t mCloudsCount = 0;
    bool mShown = false;
    SLWindField mField;
    Ogre::SceneManager* mScene;
};

extern SLWeatherManager* theSLWeatherManager;
