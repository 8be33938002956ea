/*
 * Ties the options check boxes to the strategic map's switches and carries those switches between
 * the map, the configuration and the save tree. The map holds the values: opening the window
 * copies them into the boxes, a click writes one back, and defaults, save and load deal with the
 * map directly. The script functions registered by the constructor reach the window through the
 * global pointer. The window listens to the boxes from the end of show until hide, and it stops
 * and restarts the clock through the script's own pause button.
 */
#include "SLOptionsGUI.h"

#include "ConfigValues.h"
#include "Log.h"
#include "OverlayAccess.h"
#include "SLDateTime.h"
#include "SLLevelHost.h"
#include "SLStrategMap.h"
#include "ScriptContext.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include <OgreExt/ActionEvent.h>
#include <OgreExt/GuiSystem.h>

#include <QMGuiCtrls/CCheckBoxGuiElement.h>

#include <OgreOverlay.h>

SLOptionsGUI* theSLOptionsGUI = nullptr;

namespace
{
const char* const OPTIONS_OVERLAY = "SL/Options";
const char* const OPTIONS_SECTION = "SLOptions";
const char* const OPTIONS_CONFIG = "StrategLevel.Options";
const char* const OPTIONS_CLOSE_FLAG = "options_close_btn";
// The zone names redraw every label when set, so they are set only on a change.
const char* const ZONE_NAMES_OPTION = "ZoneNamesOpt";

// One row ties a switch of the map to its configuration key, and the two can differ: VRangeOpt is
// read from VisibleRange, WeatherOpt from Weather. The value is the fallback passed along with the
// configured one.
struct OptionDefault
{
    const char* option;
    const char* configName;
    bool value;
};

// In the order the defaults are set.
const OptionDefault OPTION_DEFAULTS[] = {
    {"WeatherOpt", "Weather", true},          {"BaseIconsOpt", "BaseIconsOpt", true},
    {"FishIconsOpt", "FishIconsOpt", true},   {"BaseFlagsOpt", "BaseFlagsOpt", false},
    {"FishFlagsOpt", "FishFlagsOpt", false},  {"VRangeOpt", "VisibleRange", false},
    {"FindEnemyMsgOpt", "FindEnemyMsg", true}, {"AutoSaveOpt", "AutoSaveOpt", true},
    {"HistoryMessagesOpt", "HistoryMessagesOpt", false}, {"GovTasksOpt", "GovTasksOpt", true},
    {"ZoneNamesOpt", "ZoneNamesOpt", true},   {"ZBordersOpt", "ZBordersOpt", true},
    {"ZonesOpt", "ZonesOpt", true},           {"BigBattleOpt", "BigBattleOpt", false}};

// The boxes in the window's order.
const char* const OPTION_BOXES[] = {"WeatherOpt",   "VRangeOpt",    "BaseFlagsOpt",      "BaseIconsOpt",
                                    "FishFlagsOpt", "FishIconsOpt", "ZoneNamesOpt",      "ZBordersOpt",
                                    "ZonesOpt",     "FindEnemyMsgOpt", "BigBattleOpt",   "AutoSaveOpt",
                                    "HistoryMessagesOpt", "GovTasksOpt"};

// Null when the element found is no check box, so callers test the result and pass over that
// option.
QM::CCheckBoxGuiElement* optionBox(const std::string& option)
{
    return dynamic_cast<QM::CCheckBoxGuiElement*>(findOverlayElement(std::string(OPTIONS_OVERLAY) + "/" + option));
}

// The pointer is borrowed from the script manager's context; callers use it at once and do not
// store it.
ScriptContext* optionsScriptContext()
{
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    return scripts != nullptr ? scripts->getCurrentContext().get() : nullptr;
}

void setOptionsCloseFlag()
{
    if (SLLevelHost* host = SLLevelHost::get())
        host->setTutorialFlag(OPTIONS_CLOSE_FLAG, true);
}

// The destructor does not withdraw the registered functions, so each of them tests the pointer and
// does nothing when the window is gone.
int showOptionsWindow()
{
    if (theSLOptionsGUI != nullptr)
        theSLOptionsGUI->show();
    return 0;
}

int hideOptionsWindow()
{
    if (theSLOptionsGUI != nullptr)
        theSLOptionsGUI->hide();
    return 0;
}

int resetOptionsWindow()
{
    if (theSLOptionsGUI != nullptr)
        theSLOptionsGUI->resetToDefaults();
    return 0;
}
}

SLOptionsGUI::SLOptionsGUI()
{
    theSLOptionsGUI = this;
    if (ScriptContext* context = optionsScriptContext())
    {
        context->registerFunction("sl_main_options_btn", &showOptionsWindow);
        context->registerFunction("sl_options_close_btn", &hideOptionsWindow);
        context->registerFunction("sl_options_default_optionse_btn", &resetOptionsWindow);
    }
}

SLOptionsGUI::~SLOptionsGUI()
{
    // The boxes belong to the overlay, not to this object. A window deleted while open must take
    // itself off them, or a later click would call a destroyed listener.
    listenToBoxes(false);
    if (theSLOptionsGUI == this)
        theSLOptionsGUI = nullptr;
}

