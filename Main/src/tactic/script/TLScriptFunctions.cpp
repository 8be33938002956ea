/*
 * Ties the tactical battle to Lua. Construction walks the registration tables, sends each entry by
 * its family to a binder that picks the callback by name, then makes the selection rectangle and
 * the script classes, in that order because the river class borrows the rectangle. From then on
 * control comes from two sides: scripts call the bound functions, which mostly pass through the
 * host, and the render target being listened to calls back after its update to have the rectangle
 * drawn. The host is borrowed and may be null.
 */
#include "TLScriptFunctions.h"

#include "CommonToolTip.h"
#include "LuaTableReaders.h"
#include "Log.h"
#include "QuillmarApplication.h"
#include "ScriptArgs.h"
#include "ScriptManager.h"
#include "SelectionRectangle.h"
#include "TLAreaAppearanceScriptClass.h"
#include "TLAreaScriptClass.h"
#include "TLForestBrushScriptClass.h"
#include "TLProgressBarScriptClass.h"
#include "TLRiverScriptClass.h"
#include "TLScriptHost.h"
#include "TLStaticObjectScriptClass.h"
#include "TLTerrainScriptClass.h"
#include "TLUnitScriptClass.h"

#include <OgreExt/GuiSystem.h>
#include <OgreExt/Math.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderTarget.h>
#include <OgreSceneManager.h>
#include <OgreTechnique.h>
#include <OgreViewport.h>

#include <lua.hpp>

#include <exception>

namespace
{
// One row of the table below; registerAll turns each row into a Lua global.
struct NumericGlobal
{
    const char* name;
    double value;
};

// Fog modes, unit flags, message line ids and icon modes that scripts pass to
// the level's functions.
const NumericGlobal LEVEL_CONSTANTS[] = {
    {"FOG_NONE", 0},        {"FOG_EXP", 1},
    {"FOG_EXP2", 2},        {"FOG_LINEAR", 3},
    {"UF_ALL", -1},         {"UF_SELECTABLE", 1},
    {"UF_UPDATEABLE", 2},   {"UF_EDITABLE", 8},
    {"MSGID_GAME_SPEED", 12}, {"MSGID_MINIMAP_SCALE", 11},
    {"IM_HIDE", 0},         {"IM_SHOW_VISIBLES", 1},
    {"IM_SHOW_VISIBLES_AND_ARROWS", 2}, {"IM_SHOW_ALL", 3},
    {"IM_HIDE_ALL", 4},     {"UF_IS_PLANE", 128},
};

const char* const SELECTION_MATERIAL = "TL/SelectionRect";

// The editor's undo calls come with whatever its scripts hand over and do
// nothing: they take any arguments.
bool isDeliberatelyUnchecked(const std::string& name)
{
    // findUnshapedNames passes over these two. Any other bound name with an empty shape is
    // reported, so a function meant to take anything must be added here.
    return name == "tl_editor_undo" || name == "tl_editor_undo_block";
}

void logMessage(const std::string& text)
{
    // The facade can be made without an application object; the text then goes to the plain log.
    if (theQMApp)
        theQMApp->logMessage(text);
    else
        logInfo("TLScriptFunctions::registerAll", text);
}

void hideEveryOverlay()
{
    Ogre::OverlayManager* overlays = Ogre::OverlayManager::getSingletonPtr();
    if (!overlays)
        return;
    // Collected first: hiding a modal overlay may reorder the ones below it.
    std::vector<Ogre::Overlay*> all;
    Ogre::OverlayManager::OverlayMapIterator it = overlays->getOverlayIterator();
    while (it.hasMoreElements())
        all.push_back(it.getNext());
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    for (Ogre::Overlay* overlay : all)
    {
        // Through the layer, so the modal stack gives the input back.
        if (gui)
            gui->hide(overlay);
        else
            overlay->hide();
    }
}

// A plain Lua function that outlives the facade: no binding, so it must keep
// every exception away from Lua's longjmp.  Its shape is its upvalue.
int hideAll(lua_State* L)
{
    // This check stays outside the try block: lua_error does not return, and where Lua is built to
    // raise errors by throwing, the catch (...) below would swallow the script's error. No C++
    // object that needs destroying is alive here, so a longjmp skips nothing.
    if (pushScriptArgumentError(L, "hide_all", lua_tostring(L, lua_upvalueindex(1))))
        return lua_error(L);
    try
    {
        hideEveryOverlay();
    }
    catch (const std::exception& error)
    {
        logError("hide_all", error.what());
    }
    catch (...)
    {
        logError("hide_all", "unknown exception");
    }
    // No results for Lua. A failure while hiding has only been logged, so the script goes on.
    return 0;
}
}

