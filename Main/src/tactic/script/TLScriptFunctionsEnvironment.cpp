// The environment's script functions: a mission's fog, shadow colour, sky,
// sea, sun and light, whole environments and the weather.  Fog, colours, sky,
// sea and light only change the picture; the weather changes the battle, and
// like every mission script call it runs on every machine alike.

#include "TLScriptFunctions.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "PGParameters.h"
#include "ScriptError.h"
#include "TLScriptHost.h"
#include "TLScriptValues.h"

#include <OgreSceneManager.h>

#include <cmath>

namespace
{
// These stand in for colour fields that a script's table leaves out, field by field, so a table
// with only a red value keeps the other three from here.
const Ogre::ColourValue DEFAULT_WATER_COLOUR(0.01f, 0.12f, 0.16f, 0.75f);
// Red and green lie above 1 on purpose to the eye of the checks below: they ask only for finite
// numbers and set no upper limit, so such bright values pass.
const Ogre::ColourValue DEFAULT_REFLECTED_SUN(1.16f, 1.05f, 0.7f, 1.0f);
const Ogre::ColourValue DEFAULT_LIGHT(0.35f, 0.35f, 0.34f, 1.0f);
// What the engine keeps while a script has switched the fog off.
const float NO_FOG_DENSITY = 0.001f;

// Indexed by the number of Ogre's fog mode, 0 for FOG_NONE to 3 for FOG_LINEAR, so the order must
// stay that of the enumeration.
const char* const FOG_NAMES[] = {"FOG_NONE", "FOG_EXP", "FOG_EXP2", "FOG_LINEAR"};

bool isFinite(const Ogre::ColourValue& colour)
{
    return std::isfinite(colour.r) && std::isfinite(colour.g) && std::isfinite(colour.b) && std::isfinite(colour.a);
}

// A colour beyond what a float holds would wash the picture out: refused.
bool usableColour(const char* function, const Ogre::ColourValue& colour)
{
    if (isFinite(colour))
        return true;
    logError(function, "the colour is no set of finite numbers; nothing is changed");
    return false;
}

// Normalising a vector without length, or one beyond a float, gives NaN,
// which would reach every lit object and the sea.
bool usableDirection(const char* function, const Ogre::Vector3& direction)
{
    // The squared length serves as well as the length and shows trouble at both ends: (1e20, 0, 0)
    // squares to 1e40, which a float holds as infinity, and (1e-23, 0, 0) squares to zero. Both
    // are refused, as is NaN.
    const float length = direction.squaredLength();
    if (std::isfinite(length) && length > 0.0f)
        return true;
    logError(function, "the direction has no usable length; the current one stays");
    return false;
}

// The table's colour, each missing field the default's, to the host's setter
// unless it is unusable.
void passColour(TLScriptHost* host, const char* function, const LuaObject& table, const Ogre::ColourValue& fallback,
                void (TLScriptHost::*set)(const Ogre::ColourValue&))
{
    // The setter comes in as a member pointer, so all callers share the same reading and checking
    // and differ only in default and target.
    const Ogre::ColourValue colour = readColourFromTable(table, fallback);
    // The host is tested first, so without one even a bad colour passes without a log line.
    if (host != nullptr && usableColour(function, colour))
        (host->*set)(colour);
}

// The table's direction, each missing field the current one's, normalised to
// the host's setter unless it has no usable length.
void passDirection(TLScriptHost* host, const char* function, const LuaObject& table,
                   const Ogre::Vector3& (TLScriptHost::*get)() const, void (TLScriptHost::*set)(const Ogre::Vector3&))
{
    // This has to come before the table is read, because the fallback is the host's own current
    // direction.
    if (host == nullptr)
        return;
    // With a current direction of (0, -1, 0), a table that gives only an x of 1 yields (1, -1, 0),
    // which is stored as about (0.707, -0.707, 0). Repeating the same partial table therefore goes
    // on changing the direction.
    const Ogre::Vector3 wanted = readVector3FromTable(table, (host->*get)());
    if (usableDirection(function, wanted))
        (host->*set)(wanted.normalisedCopy());
}

// A missing host and a host without a scene look alike to the callers: both give null.
Ogre::SceneManager* sceneOf(const TLScriptHost* host)
{
    return host != nullptr ? host->getSceneManager() : nullptr;
}

PGParameters* seaOf(const TLScriptHost* host)
{
    return host != nullptr ? host->getSeaParameters() : nullptr;
}
}

