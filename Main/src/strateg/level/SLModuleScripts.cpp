/*
 * Gives the campaign's scripts their functions for the strategic level. registerIn binds Lua names
 * to methods of this object, which must happen before a script calls them; the methods then act on
 * the level module, the scene's sun, materials or GUI elements, and many simply hand their
 * arguments to mModule. An unknown material is logged and skipped, and a missing sun or button is
 * passed over in silence. A point of the wrong type raises a ScriptError, and so does creating an
 * indicator without an indicator manager.
 */
#include "SLModuleScripts.h"

#include "SLBaseGui.h"

#include "Log.h"
#include "LuaTableReaders.h"
#include "QMIndicatorManager.h"
#include "ScriptContext.h"
#include "ScriptError.h"
#include "ScriptManager.h"
#include "StrategLevelModule.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreLight.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

namespace
{
// The scene must hold a light of exactly this name for the light functions to have an effect.
const char* const SUN = "TheSun";

// A typo in a script's material name must not end the campaign.
Ogre::MaterialPtr scriptMaterial(const char* function, const std::string& name)
{
    // Without a material manager the result is the same null pointer as for an unknown name, and
    // the same warning is logged. Callers have to test the result before using it.
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    Ogre::MaterialPtr material = materials != nullptr ? materials->getByName(name) : Ogre::MaterialPtr();
    if (!material)
        logWarning(function, "no material '" + name + "'");
    return material;
}

// The first pass of the first technique, or null when the material has no technique or the
// technique no pass. The material itself must not be null.
Ogre::Pass* firstPass(const Ogre::MaterialPtr& material)
{
    Ogre::Technique* technique = material->getNumTechniques() > 0 ? material->getTechnique(0) : nullptr;
    return technique != nullptr && technique->getNumPasses() > 0 ? technique->getPass(0) : nullptr;
}

// The light is asked for by name only after hasLight, because Ogre's getLight throws for an
// unknown name. Null means no scene or no sun.
Ogre::Light* sunOf(const StrategLevelModule& module)
{
    Ogre::SceneManager* scene = module.getSceneManager();
    return scene != nullptr && scene->hasLight(SUN) ? scene->getLight(SUN) : nullptr;
}

// Scripts pass points as tables; anything else is the script's fault.
Ogre::Vector3 scriptPoint(const LuaObject& point)
{
    // Nil is let through and yields the zero vector, so a script that leaves the point out means
    // the origin. A number or a string raises an error that names the type.
    if (!point.isNil() && !point.isTable())
        throw ScriptError(std::string("the point must be a table, not ") + point.typeName());
    return readVector3FromTable(point, Ogre::Vector3::ZERO);
}
}

// The functions are bound to this object's address, so it has to live for as long as scripts in
// the context can call them.
void SLModuleScripts::registerIn(ScriptContext& context)
{
    // The order of the campaign scripts' own reference; the functions that
    // open windows not built yet join it with their windows.
    context.registerFunction("get_gui_page", this, &SLModuleScripts::getGuiPage, ScriptArgs{"get_gui_page", "s"});
    context.registerFunction("set_material_diffuse", this, &SLModuleScripts::setMaterialDiffuse);
    context.registerFunction("set_material_ambient", this, &SLModuleScripts::setMaterialAmbient);
    context.registerFunction("set_material_specular", this, &SLModuleScripts::setMaterialSpecular);
    context.registerFunction("sl_deactivate_strateg_level", this, &SLModuleScripts::deactivateStrategLevel);
    context.registerFunction("sl_set_light_direction", this, &SLModuleScripts::setLightDirection);
    context.registerFunction("sl_set_light_specular", this, &SLModuleScripts::setLightSpecular);
    context.registerFunction("sl_set_button_press_state", this, &SLModuleScripts::setButtonPressState);
    context.registerFunction("sl_set_cursor", this, &SLModuleScripts::setCursor);
    context.registerFunction("sl_set_lua_func_on_click", this, &SLModuleScripts::setLuaFuncOnClick);
    context.registerFunction("sl_add_message_to_messages", this, &SLModuleScripts::addMessageToMessages);
    context.registerFunction("sl_is_mission", this, &SLModuleScripts::isMission);
    context.registerFunction("sl_set_indicator_to_point", this, &SLModuleScripts::setIndicatorToPoint);
    context.registerFunction("sl_set_indicator_time_to_live", this, &SLModuleScripts::setIndicatorTimeToLive);
    context.registerFunction("sl_remove_indicator", this, &SLModuleScripts::removeIndicator);
    context.registerFunction("sl_center_camera_to_pos", this, &SLModuleScripts::centerCameraToPos);
    context.registerFunction("sl_get_base_control_gui", this, &SLModuleScripts::getBaseControlGui,
                             ScriptArgs{"sl_get_base_control_gui", "-"});
    context.registerFunction("sl_on_show_info", this, &SLModuleScripts::showInfo);
    context.registerFunction("sl_restart_game", this, &SLModuleScripts::restartGame);
    context.registerFunction("sl_deactivate_on_next_frame", this, &SLModuleScripts::deactivateOnNextFrame);
    context.registerFunction("sl_show_task_info_overlay", this, &SLModuleScripts::showTaskInfoOverlay);
    context.registerFunction("sl_quick_load", this, &SLModuleScripts::quickLoad);
    context.registerFunction("sl_set_attack_enable", this, &SLModuleScripts::setAttackEnable);
    context.registerFunction("sl_get_game_type", this, &SLModuleScripts::getGameType);
    context.registerFunction("sl_set_fuel_percent", this, &SLModuleScripts::setFuelPercent);
    context.registerFunction("sl_get_base_name_by_zone_name", this, &SLModuleScripts::getBaseNameByZoneName);
    context.registerFunction("sl_set_debug_mode", this, &SLModuleScripts::setDebugMode);
    context.registerFunction("sl_debug_allseeing", this, &SLModuleScripts::debugAllSeeing);
}

