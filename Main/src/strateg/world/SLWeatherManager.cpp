/*
 * Holds the clouds and cyclones of the strategic map in one list, makes new ones, moves them and
 * drops those that have ended. Random spawns and script calls both pass through addWeatherObject,
 * which draws a direction, shortens the life and has makeObject build the object with its view.
 * Two counters run beside the list and steer which kind spawnRandom adds, so code that adds or
 * removes objects must keep them in step through countIn or reset them as clear does. The shown
 * flag decides whether a new view hangs under the map root at once or waits for show.
 */
#include "SLWeatherManager.h"

#include "Log.h"
#include "SLClouds.h"
#include "SLCyclone.h"
#include "SLLevelHost.h"
#include "SLRandom.h"
#include "SLStrategMap.h"
#include "ScriptManager.h"

#include <cmath>
#include <limits>

SLWeatherManager* theSLWeatherManager = nullptr;

namespace
{
const char* const ADD_WEATHER_SCRIPT = "sl_add_weather_object";

bool isWeatherCoordinate(double value)
{
    // NaN compares false and infinity exceeds the limit, so both are refused along with numbers
    // too large for a float.
    return std::fabs(value) <= std::numeric_limits<float>::max();
}
}

SLWeatherManager::SLWeatherManager(SLWindField field, Ogre::SceneManager* scene, std::int32_t spawns)
    : mField(std::move(field)), mScene(scene)
{
    theSLWeatherManager = this;
    if (mScene != nullptr)
        SLWeatherView::makeCycloneMesh();
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    if (const ScriptContextRef context = scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef())
        context->registerFunction(ADD_WEATHER_SCRIPT, this, &SLWeatherManager::addWeatherObjectImpl);
    // Starting from no objects on a real map, 15 spawns give 11 clouds and 4 cyclones: four clouds
    // come first, then a cyclone, then two clouds before each further cyclone.
    for (std::int32_t i = 0; i < spawns; ++i)
        spawnRandom();
}

SLWeatherManager::~SLWeatherManager()
{
    clear();
    if (theSLWeatherManager == this)
        theSLWeatherManager = nullptr;
}

std::unique_ptr<SLWeatherManager> SLWeatherManager::createForGame()
{
    SLLevelHost* host = SLLevelHost::get();
    // Without a map the field is 0 by 0, which makes spawnRandom return before it draws anything.
    SLWindField field(theSLStrategMap != nullptr ? theSLStrategMap->getWidth() : 0,
                      theSLStrategMap != nullptr ? theSLStrategMap->getHeight() : 0);
    field.readWind(host->getGameParams());
    return std::make_unique<SLWeatherManager>(std::move(field), host->getSceneManager(), 15);
}

void SLWeatherManager::update(std::uint32_t minuteCount)
{
    update(minuteCount, SLWeatherTime::fromCalendar());
}

void SLWeatherManager::update(std::uint32_t minuteCount, const SLWeatherTime& time)
{
    // The spawn precedes the move, so a new object already takes its first update in this minute.
    if (minuteCount % 60 == 0)
        spawnRandom();
    updateObjects(1, false, time);
}

void SLWeatherManager::warmUp()
{
    updateObjects(10, true, SLWeatherTime::fromCalendar());
}