// Asks the explosion names first, then the table of sea numbers, then the look and light
// functions. The first match registers the entry and ends the search; false means that none of
// them knows the name.
bool TLScriptFunctions::bindEnvironmentFunction(const TLScriptRegistration& entry)
{
    if (bindExplosionFunction(entry))
        return true;
    using F = TLScriptFunctions;
    using P = PGParameters;
    const std::string name = entry.name;
    // The member type admits only functions that take a single float. Setters that take a table or
    // a flag are bound in the chains further down.
    struct Binding
    {
        const char* name;
        void (F::*member)(float);
    };
    // A script passes only the number, so the parameter it belongs to is fixed in each instance of
    // setSeaParameter. A new numeric sea setting needs one more row here and no function of its
    // own.
    static const Binding SEA_FLOATS[] = {
        {"tl_set_sea_noise_strength", &F::setSeaParameter<P::P_STRENGTH>},
        {"tl_set_sea_noise_scale", &F::setSeaParameter<P::P_SCALE>},
        {"tl_set_sea_noise_falloff", &F::setSeaParameter<P::P_FALLOFF>},
        {"tl_set_sea_noise_animspeed", &F::setSeaParameter<P::P_ANIM_SPEED>},
        {"tl_set_sea_noise_timemulti", &F::setSeaParameter<P::P_TIME_MULTI>},
        {"tl_set_sea_proj_elevation", &F::setSeaParameter<P::P_ELEVATION>},
        {"tl_set_sun_shininess", &F::setSeaParameter<P::P_SUN_SHININESS>},
        {"tl_set_sun_strength", &F::setSeaParameter<P::P_SUN_STRENGTH>},
    };
    for (const Binding& binding : SEA_FLOATS)
        if (name == binding.name)
        {
            registerGlobalWithHelp(name, entry.help, entry.args, binding.member);
            return true;
        }
    // The light names are tried only if the look names did not match.
    return bindLookFunction(entry) || bindLightFunction(entry);
}

// Returns false without registering anything when the name is unknown, which lets
// bindEnvironmentFunction go on to the light functions.
bool TLScriptFunctions::bindLookFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_fog")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setFog);
    else if (name == "tl_get_fog")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getFog);
    else if (name == "tl_set_shadow_color")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setShadowColour);
    else if (name == "tl_get_shadow_color")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::getShadowColour);
    else if (name == "tl_set_sky_dome_texture")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setSkyDomeTexture);
    else if (name == "tl_set_water_colour")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setWaterColour);
    else if (name == "tl_set_sea_displace")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setSeaDisplace);
    else if (name == "tl_create_environment")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::createEnvironment);
    else if (name == "tl_calc_weather")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::calcWeather);
    else
        return false;
    return true;
}

bool TLScriptFunctions::bindLightFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_set_reflected_sun_colour")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setReflectedSunColour);
    else if (name == "tl_set_reflected_light_direction")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setReflectedLightDirection);
    else if (name == "tl_set_ambient_light")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setAmbientLight);
    else if (name == "tl_set_diffuse_light")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setDiffuseLight);
    else if (name == "tl_set_light_direction")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setLightDirection);
    else
        return false;
    return true;
}

// What the two numbers mean depends on the mode. Linear fog takes them as start and end, so 100
// and 800 let it grow between those distances; the exponential modes take the first as density and
// ignore the second.
void TLScriptFunctions::setFog(int mode, const LuaObject& colour, float param1, float param2)
{
    // The engine takes any number as a mode and draws nonsense with it.
    if (mode < Ogre::FOG_NONE || mode > Ogre::FOG_LINEAR)
        throw ScriptError("tl_set_fog: fog mode " + std::to_string(mode) + " is none of FOG_NONE to FOG_LINEAR");
    // Fetched after the mode check, so a wrong mode raises the script error even when there is no
    // scene.
    Ogre::SceneManager* scene = sceneOf(mHost);
    if (scene == nullptr)
        return;
    if (mode == Ogre::FOG_NONE)
    {
        // The script's colour and numbers are ignored here. A later tl_get_fog reports white and a
        // "param1" of 0.001.
        scene->setFog(Ogre::FOG_NONE, Ogre::ColourValue::White, NO_FOG_DENSITY, 0.0f, 1.0f);
        return;
    }
    const Ogre::ColourValue fogColour = readColourFromTable(colour, Ogre::ColourValue::White);
    if (!usableColour("tl_set_fog", fogColour))
        return;
    // Ogre expects density, start and end in that order. Each mode gets neutral values for those
    // it does not use.
    if (mode == Ogre::FOG_LINEAR)
        scene->setFog(Ogre::FOG_LINEAR, fogColour, 0.0f, param1, param2);
    else
        scene->setFog(static_cast<Ogre::FogMode>(mode), fogColour, param1, 0.0f, 1.0f);
}

