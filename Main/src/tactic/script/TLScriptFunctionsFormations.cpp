// Script functions that bring aircraft into the battle as whole formations.

#include "TLScriptFunctions.h"

#include "AINode.h"
#include "LuaObject.h"
#include "LuaTableReaders.h"
#include "Log.h"
#include "OgreExt/EngineUtil.h"
#include "ScriptBinding.h"
#include "TLAISupervisor.h"
#include "TLPlaneFormation.h"
#include "TLPlayerAIData.h"
#include "TLScriptHost.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitScriptClass.h"

#include <cmath>
#include <exception>

// One call's parameters, read from the script's table, and the planes made.
struct PlaneFormationParams
{
    // Filled by splitting the script's text at '|'. The build functions index it without a check,
    // up to [2] in the six and eight nines, so buildPlaneFormation must have compared its size
    // with the template count first.
    std::vector<std::string> templates;
    std::int32_t player = 0;
    float spacing = 20.0f;
    float move = 1000.0f;
    // The initial values here double as the defaults: buildPlaneFormation hands each one back as
    // the fallback for its own key, so changing a number here changes what a script gets when it
    // leaves that key out.
    Ogre::Vector3 position = Ogre::Vector3::ZERO;
    Ogre::Vector3 direction = Ogre::Vector3::UNIT_X;
    bool kamikaze = false;
    bool ownGroups = false;
    // Borrowed from the unit manager and not owned. It is set only after the null check in
    // buildPlaneFormation, so the build functions can dereference it directly.
    TLPlaneFormation* builder = nullptr;
    // The builder appends to this list through a pointer during the build step, and
    // buildPlaneFormation turns it into the Lua list afterwards.
    TLPlaneFormation::UnitList units;
};