TLScriptFunctions::TLScriptFunctions(TLScriptHost* host) : mHost(host)
{
    registerAll();
    // The editor's names are bound only if editor mode is on at this moment; otherwise this step
    // leaves them undefined.
    if (theQMApp && theQMApp->isEditorMode())
        registerEditorFunctions();
#ifndef NDEBUG
    // A name bound without a shape would take any argument silently.
    if (ScriptManager* manager = ScriptManager::getSingletonPtr())
        for (const std::string& name : findUnshapedNames(*manager->getCurrentContext()))
            logError("TLScriptFunctions", name + " is bound without an argument shape");
#endif
    // Must exist before createScriptClasses, which hands its address to the river class.
    mSelectionRect = std::make_unique<SelectionRectangle>();
    // A box 1 wide and 1 high about the origin, until a selection sets other corners.
    mSelectionRect->setCorners(-0.5f, -0.5f, 0.5f, 0.5f);
    createScriptClasses();
}

TLScriptFunctions::~TLScriptFunctions()
{
    releaseMissionInfoDialog();
    mSelectionRect->setVisible(false);
    mSelectionRect.reset();
    // The loop ends only when the list is empty, so each call has to take its name off the list.
    while (!getGlobalNames().empty())
        unregisterGlobalWithHelp(getGlobalNames().front());
    // The render target holds a plain pointer to this object; without this its next frame would
    // call a deleted listener.
    listenTo(nullptr);
    // Released by hand to set the order; left alone, the members would go in the reverse order of
    // their declaration.
    mForestBrushClass.reset();
    mUnitClass.reset();
    mTerrainClass.reset();
    mRiverClass.reset();
    mStaticObjectClass.reset();
    mProgressBarClass.reset();
    mAreaClass.reset();
    mAreaAppearanceClass.reset();
}

void TLScriptFunctions::registerAll()
{
    logMessage("Registering tactic level script functions...");
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    // Without a manager neither constants nor functions are defined here, and createScriptClasses
    // makes nothing either. The object itself stays usable for drawing the rectangle.
    if (!manager)
    {
        logError("TLScriptFunctions::registerAll", "no script manager: the tactical level has no script functions");
        return;
    }
    const ScriptContextRef context = manager->getCurrentContext();
    // The UF_ values are single bits, so a script can add them, as in 1 + 8 = 9, while -1 has
    // every bit set and so covers them all.
    for (const NumericGlobal& constant : LEVEL_CONSTANTS)
        context->setGlobal(constant.name, context->newNumber(constant.value));
    for (const TLScriptRegistration& entry : getTacticLevelRegistrations())
        registerEntry(entry);
}

std::vector<std::string> TLScriptFunctions::findUnshapedNames(const ScriptContext& context)
{
    std::vector<std::string> names;
    // Both tables are searched whatever the mode. An entry counts only when the context holds a
    // function under its name, so names that were left unbound, such as the editor's outside
    // editor mode, are not reported.
    for (const auto* table : {&getTacticLevelRegistrations(), &getEditorRegistrations()})
        for (const TLScriptRegistration& entry : *table)
            if (*entry.args == '\0' && !isDeliberatelyUnchecked(entry.name) &&
                context.getGlobal(entry.name).isFunction())
                names.push_back(entry.name);
    return names;
}

void TLScriptFunctions::registerEditorFunctions()
{
    for (const TLScriptRegistration& entry : getEditorRegistrations())
        registerEntry(entry);
}