// Returns what tl_set_fog was given in the same two places, except that "type" is a name such as
// "FOG_EXP2" and not the number which the setter takes.
LuaObject TLScriptFunctions::getFog()
{
    const Ogre::SceneManager* scene = sceneOf(mHost);
    const ScriptContextRef context = runningScriptContext();
    if (scene == nullptr || !context)
        return LuaObject();
    LuaObject result = context->newTable();
    const int mode = scene->getFogMode();
    // Guards the index into the names; with a mode outside them the table simply has no "type".
    if (mode >= Ogre::FOG_NONE && mode <= Ogre::FOG_LINEAR)
        result.setString("type", FOG_NAMES[mode]);
    // Decides which pair is reported: start and end for linear fog, otherwise the density and a
    // zero.
    const bool linear = mode == Ogre::FOG_LINEAR;
    result.setNumber("param1", linear ? scene->getFogStart() : scene->getFogDensity());
    result.setNumber("param2", linear ? scene->getFogEnd() : 0.0f);
    const Ogre::ColourValue& colour = scene->getFogColour();
    result.setNumber("r", colour.r);
    result.setNumber("g", colour.g);
    result.setNumber("b", colour.b);
    result.setNumber("a", colour.a);
    return result;
}

void TLScriptFunctions::setShadowColour(const LuaObject& colour)
{
    Ogre::SceneManager* scene = sceneOf(mHost);
    // Fields missing from the table count as white's, which is 1 for each of them.
    const Ogre::ColourValue shadow = readColourFromTable(colour, Ogre::ColourValue::White);
    if (scene != nullptr && usableColour("tl_set_shadow_color", shadow))
        scene->setShadowColour(shadow);
}

LuaObject TLScriptFunctions::getShadowColour()
{
    const Ogre::SceneManager* scene = sceneOf(mHost);
    return scene != nullptr ? pushColour(scene->getShadowColour(), runningScriptContext()) : LuaObject();
}

void TLScriptFunctions::setSkyDomeTexture(const std::string& material)
{
    if (mHost != nullptr)
        mHost->setSkyMaterial(material);
}

// The index is a template argument, so that every parameter has a function of the same plain
// signature for the table in bindEnvironmentFunction.
template <int Index>
void TLScriptFunctions::setSeaParameter(float value)
{
    PGParameters* sea = seaOf(mHost);
    if (sea == nullptr)
        return;
    // An infinite or undefined number would blow the waves up.
    if (!std::isfinite(value))
    {
        logError("TLScriptFunctions::setSeaParameter", "the sea takes finite numbers only; nothing is changed");
        return;
    }
    sea->setFloat(Index, value);
}

void TLScriptFunctions::setWaterColour(const LuaObject& colour)
{
    PGParameters* sea = seaOf(mHost);
    const Ogre::ColourValue water = readColourFromTable(colour, DEFAULT_WATER_COLOUR);
    if (sea == nullptr || !usableColour("tl_set_water_colour", water))
        return;
    // The colour is kept as four separate numbers, and Ogre indexes a colour as red, green, blue,
    // alpha, so the parameter list must follow that order. The check above covers all four, so a
    // bad colour never gets written by halves.
    for (int k = 0; k < 4; ++k)
        sea->setFloat(PGParameters::WATER_COLOUR[k], water[k]);
}

void TLScriptFunctions::setSeaDisplace(bool displace)
{
    if (PGParameters* sea = seaOf(mHost))
        sea->setBool(PGParameters::P_DISPLACE, displace);
}

// An empty table brings back the default sun colour, not the one set last.
void TLScriptFunctions::setReflectedSunColour(const LuaObject& colour)
{
    passColour(mHost, "tl_set_reflected_sun_colour", colour, DEFAULT_REFLECTED_SUN, &TLScriptHost::setReflectedSunColour);
}

// Missing fields keep their current value here, where the colour functions fall back on fixed
// defaults.
void TLScriptFunctions::setReflectedLightDirection(const LuaObject& direction)
{
    passDirection(mHost, "tl_set_reflected_light_direction", direction, &TLScriptHost::getReflectedLightDirection,
                  &TLScriptHost::setReflectedLightDirection);
}

// Shares its default with the diffuse light: a table with only a red of 1 gives (1, 0.35, 0.34,
// 1).
void TLScriptFunctions::setAmbientLight(const LuaObject& colour)
{
    passColour(mHost, "tl_set_ambient_light", colour, DEFAULT_LIGHT, &TLScriptHost::setAmbientLight);
}

void TLScriptFunctions::setDiffuseLight(const LuaObject& colour)
{
    passColour(mHost, "tl_set_diffuse_light", colour, DEFAULT_LIGHT, &TLScriptHost::setDiffuseLight);
}

// The host receives a vector of length 1, so a script may pass one of any usable length; (0, -10,
// 0) arrives as (0, -1, 0).
void TLScriptFunctions::setLightDirection(const LuaObject& direction)
{
    passDirection(mHost, "tl_set_light_direction", direction, &TLScriptHost::getLightDirection,
                  &TLScriptHost::setLightDirection);
}

void TLScriptFunctions::createEnvironment(const std::string& name)
{
    if (mHost != nullptr)
        mHost->createEnvironment(name);
}

// Scripts choose the two distances and the message; the last two arguments are fixed here for
// every call.
void TLScriptFunctions::calcWeather(float cycloneDist, float cloudsDist, bool showMessage)
{
    if (mHost != nullptr)
        mHost->setWeather(cycloneDist, cloudsDist, showMessage, false, -1);
}