void SLModuleScripts::setMaterialDiffuse(std::string material, float r, float g, float b, float a)
{
    Ogre::MaterialPtr found = scriptMaterial("set_material_diffuse", material);
    if (!found)
        return;
    const Ogre::ColourValue colour(r, g, b, a);
    // Ogre uses the diffuse colour only with lighting on. This switches it on for the whole
    // material, whereas the colour below goes to the first pass alone.
    found->setLightingEnabled(true);
    Ogre::Pass* pass = firstPass(found);
    if (pass == nullptr)
        return;
    pass->setDiffuse(colour);
    // The texture is tinted by the new colour rather than by the vertex
    // colour it was made for.
    if (pass->getNumTextureUnitStates() > 0)
        pass->getTextureUnitState(0)->setColourOperationEx(Ogre::LBX_MODULATE_X4, Ogre::LBS_SPECULAR,
                                                           Ogre::LBS_DIFFUSE, colour, Ogre::ColourValue::White, 0.0f);
}

void SLModuleScripts::setMaterialAmbient(std::string material, float r, float g, float b, float a)
{
    Ogre::MaterialPtr found = scriptMaterial("set_material_ambient", material);
    if (!found)
        return;
    found->setLightingEnabled(true);
    // Set through the material, so it reaches its techniques and passes, unlike the diffuse
    // colour, which goes to one pass.
    found->setAmbient(Ogre::ColourValue(r, g, b, a));
}

// Leaves the lighting switch as it is, unlike the diffuse and ambient functions, so on an unlit
// material the colour does not show.
void SLModuleScripts::setMaterialSpecular(std::string material, float r, float g, float b, float a)
{
    if (Ogre::MaterialPtr found = scriptMaterial("set_material_specular", material))
        found->setSpecular(Ogre::ColourValue(r, g, b, a));
}

void SLModuleScripts::deactivateStrategLevel(std::int32_t code)
{
    mModule.setNextFrameRequest(code);
}

void SLModuleScripts::setLightDirection(float x, float y, float z)
{
    // The sun shines along its node's direction.
    Ogre::Light* sun = sunOf(mModule);
    // A light that hangs on no node cannot be turned this way and is left alone. The direction is
    // given in world space, so the rotation of the node's parents does not alter it.
    if (sun != nullptr && sun->getParentSceneNode() != nullptr)
        sun->getParentSceneNode()->setDirection(Ogre::Vector3(x, y, z), Ogre::Node::TS_WORLD);
}

// Does nothing without a sun, so a script may call it before the scene has one.
void SLModuleScripts::setLightSpecular(float r, float g, float b)
{
    if (Ogre::Light* sun = sunOf(mModule))
        sun->setSpecularColour(r, g, b);
}

void SLModuleScripts::setButtonPressState(std::string element, bool pressed)
{
    // Without an overlay manager there are no GUI elements to search, and the call ends before it
    // asks for the GUI manager.
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return;
    // An unknown name and an element that is no button both end as null here, and the call is then
    // ignored.
    auto* button = dynamic_cast<OgreExt::ButtonElement*>(OgreExt::GuiManager::getSingleton().findGuiElement(element));
    if (button != nullptr)
        button->setPressState(pressed);
}

void SLModuleScripts::setCursor(std::string material)
{
    mModule.setCursor(material);
}

