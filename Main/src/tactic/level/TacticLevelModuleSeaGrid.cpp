// The battle's advanced sea: the projected-grid surface, the settings of
// the environment's "ProjectedGrid" section, the mission's chance to change
// them, and the sun's highlight that widens as the camera climbs.

#include "TacticLevelModule.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "ScriptContext.h"
#include "ScriptWatch.h"
#include "TreeValues.h"
#include "ValueReaders.h"

#include <OgreCamera.h>
#include <OgreRoot.h>

#include <cmath>

namespace
{
// The grid is read while the sea is created.
const char* const SEA_GRID_LOG = "TacticLevelModule::createSea";
const char* const INIT_ADVANCED_WATER = "TacticLevelModule::initAdvancedWater";
const char* const ADJUST_HOOK = "tl_adjust_sea_params";
const int GRID_CELLS_X = 64;
const int GRID_CELLS_Y = 32;
const Ogre::ColourValue DEFAULT_WATER_COLOUR(0.01f, 0.12f, 0.16f, 0.75f);
const Ogre::ColourValue GRID_REFLECTED_SUN(1.2f, 0.4f, 0.1f, 1.0f);

// Ties a key to the parameter it sets. The fallback counts for the section's keys alone; the
// script's table carries 0.0 there and that value is never read.
struct GridFloat
{
    const char* key;
    PGParameters::Index target;
    double fallback;
};

// readSeaGrid walks this table, so a further plain float needs just a row here. A section without
// "Scale" sets P_SCALE to 0.38.
const GridFloat GRID_FLOATS[] = {
    {"Strength", PGParameters::P_STRENGTH, 0.9},
    {"Scale", PGParameters::P_SCALE, 0.38},
    {"Falloff", PGParameters::P_FALLOFF, 0.607},
    {"Animspeed", PGParameters::P_ANIM_SPEED, 1.4},
    {"Timemulti", PGParameters::P_TIME_MULTI, 1.27},
    {"Elevation", PGParameters::P_ELEVATION, 7.0},
    {"SunStrength", PGParameters::P_SUN_STRENGTH, 12.0},
    {"ReflRefrStrength", PGParameters::P_REFLREFR_OFFSET, 0.1},
};

// What the script sees and may change, by its names.
const GridFloat SCRIPT_FLOATS[] = {
    {"strength", PGParameters::P_STRENGTH, 0.0},
    {"scale", PGParameters::P_SCALE, 0.0},
    {"falloff", PGParameters::P_FALLOFF, 0.0},
    {"animspeed", PGParameters::P_ANIM_SPEED, 0.0},
    {"timemulti", PGParameters::P_TIME_MULTI, 0.0},
};

float gridFloat(const ObjectAttributeRef& grid, const char* key, double fallback)
{
    return static_cast<float>(readChildValue<FloatAttribute>(grid, key, fallback, false, SEA_GRID_LOG));
}

// "WaterColour" as a colour, or else its four components one by one.
Ogre::ColourValue waterColour(const ObjectAttributeRef& grid)
{
    const ObjectAttributeRef colour = getChildObject(grid, "WaterColour", false);
    if (colour)
        return readColour(colour, DEFAULT_WATER_COLOUR);
    // Each missing component takes its own default: a section with nothing but "WaterColourR" at
    // 0.5 gives 0.5, 0.12, 0.16, 0.75.
    const char* const keys[4] = {"WaterColourR", "WaterColourG", "WaterColourB", "WaterColourA"};
    Ogre::ColourValue result;
    for (int k = 0; k < 4; ++k)
        result[k] = gridFloat(grid, keys[k], DEFAULT_WATER_COLOUR[k]);
    return result;
}

void setWaterColour(PGParameters& parameters, const Ogre::ColourValue& colour)
{
    for (int k = 0; k < 4; ++k)
        parameters.setFloat(PGParameters::WATER_COLOUR[k], colour[k]);
}

Ogre::ColourValue getWaterColour(const PGParameters& parameters)
{
    Ogre::ColourValue colour;
    for (int k = 0; k < 4; ++k)
        colour[k] = parameters.getFloat(PGParameters::WATER_COLOUR[k]);
    return colour;
}

// A distance of -1 tells the script that the battle info, or this value in it, is missing. The
// type is checked first because the reference is then taken as an object.
float battleDistance(const AttributeRef& battleInfo, const char* key)
{
    if (!battleInfo || battleInfo->typeCode() != ATTR_OBJECT)
        return -1.0f;
    const ObjectAttributeRef common(battleInfo);
    return static_cast<float>(readChildValue<FloatAttribute>(common, key, -1.0, false, SEA_GRID_LOG));
}
}