void SLWeatherManager::updateObjects(std::int32_t minutes, bool fast, const SLWeatherTime& time)
{
    for (std::size_t i = 0; i < mObjects.size();)
    {
        // The index advances only past an object that stays; after an erase the next object has
        // slid into the same place.
        if (mObjects[i]->update(minutes, fast, mField, time))
        {
            ++i;
            continue;
        }
        // Counted out before the erase, which destroys the object the reference points to.
        countIn(*mObjects[i], -1);
        mObjects.erase(mObjects.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void SLWeatherManager::spawnRandom()
{
    const std::int32_t width = mField.getWidth();
    const std::int32_t height = mField.getHeight();
    // A campaign without a map has nowhere to put weather.
    if (width <= 0 || height <= 0)
        return;
    // All four values are drawn before the kind is chosen, so the random stream advances by them
    // even when the limits let nothing spawn. Separate statements fix the order of the draws.
    const float y = static_cast<float>(slRandom() % height);
    const float x = static_cast<float>(slRandom() % width);
    const std::int32_t life = 5000 + slRandom() % 5000;
    const float speed = 0.03f + static_cast<float>(slRandom() % 100) / 100.0f;
    // With 4 clouds and no cyclone, 4 > 3 asks for a cyclone. With 5 cyclones and 14 clouds, 14 >
    // 13 still enters this branch, where the cyclone limit stops it, so nothing is added.
    if (mCloudsCount > 2 * mCycloneCount + 3)
    {
        if (mCycloneCount < MAX_CYCLONES)
            addWeatherObject("Cyclone", x, y, life, speed);
    }
    else if (mCloudsCount < MAX_CLOUDS)
        addWeatherObject("Clouds", x, y, life, speed);
}

// The list keeps ownership; the returned pointer holds only until the object is removed by an
// update or by clear.
SLWeatherObject* SLWeatherManager::addWeatherObject(const std::string& kind, float x, float y, std::int32_t life,
                                                    float speed)
{
    recount();
    // Drawn in a statement of its own, ahead of the x part, because the order in which arguments
    // are evaluated is not fixed and a seeded game needs the same draws.
    const float z = static_cast<float>(slRandom() % 10 - 5);
    Ogre::Vector3 direction(static_cast<float>(slRandom() % 10 - 5), 0.0f, z);
    // Both parts are whole numbers, so only a draw of zero for both is this short; such an object
    // would have no way to go.
    if (Ogre::Math::RealEqual(direction.length(), 0.0f, 0.01f))
        direction.x = -1.0f;
    SLWeatherObject::Start start;
    start.id = mNextId++;
    start.x = x;
    start.y = y;
    start.direction = direction;
    start.speed = speed;
    // Fitted along the direction as drawn, before the object normalises it.
    start.life = fitLife(x, y, direction, speed, life);
    mObjects.push_back(makeObject(kind, start));
    countIn(*mObjects.back(), 1);
    return mObjects.back().get();
}

// Tests only the end point of a straight course and cuts the life to two thirds until that point
// is on the map. From x 100 on a map 300 wide, heading 1 along x at speed 0.5, life 800 ends at
// 500 and 533 at 366.5; 355 ends at 277.5 and is kept.
std::int32_t SLWeatherManager::fitLife(float x, float y, const Ogre::Vector3& direction, float speed,
                                       std::int32_t life) const
{
    // The loop ends at 0: from a start off the map no life fits.
    while (life > 0)
    {
        const float travel = speed * static_cast<float>(life);
        if (mField.contains(x + direction.x * travel, y + direction.z * travel))
            break;
        life = static_cast<std::int32_t>(static_cast<double>(life) * 0.6666666666666666);
    }
    return life;
}

std::unique_ptr<SLWeatherObject> SLWeatherManager::makeObject(const std::string& kind,
                                                             const SLWeatherObject::Start& start)
{
    const bool cyclone = kind != "Clouds";
    std::unique_ptr<SLWeatherView> view;
    // The map's y becomes the scene's z, at a fixed height of 5. The id goes into the node's name,
    // so it must not repeat within the scene.
    if (mScene != nullptr)
        view = std::make_unique<SLWeatherView>(*mScene, mShown ? SLLevelHost::get()->getMapRootNode() : nullptr,
                                               start.id, cyclone, Ogre::Vector3(start.x, 5.0f, start.y),
                                               start.direction);
    if (cyclone)
        return std::make_unique<SLCyclone>(start, std::move(view));
    return std::make_unique<SLClouds>(start, std::move(view));
}

void SLWeatherManager::recount()
{
    mCycloneCount = 0;
    mCloudsCount = 0;
    for (const auto& object : mObjects)
        countIn(*object, 1);
}

void SLWeatherManager::countIn(const SLWeatherObject& object, std::int32_t step)
{
    if (std::string(object.getKind()) == "Clouds")
        mCloudsCount += step;
    else
        mCycloneCount += step;
}

void SLWeatherManager::clear()
{
    // mNextId runs on, so objects made later do not reuse the ids of those destroyed here.
    mObjects.clear();
    mCycloneCount = 0;
    mCloudsCount = 0;
}

SLWeatherObject* SLWeatherManager::findNearest(const Ogre::Vector2& point, float& distance,
                                               const std::string& kind) const
{
    SLWeatherObject* nearest = nullptr;
    double best = 0.0;
    for (const auto& object : mObjects)
    {
        if (!kind.empty() && kind != object->getKind())
            continue;
        // Doubles hold the square of large float distances that would overflow as floats. Squares
        // are enough for comparing; the root is taken once at the end.
        const double dx = double(object->getX()) - point.x;
        const double dy = double(object->getY()) - point.y;
        const double squared = dx * dx + dy * dy;
        if (nearest == nullptr || squared < best)
        {
            nearest = object.get();
            best = squared;
        }
    }
    if (nearest != nullptr)
        distance = static_cast<float>(std::sqrt(best));
    return nearest;
}

void SLWeatherManager::show()
{
    if (mShown)
        return;
    // makeObject reads this flag, so objects made from now on hang themselves under the map root.
    mShown = true;
    Ogre::SceneNode* mapRoot = SLLevelHost::get()->getMapRootNode();
    for (const auto& object : mObjects)
        if (SLWeatherView* view = object->getView())
            view->show(mapRoot);
}

void SLWeatherManager::hide()
{
    if (!mShown)
        return;
    mShown = false;
    Ogre::SceneNode* mapRoot = SLLevelHost::get()->getMapRootNode();
    for (const auto& object : mObjects)
        if (SLWeatherView* view = object->getView())
            view->hide(mapRoot);
}

bool SLWeatherManager::addWeatherObjectImpl(std::string kind, double x, double y, double life, double speed)
{
    // The range is checked before the casts below, since converting a number that does not fit is
    // undefined; a NaN life fails both comparisons.
    const bool lifeFits = life >= 0.0 && life <= double(std::numeric_limits<std::int32_t>::max());
    if (!isWeatherCoordinate(x) || !isWeatherCoordinate(y) || !isWeatherCoordinate(speed) || !lifeFits)
    {
        logWarning(ADD_WEATHER_SCRIPT, "'" + kind + "' needs a map point, a life of 0 or more minutes and a speed");
        return false;
    }
    addWeatherObject(kind, static_cast<float>(x), static_cast<float>(y), static_cast<std::int32_t>(life),
                     static_cast<float>(speed));
    return true;
}