namespace
{
// Reads an optional number. A missing key, a NaN, an infinity or a size of 1e7 and more gives the
// fallback: a "dist" of 1e8 leaves the spacing at 20. The sign is not limited, so -50 passes
// through as it is.
float formationNumber(const LuaObject& params, const char* key, float fallback)
{
    const LuaObject value = params.getField(key);
    if (value.isNil())
        return fallback;
    // The value is tested while still a double, before the narrowing cast, so the cast only sees
    // numbers well inside the range of a float.
    const double number = value.getNumber();
    // A spacing or leg that no float holds would put the planes nowhere.
    return std::isfinite(number) && std::fabs(number) < 1e7 ? static_cast<float>(number) : fallback;
}

// Gives a slot from 0 to PLAYER_SLOTS - 1. The range is tested on the double because converting an
// out-of-range number to an integer is undefined. A NaN fails both comparisons and becomes player
// 0, as does -1; a fraction is cut off, so 1.7 gives player 1.
std::int32_t formationPlayer(const LuaObject& params)
{
    const double number = params.getField("pid").getNumber();
    return number >= 0.0 && number < TLUnitManager::PLAYER_SLOTS ? static_cast<std::int32_t>(number) : 0;
}

// Serves both "pos" and "dir". A value that is no table, or a vector that fails the world test, is
// dropped whole for the fallback. The vector is passed on as read, so a direction is not
// normalised here.
Ogre::Vector3 formationVector(const LuaObject& params, const char* key, const Ogre::Vector3& fallback)
{
    const LuaObject value = params.getField(key);
    if (!value.isTable())
        return fallback;
    const Ogre::Vector3 vector = readVector3FromTable(value, Ogre::Vector3::ZERO);
    return OgreExt::isWithinWorld(vector) ? vector : fallback;
}

// A missing key counts as off, so a script only names the switches it wants on.
bool formationSwitch(const LuaObject& params, const char* key)
{
    const LuaObject value = params.getField(key);
    return !value.isNil() && value.getBoolean();
}

// Keeps empty parts, so the result has at least one entry even for an empty text. For "A|B" the
// first bar is at 1: "A" is stored, start becomes 2, no further bar is found and the rest, "B", is
// stored after the loop. "A||B" gives three parts with an empty one in the middle, and that one
// counts towards the required number.
std::vector<std::string> splitFormationTemplates(const std::string& text)
{
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (std::size_t bar = text.find('|'); bar != std::string::npos; bar = text.find('|', start))
    {
        parts.push_back(text.substr(start, bar - start));
        start = bar + 1;
    }
    parts.push_back(text.substr(start));
    return parts;
}

// A plane of the AI supervisor with a new node of the player's tree.
TLUnit* makeFormationPlane(TLScriptHost* host, const char* function, const std::string& templateName,
                           std::int32_t player, const Ogre::Vector3& point)
{
    TLPlayerAIData* record = host != nullptr ? host->getPlayerAIData(player) : nullptr;
    if (record == nullptr)
        return nullptr;
    try
    {
        return TLAISupervisor::createDefaultUnitModification(std::string(), templateName, player,
                                                             appendNewAINode(record->aiRoots), point, false,
                                                             std::string(), std::string());
    }
    catch (const std::exception& error)
    {
        // One plane that cannot be made leaves a gap, not a broken script.
        logError(function, error.what());
        return nullptr;
    }
}

// This and the seven functions below share one signature so that buildPlaneFormation can take any
// of them as a plain function pointer. Each only unpacks the parameters into the matching builder
// call.
void buildTriangle(PlaneFormationParams& f)
{
    f.builder->addTriangle(f.templates[0], f.player, f.position, f.direction, f.spacing, f.move, &f.units);
}

void buildRomb(PlaneFormationParams& f)
{
    f.builder->addRomb(f.templates[0], f.player, f.position, f.direction, f.spacing, f.move, &f.units);
}

void buildNine(PlaneFormationParams& f)
{
    f.builder->addNine(f.templates[0], f.player, f.position, f.direction, f.spacing, f.move, &f.units);
}

// The formations composed of several groups also pass ownGroups on. The triangle, the romb and the
// single nine have no such argument, so "every_in_unikal_group" has no effect on them.
void buildThreeRombsAndTwo(PlaneFormationParams& f)
{
    f.builder->addThreeRombsAndTwo(f.templates[0], f.player, f.position, f.direction, f.spacing, f.move,
                                   f.ownGroups, &f.units);
}

void buildThreeNines(PlaneFormationParams& f)
{
    f.builder->addThreeNines(f.templates[0], f.player, f.position, f.direction, f.spacing, f.move, f.ownGroups,
                             &f.units);
}

// Uses templates[0] and [1], which is why addTwoTriangleAndPair must ask for a count of 2.
void buildTwoTrianglesAndPair(PlaneFormationParams& f)
{
    f.builder->addTwoTrianglesAndPair(f.templates[0], f.templates[1], f.player, f.position, f.direction, f.spacing,
                                      f.move, f.ownGroups, &f.units);
}

// Uses templates[0] to [2] in the order the script wrote them, so the matching script function
// must ask for a count of 3. The same holds for the eight nines.
void buildSixNines(PlaneFormationParams& f)
{
    f.builder->addSixNines(f.templates[0], f.templates[1], f.templates[2], f.player, f.position, f.direction,
                           f.spacing, f.move, f.ownGroups, &f.units);
}

void buildEightNines(PlaneFormationParams& f)
{
    f.builder->addEightNines(f.templates[0], f.templates[1], f.templates[2], f.player, f.position, f.direction,
                             f.spacing, f.move, f.ownGroups, &f.units);
}
}

// Registers the function only if its name is one of this group's, and returns false otherwise with
// nothing registered. A new formation needs a branch here as well as its own build function.
bool TLScriptFunctions::bindPlaneFormationFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    if (name == "tl_add_triangle_planes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addTrianglePlanes);
    else if (name == "tl_add_romb_plane")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addRombPlane);
    else if (name == "tl_add_nine_planes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addNinePlanes);
    else if (name == "tl_add_three_romb_plane_and_two")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addThreeRombPlaneAndTwo);
    else if (name == "tl_add_three_nine_planes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addThreeNinePlanes);
    else if (name == "tl_add_two_triangle_and_pair")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addTwoTriangleAndPair);
    else if (name == "tl_add_six_nine_planes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addSixNinePlanes);
    else if (name == "tl_add_eight_nine_planes")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::addEightNinePlanes);
    else
        return false;
    return true;
}