// Builds the parameters, the camera and the surface anew. On success all three exist; on failure
// all three are null, so no caller meets a half-built sea.
bool TacticLevelModule::initAdvancedWater()
{
    destroyAdvancedWater();
    mSeaParameters = std::make_unique<PGParameters>();
    mSeaCamera = std::make_unique<PGCamera>();
    mSeaCamera->update();
    try
    {
        // The surface gets plain pointers to the camera and the parameters, so both are made
        // before it and must outlive it.
        mSeaSurface = std::make_unique<PGSurface>(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y, GRID_CELLS_X,
                                                  GRID_CELLS_Y, Ogre::Root::getSingletonPtr(), mSeaCamera.get(),
                                                  mSeaParameters.get());
    }
    catch (const Ogre::Exception& e)
    {
        // The noise maker's programs did not compile.
        logError(INIT_ADVANCED_WATER, e.getDescription());
        mSeaSurface.reset();
    }
    if (!mSeaSurface || !mSeaSurface->isReady())
    {
        destroyAdvancedWater();
        return false;
    }
    return true;
}

void TacticLevelModule::destroyAdvancedWater()
{
    // The surface goes first because it still points at the other two.
    mSeaSurface.reset();
    mSeaCamera.reset();
    mSeaParameters.reset();
}

// Needs the parameters and the surface to exist, which chooseWaterTechnique ensures by calling it
// after a successful initAdvancedWater. Every setting is written on each call, so nothing of an
// earlier battle's section remains.
void TacticLevelModule::readSeaGrid(const ObjectAttributeRef& grid)
{
    PGParameters& parameters = *mSeaParameters;
    for (const GridFloat& key : GRID_FLOATS)
        parameters.setFloat(key.target, gridFloat(grid, key.key, key.fallback));
    // Kept in a member besides the parameter: adjustSunShininess works from this unchanged base.
    mSunShininess = gridFloat(grid, "SunShininess", 84.0);
    parameters.setFloat(PGParameters::P_SUN_SHININESS, mSunShininess);
    mSunShininessHC = gridFloat(grid, "SunShininessHC", 0.05);
    mAdjustSunShininess = readChildValue<BooleanAttribute>(grid, "AdjustSunShininess", false, false, SEA_GRID_LOG);
    setWaterColour(parameters, waterColour(grid));
    mReflectedSunColour = readColour(getChildObject(grid, "ReflectedSunColour", false), GRID_REFLECTED_SUN);
    parameters.setBool(PGParameters::P_DISPLACE,
                       readChildValue<BooleanAttribute>(grid, "Displace", true, false, SEA_GRID_LOG));
    // A sea kept from the battle before draws into this one's scene.
    mSeaSurface->setScene(mSceneManager);
    mSeaSurface->setSun(mReflectedLightDirection, mReflectedSunColour);
}