void SLOptionsGUI::show()
{
    if (isVisible())
    {
        hide();
        return;
    }
    // Remembers whether this window stopped the clock. If the scale is already 0, the player had
    // paused the game, and closing the window must not start it.
    mPausedTheGame = theSLDateTime != nullptr && theSLDateTime->getScale() != 0;
    if (mPausedTheGame)
        runPauseButton();
    SLGuiPage::show();
    Ogre::Overlay* overlay = findOverlay(OPTIONS_OVERLAY);
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (overlay != nullptr && gui != nullptr)
        gui->showModal(overlay);
    else
        showOverlayByName(OPTIONS_OVERLAY);
    for (const char* option : OPTION_BOXES)
        if (QM::CCheckBoxGuiElement* box = optionBox(option))
        {
            // Without a map the boxes show off.
            const bool on = theSLStrategMap != nullptr && theSLStrategMap->getOption(option);
            box->setState(on, std::string(option) != ZONE_NAMES_OPTION);
        }
    // Listening starts after the loop above, so that filling the boxes is not heard as clicks.
    listenToBoxes(true);
}

void SLOptionsGUI::hide()
{
    // A hide of a closed window must end here; otherwise it would raise the tutorial flag for a
    // window nobody closed.
    if (!isVisible())
        return;
    SLGuiPage::hide();
    hideOverlayByName(OPTIONS_OVERLAY);
    listenToBoxes(false);
    setOptionsCloseFlag();
    // The pause button on a paused clock brings back the speed it had.
    if (mPausedTheGame && theSLDateTime != nullptr && theSLDateTime->getScale() == 0)
        runPauseButton();
    mPausedTheGame = false;
}

// The same script call pauses and resumes, so callers look at the clock's scale first to know
// which of the two they will get.
void SLOptionsGUI::runPauseButton()
{
    if (ScriptContext* context = optionsScriptContext())
        context->doString("sl_main_pausebtn()");
}

void SLOptionsGUI::listenToBoxes(bool listen)
{
    for (const char* option : OPTION_BOXES)
        if (QM::CCheckBoxGuiElement* box = optionBox(option))
        {
            // Removing before adding keeps the window registered once per box, however often this
            // is called with true.
            box->removeActionListener(this);
            if (listen)
                box->addActionListener(this);
        }
}

void SLOptionsGUI::actionPerformed(OgreExt::ActionEvent* event)
{
    if (event == nullptr || theSLStrategMap == nullptr)
        return;
    const auto* box = dynamic_cast<const QM::CCheckBoxGuiElement*>(event->getSource());
    if (box == nullptr)
        return;
    // "SL/Options/WeatherOpt" gives "WeatherOpt". A name without a slash is taken whole, since
    // npos + 1 wraps to 0.
    const std::string& name = box->getName();
    theSLStrategMap->setOption(name.substr(name.rfind('/') + 1), box->getState() ? 1 : 0);
}

void SLOptionsGUI::loadDefaults()
{
    SLLevelHost* host = SLLevelHost::get();
    if (theSLStrategMap == nullptr || host == nullptr)
        return;
    const AttributeRef config = host->getConfigValue(OPTIONS_CONFIG);
    for (const OptionDefault& entry : OPTION_DEFAULTS)
    {
        const bool value = getSwitchValue(findConfigValue(config, entry.configName), entry.value);
        if (std::string(entry.option) == ZONE_NAMES_OPTION && theSLStrategMap->getOption(entry.option) == value)
            continue;
        theSLStrategMap->setOption(entry.option, value ? 1 : 0);
    }
    // In a mission, applying the defaults raises the same tutorial flag as closing the window.
    if (host->isMissionMode())
        setOptionsCloseFlag();
}

// The boxes are filled in show alone, so the window is closed and opened again to display the new
// values. The hide must come first, because show on an open window would just close it. On a
// closed window hide does nothing and show opens it.
void SLOptionsGUI::resetToDefaults()
{
    loadDefaults();
    hide();
    show();
}

bool SLOptionsGUI::save(const ObjectAttributeRef& tree)
{
    const ObjectAttributeRef section = makeObjectAttribute(OPTIONS_SECTION);
    tree->addChild(AttributeRef(section));
    // The names come from the map and not from the window's list, so a switch without a box is
    // saved too. Without a map the section stays empty, and load accepts that.
    if (theSLStrategMap != nullptr)
        for (const std::string& option : theSLStrategMap->getOptionNames())
            writeChildValue<IntegerAttribute>(section, option, theSLStrategMap->getOption(option) ? 1 : 0);
    return true;
}

bool SLOptionsGUI::load(const ObjectAttributeRef& tree)
{
    const AttributeRef section = tree ? tree->getChild(OPTIONS_SECTION) : AttributeRef();
    if (!section || section->typeCode() != ATTR_OBJECT)
        return false;
    const ObjectAttributeRef options(section);
    for (auto child = options->childrenBegin(); child != options->childrenEnd(); ++child)
    {
        // A damaged entry costs just that one option; the loop goes on with the rest.
        if (child->second->typeCode() != ATTR_INTEGER)
        {
            logWarning("SLOptionsGUI::load", "option '" + child->first + "' is no integer; it keeps its value");
            continue;
        }
        if (theSLStrategMap != nullptr)
            theSLStrategMap->setOption(child->first, getIntValue(child->second, 0));
    }
    // True means that the section was found, not that every option in it was taken.
    return true;
}