// The common path of the eight script functions: check the template text, read the table, install
// a plane maker, run the build step, then wrap the planes. Failures before the build return an
// empty LuaObject, while a finished build returns a table, which may have no entries if no plane
// was made.
LuaObject TLScriptFunctions::buildPlaneFormation(const char* function, const char* templates,
                                                 const LuaObject& params, std::size_t templateCount,
                                                 void (*build)(PlaneFormationParams& formation))
{
    // Tested before the split, since making a std::string from a null pointer is undefined.
    if (templates == nullptr)
    {
        logError(function, "parameter template = NULL (empty)");
        return LuaObject();
    }
    PlaneFormationParams formation;
    formation.templates = splitFormationTemplates(templates);
    // Only too few names are refused; extra ones are ignored. "A|B" for the six nines gives 2 < 3,
    // so the call is logged and ends before the builder is touched.
    if (formation.templates.size() < templateCount)
    {
        logError(function, "'" + std::string(templates) + "' names fewer than " + std::to_string(templateCount) +
                               " templates joined by '|'; no plane is made");
        return LuaObject();
    }
    TLPlaneFormation* builder = theTLUnitManager != nullptr ? theTLUnitManager->getPlaneFormation() : nullptr;
    if (builder == nullptr || !mUnitClass)
        return LuaObject();
    formation.builder = builder;
    formation.player = formationPlayer(params);
    formation.spacing = formationNumber(params, "dist", formation.spacing);
    formation.move = formationNumber(params, "dmove", formation.move);
    formation.position = formationVector(params, "pos", formation.position);
    formation.direction = formationVector(params, "dir", formation.direction);
    formation.kamikaze = formationSwitch(params, "kamikadze");
    formation.ownGroups = formationSwitch(params, "every_in_unikal_group");
    // Copied to a local so that the lambda captures the host pointer itself and not this object.
    TLScriptHost* host = mHost;
    // A maker set on this object takes the place of the default one for the whole formation.
    // Either way it has to be installed before the build step, which creates the planes through
    // it.
    if (mFormationPlaneMaker)
        builder->setPlaneMaker(mFormationPlaneMaker);
    else
        builder->setPlaneMaker(
            [host, function](const std::string& templateName, std::int32_t player, const Ogre::Vector3& point) {
                return makeFormationPlane(host, function, templateName, player, point);
            });
    build(formation);
    // The builder belongs to the unit manager and outlives this call, so the maker and the current
    // group id are reset to keep them from carrying over into the next use.
    builder->setPlaneMaker(nullptr);
    builder->setCurrentGroupId(-1);
    const LuaObject list = mUnitClass->getContext()->newTable();
    // Lua lists start at 1, so the keys run 1, 2, 3 without gaps in the order the builder added
    // the planes.
    int key = 1;
    for (TLUnit* unit : formation.units)
    {
        // The switch is written in both cases, so an absent "kamikadze" explicitly sets false.
        // Units without the plane flag are left alone but still go into the list.
        if ((unit->Flags & TLUnit::UF_IS_PLANE) != 0)
            unit->setKamikaze(formation.kamikaze);
        // The unit is looked up again by name because the script object is made from the manager's
        // handle, not from the raw pointer in the list.
        list.setField(key++, mUnitClass->makeScriptObject(theTLUnitManager->getUnit(unit->getNameRef())));
    }
    return list;
}

LuaObject TLScriptFunctions::addTrianglePlanes(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addTrianglePlanes", templates, params, 1, buildTriangle);
}

LuaObject TLScriptFunctions::addRombPlane(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addRombPlane", templates, params, 1, buildRomb);
}

LuaObject TLScriptFunctions::addNinePlanes(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addNinePlanes", templates, params, 1, buildNine);
}

LuaObject TLScriptFunctions::addThreeRombPlaneAndTwo(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addThreeRombPlaneAndTwo", templates, params, 1,
                               buildThreeRombsAndTwo);
}

LuaObject TLScriptFunctions::addThreeNinePlanes(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addThreeNinePlanes", templates, params, 1, buildThreeNines);
}

// The count passed here must match the highest template index its build function reads, plus one;
// a smaller count would let that function read past the end of the vector.
LuaObject TLScriptFunctions::addTwoTriangleAndPair(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addTwoTriangleAndPair", templates, params, 2,
                               buildTwoTrianglesAndPair);
}

LuaObject TLScriptFunctions::addSixNinePlanes(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addSixNinePlanes", templates, params, 3, buildSixNines);
}

LuaObject TLScriptFunctions::addEightNinePlanes(const char* templates, const LuaObject& params)
{
    return buildPlaneFormation("TLScriptFunctions::addEightNinePlanes", templates, params, 3, buildEightNines);
}