// Lets the mission's optional function change the settings just read. It gets a table of five
// numbers and a "watercolour" table, then the two distances, and must return a table; changing its
// argument without returning it has no effect. After a failed call or a wrong result the section's
// settings stay in force.
void TacticLevelModule::adjustSeaByScript()
{
    ScriptContext* context = getScriptContext();
    if (context == nullptr || !mSeaParameters)
        return;
    const LuaObject function = context->getGlobal(ADJUST_HOOK);
    if (!function.isFunction())
        return;
    PGParameters& parameters = *mSeaParameters;
    const LuaObject table = context->newTable();
    for (const GridFloat& key : SCRIPT_FLOATS)
        table.setNumber(key.key, parameters.getFloat(key.target));
    const LuaObject colour = context->newTable();
    const Ogre::ColourValue water = getWaterColour(parameters);
    const char* const channels[4] = {"r", "g", "b", "a"};
    for (int k = 0; k < 4; ++k)
        colour.setNumber(channels[k], water[k]);
    table.setField("watercolour", colour);
    LuaObject result;
    // Lives until the function returns, so the time limit covers the script's call and is lifted
    // on every path out.
    const ScriptTimeLimit limit(context->getWatch(), loadingScriptSeconds());
    if (context->callFunctionForResult(result, function, table, battleDistance(mBattleInfo, "CycloneDist"),
                                       battleDistance(mBattleInfo, "CloudsDist")) != 0)
    {
        logError(SEA_GRID_LOG, std::string(ADJUST_HOOK) + " failed: " + context->getLastError());
        return;
    }
    if (result.isNil())
    {
        logError(SEA_GRID_LOG, "tl_adjust_sea_params must return value!!!");
        return;
    }
    if (!result.isTable())
    {
        logError(SEA_GRID_LOG, std::string(ADJUST_HOOK) + " returned a " + result.typeName() + ", not a table.");
        return;
    }
    for (const GridFloat& key : SCRIPT_FLOATS)
    {
        // The script's number is a double: 1e39 turns infinite as a float, and the parameter is
        // then set to 0.
        const float value = static_cast<float>(result.getField(key.key).getNumber());
        // A number beyond a float would blow the waves up to infinity.
        parameters.setFloat(key.target, std::isfinite(value) ? value : 0.0f);
    }
    const Ogre::ColourValue wanted = readColourFromTable(result.getField("watercolour"), Ogre::ColourValue::White);
    const bool finite = std::isfinite(wanted.r) && std::isfinite(wanted.g) && std::isfinite(wanted.b) &&
                        std::isfinite(wanted.a);
    // One channel that is not finite discards the whole colour, since replacing that channel alone
    // would give a tint nobody asked for.
    setWaterColour(parameters, finite ? wanted : Ogre::ColourValue::White);
}

// Lowers the shininess with the camera's height, which widens the highlight. With a base of 84 and
// a factor of 0.05 it is 84 at height 0 and 84 / (1 + 100 * 0.05) = 14 at height 100. Starting
// from the stored base keeps repeated calls from adding up.
void TacticLevelModule::adjustSunShininess()
{
    if (!mAdjustSunShininess || !mSeaParameters || mCamera == nullptr)
        return;
    const float height = mCamera->getDerivedPosition().y;
    mSeaParameters->setFloat(PGParameters::P_SUN_SHININESS, mSunShininess / (1.0f + height * mSunShininessHC));
}

// Ignored until the module is activated. Afterwards the colour is kept even without a surface. The
// surface takes direction and colour together, so the stored direction is sent along.
void TacticLevelModule::setReflectedSunColour(const Ogre::ColourValue& colour)
{
    if (!mActivated)
        return;
    mReflectedSunColour = colour;
    if (mSeaSurface)
        mSeaSurface->setSun(mReflectedLightDirection, mReflectedSunColour);
}

void TacticLevelModule::setReflectedLightDirection(const Ogre::Vector3& direction)
{
    if (!mActivated)
        return;
    // Stored at unit length: (0, -2, 0) becomes (0, -1, 0), while a zero vector stays zero.
    // readSeaGrid hands the stored direction to a surface that is set up later.
    mReflectedLightDirection = direction.normalisedCopy();
    if (mSeaSurface)
        mSeaSurface->setSun(mReflectedLightDirection, mReflectedSunColour);
}