void SLModuleScripts::setLuaFuncOnClick(std::string stateName, std::string code)
{
    mModule.setClickScript(stateName, code);
}

void SLModuleScripts::addMessageToMessages(std::string key, bool oneLine)
{
    mModule.addMessageByKey(key, oneLine);
}

// Answers for one page only, the one whose name the scripts hold in their global base_page. If
// base_page is "base", asking for "base" gives the base window's object and asking for "units"
// gives nil. The global is read on each call, so a script may change it at any time.
LuaObject SLModuleScripts::getGuiPage(std::string page)
{
    ScriptContext& context = *ScriptManager::getSingleton().getCurrentContext();
    const LuaObject basePage = context.getGlobal("base_page");
    // The type is tested first, so an unset base_page simply matches no page.
    if (basePage.isString() && basePage.getString() == page)
        return getBaseControlGui();
    return context.newNil();
}

// Scripts get nil while the module has no base window, so they have to test the result before
// using it. getGuiPage passes the same answer on.
LuaObject SLModuleScripts::getBaseControlGui()
{
    SLBaseControlGUI* window = mModule.getBaseWindow();
    return window != nullptr ? window->getScriptObject() : ScriptManager::getSingleton().newNil();
}

bool SLModuleScripts::isMission()
{
    return mModule.isMissionMode();
}

// Returns the new indicator's name, which a script hands to sl_set_indicator_time_to_live and
// sl_remove_indicator later. With no manager there is no name to return, so this raises an error
// where those two do nothing.
std::string SLModuleScripts::setIndicatorToPoint(LuaObject point)
{
    // The point is checked before the manager, so a point of the wrong type is reported as such
    // even when no campaign is running.
    const Ogre::Vector3 where = scriptPoint(point);
    QMIndicatorManager* indicators = mModule.getIndicatorManager();
    if (indicators == nullptr)
        throw ScriptError("sl_set_indicator_to_point: no campaign is running");
    return indicators->createIndicator(where, "", 5.0f, 0.12f, 0.0f, "");
}

void SLModuleScripts::setIndicatorTimeToLive(std::string name, std::int32_t time, bool independFromPause)
{
    if (QMIndicatorManager* indicators = mModule.getIndicatorManager())
        indicators->setLifetime(name, time, independFromPause);
}

// Takes any Lua value, so that a script may pass a variable that was never set: nil and other
// unsuitable types are ignored, while a number is accepted as a name.
void SLModuleScripts::removeIndicator(LuaObject name)
{
    QMIndicatorManager* indicators = mModule.getIndicatorManager();
    if (indicators != nullptr && (name.isString() || name.isNumber()))
        indicators->removeIndicator(name.getString());
}

// Follows the same rule for points as the indicators: nil centres on the origin, and any other
// value that is no table raises an error.
void SLModuleScripts::centerCameraToPos(LuaObject point)
{
    mModule.centerCameraOn(scriptPoint(point));
}

void SLModuleScripts::showInfo()
{
    mModule.showInfo();
}

void SLModuleScripts::restartGame()
{
    mModule.restartGame();
}

void SLModuleScripts::deactivateOnNextFrame(std::string module)
{
    mModule.deactivateOnNextFrame(module);
}

void SLModuleScripts::showTaskInfoOverlay()
{
    mModule.showTaskInfo();
}

void SLModuleScripts::quickLoad()
{
    mModule.quickLoad();
}

void SLModuleScripts::setAttackEnable(bool enabled)
{
    mModule.setAttackEnabled(enabled);
}

std::string SLModuleScripts::getGameType()
{
    return mModule.getGameType();
}

void SLModuleScripts::setFuelPercent(float factor)
{
    // A NaN from a script's division counts as below the range.
    mModule.setFuelFactor(factor > 1.0f ? 1.0f : (factor >= 0.0f ? factor : 0.0f));
}

// Gives the base's name as a Lua string, or an empty LuaObject when the module knows no base for
// the zone or there is no script context to make the string in.
LuaObject SLModuleScripts::getBaseNameByZoneName(std::string zone)
{
    const std::optional<std::string> base = mModule.getBaseNameByZoneName(zone);
    // The manager is tested through its pointer first, because getSingleton requires that it
    // exists.
    ScriptContext* context = ScriptManager::getSingletonPtr() != nullptr
                                 ? ScriptManager::getSingleton().getCurrentContext().get()
                                 : nullptr;
    return base && context != nullptr ? context->makeString(*base) : LuaObject();
}

void SLModuleScripts::setDebugMode(bool on)
{
    mModule.setDebugMode(on);
}

void SLModuleScripts::debugAllSeeing(bool on)
{
    mModule.setAllSeeing(on);
}