void TLScriptFunctions::registerEntry(const TLScriptRegistration& entry)
{
    // Most binders' answers are dropped: a name its binder does not know simply stays undefined in
    // Lua.
    switch (entry.family)
    {
    case TLScriptFamily::Facade:
        bindFacadeFunction(entry);
        break;
    case TLScriptFamily::BattleFlow:
        bindBattleFlowFunction(entry);
        break;
    case TLScriptFamily::Terrain:
        bindTerrainFunction(entry);
        break;
    case TLScriptFamily::Units:
        // The second binder is asked only when the first declines, so a name that both knew would
        // still be bound once.
        if (!bindUnitFunction(entry))
            bindUnitDefaultsFunction(entry);
        break;
    case TLScriptFamily::Selection:
        bindSelectionFunction(entry);
        break;
    case TLScriptFamily::UnitBehaviour:
        bindUnitBehaviourFunction(entry);
        break;
    case TLScriptFamily::PlaneFormations:
        bindPlaneFormationFunction(entry);
        break;
    case TLScriptFamily::SendToPoint:
        bindOrderFunction(entry);
        break;
    case TLScriptFamily::Interface:
        bindInterfaceFunction(entry);
        break;
    case TLScriptFamily::Hooks:
        // A name filed under Hooks may belong to the camera binder, which gets it once the hook
        // binder has declined.
        if (!bindHookFunction(entry))
            bindCameraFunction(entry);
        break;
    case TLScriptFamily::Camera:
        bindCameraFunction(entry);
        break;
    case TLScriptFamily::Environment:
        bindEnvironmentFunction(entry);
        break;
    case TLScriptFamily::Airstrips:
        bindAirstripFunction(entry);
        break;
    case TLScriptFamily::Editor:
        if (!bindEditorFunction(entry))
            bindEditorListFunction(entry);
        break;
    case TLScriptFamily::Debug:
        bindDebugFunction(entry);
        break;
    case TLScriptFamily::Mission:
        bindMissionFunction(entry);
        break;
    default:
        // The family is not built yet: its names stay undefined.
        break;
    }
}

bool TLScriptFunctions::bindFacadeFunction(const TLScriptRegistration& entry)
{
    using F = TLScriptFunctions;
    const std::string name = entry.name;
    // Two script names share this one callback.
    if (name == "tl_set_" || name == "tl_set_attackers_WD")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setAttackersWithdrawingDirection);
    else if (name == "tl_set_defenders_WD")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::setDefendersWithdrawingDirection);
    else if (name == "UnitRandom")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::unitRandom);
    else if (name == "RangeRandom")
        registerGlobalWithHelp(name, entry.help, entry.args, &F::rangeRandom);
    else if (name == "hide_all")
    {
        // Not kept for removal: it stays defined after the level has gone.
        lua_State* L = ScriptManager::getSingleton().getCurrentContext()->getState();
        // The closure takes this string off the stack as its upvalue 1, which hideAll reads on
        // every call. lua_setglobal then pops the closure, so the stack ends as high as it began.
        lua_pushstring(L, entry.args);
        lua_pushcclosure(L, hideAll, 1);
        lua_setglobal(L, "hide_all");
    }
    else
        return false;
    return true;
}

void TLScriptFunctions::createScriptClasses()
{
    ScriptManager* manager = ScriptManager::getSingletonPtr();
    if (!manager)
        return;
    // This order fixes the classes' instance numbers and so the names of
    // their method globals.
    const ScriptContextRef context = manager->getCurrentContext();
    mUnitClass = std::make_unique<TLUnitScriptClass>(context);
    // The host is handed over separately from the context, and may be null here as well.
    mUnitClass->setHost(mHost);
    mTerrainClass = std::make_unique<TLTerrainScriptClass>(context);
    mRiverClass = std::make_unique<TLRiverScriptClass>(context, mSelectionRect.get());
    mForestBrushClass = std::make_unique<TLForestBrushScriptClass>(context);
    mStaticObjectClass = std::make_unique<TLStaticObjectScriptClass>(context);
    mProgressBarClass = std::make_unique<TLProgressBarScriptClass>(context);
    mAreaClass = std::make_unique<TLAreaScriptClass>(context);
    mAreaAppearanceClass = std::make_unique<TLAreaAppearanceScriptClass>(context);
}

void TLScriptFunctions::listenTo(Ogre::RenderTarget* target)
{
    // The engine calls a listener once per registration: a second one would
    // draw every rectangle twice.
    if (target == mListenedTarget)
        return;
    // Going from target A to B removes the listener from A and then adds it to B; going to null
    // only removes it. The old target is called here, so it must still be alive when it is
    // replaced.
    if (mListenedTarget != nullptr)
        mListenedTarget->removeListener(this);
    mListenedTarget = target;
    if (mListenedTarget != nullptr)
        mListenedTarget->addListener(this);
}

void TLScriptFunctions::postRenderTargetUpdate(const Ogre::RenderTargetEvent&)
{
    // The event's own target is ignored: the drawing goes to the first viewport of whatever the
    // host names as its main target, asked anew each frame.
    Ogre::RenderTarget* target = mHost ? mHost->getMainRenderTarget() : nullptr;
    if (!target || target->getNumViewports() == 0)
        return;
    // Drawing into the finished frame must not clear it first; every later
    // frame clears again, or the battle's first frame would leave its depth
    // behind and hide everything drawn after it.
    Ogre::Viewport* viewport = target->getViewport(0);
    viewport->setClearEveryFrame(false);
    drawSelectionRect(viewport);
    // Stands here and not in drawSelectionRect, which has several early returns that would skip
    // it.
    viewport->setClearEveryFrame(true);
}

void TLScriptFunctions::drawSelectionRect(Ogre::Viewport* viewport)
{
    // Cheapest tests first, as this runs every frame and the rectangle is visible only now and
    // then.
    if (!mSelectionRect || !mSelectionRect->isVisible() || !mSelectionRect->hasGeometry())
        return;
    // mHost needs no test: the caller gets this far only with a target that came from the host.
    Ogre::SceneManager* scene = mHost->getSceneManager();
    Ogre::MaterialManager* materials = Ogre::MaterialManager::getSingletonPtr();
    if (!scene || !materials)
        return;
    const Ogre::MaterialPtr material = materials->getByName(SELECTION_MATERIAL);
    // Looked up by name on each draw; while the material is missing the rectangle is just not
    // drawn.
    if (!material)
        return;
    // manualRender takes a pass directly, so the material is loaded by hand beforehand. Loading
    // one that is already loaded does nothing.
    material->load();
    Ogre::Technique* technique = material->getTechnique(0);
    if (!technique || technique->getNumPasses() == 0)
        return;
    // Identity matrices: the corners are already in screen units.
    scene->manualRender(mSelectionRect->getRenderOperation(), technique->getPass(0), viewport,
                        Ogre::Affine3::IDENTITY, Ogre::Affine3::IDENTITY, Ogre::Matrix4::IDENTITY);
}

void TLScriptFunctions::setAttackersWithdrawingDirection(const LuaObject& table)
{
    // The current direction serves as the default for each field. With (1, 0, 0) set, a table
    // holding only z = 1 hands the host (1, 0, 1); the result is not brought to length 1 here.
    if (mHost)
        mHost->setAttackersWithdrawingDirection(readVector3FromTable(table, mHost->getAttackersWithdrawingDirection()));
}

void TLScriptFunctions::setDefendersWithdrawingDirection(const LuaObject& table)
{
    if (mHost)
        mHost->setDefendersWithdrawingDirection(readVector3FromTable(table, mHost->getDefendersWithdrawingDirection()));
}

// Each call moves the shared stream on, so a script has to draw equally often on every peer, or
// all later draws differ between them.
float TLScriptFunctions::unitRandom()
{
    return OgreExt::Math::UnitRandom();
}

float TLScriptFunctions::rangeRandom(float min, float max)
{
    // The bounds go on as given, without being put in order first.
    return OgreExt::Math::RangeRandom(min, max);
}
