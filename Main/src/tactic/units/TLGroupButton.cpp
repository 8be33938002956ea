// A group's button in the groups panel: its icon, caption, hint and place.

#include "TLGroup.h"

#include "Log.h"
#include "QMCC.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLGroupView.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "TLUnitManager.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <initializer_list>

namespace
{
// What the icon rules ask of each living unit of the group.
struct GroupIconFacts
{
    bool aircraft = false;
    bool torpedo = false;
    bool airstrip = false;
    bool ship = false;
    bool ground = false;
    std::string icon;
};

// Collects the facts once per unit, so that the rules below remain plain tests without casts or
// lookups.
GroupIconFacts groupIconFacts(const TLUnit& unit)
{
    GroupIconFacts facts;
    facts.aircraft = (unit.Flags & TLUnit::UF_IS_PLANE) != 0;
    const auto* plane = dynamic_cast<const TLAirUnit*>(&unit);
    // Any non-empty name returned here counts as a torpedo; the name itself is not examined.
    facts.torpedo = plane != nullptr && !plane->getCurrentBombName(false).empty();
    facts.airstrip = unit.hasFlagsInTree(TLUnit::UF_AIRSTRIP);
    facts.ground = unit.isGround();
    // Ground wins over ship: a unit that reports both is treated as ground only and fails the
    // ships rule.
    facts.ship = unit.isShip() && !facts.ground;
    if (const TLUnitTemplateInfo* info = unit.getTemplateParams())
        facts.icon = info->Icon;
    return facts;
}

bool groupIconIsOneOf(const std::string& icon, std::initializer_list<const char*> names)
{
    return std::any_of(names.begin(), names.end(), [&icon](const char* name) { return icon == name; });
}

// The icon rules in the order they are tried; each holds while every unit
// looked at passes it.
struct GroupIconRule
{
    const char* iconName;
    bool (*passes)(const GroupIconFacts&);
};

// The first rule that holds for the whole group wins, so narrow rules must stand before broad
// ones. Air_Mixed accepts any aircraft and would hide Fighters and Bombers if it came earlier. A
// fighter with a bomber, neither with a torpedo, falls through to Air_Mixed; a fighter with a ship
// passes no rule and keeps the default icon.
const GroupIconRule GROUP_ICON_RULES[] = {
    {"TL_GUI_Torpedo", [](const GroupIconFacts& f) { return f.aircraft && f.torpedo; }},
    {"TL_GUI_Airstrips", [](const GroupIconFacts& f) { return f.airstrip; }},
    {"TL_GUI_Ships", [](const GroupIconFacts& f) { return f.ship; }},
    {"TL_GUI_Fighters", [](const GroupIconFacts& f) { return f.aircraft && f.icon == "Fighter"; }},
    {"TL_GUI_Bombers",
     [](const GroupIconFacts& f) {
         return f.aircraft && groupIconIsOneOf(f.icon, {"Bomber", "Pikir", "TorpedoBomber"});
     }},
    {"TL_GUI_Air_Mixed", [](const GroupIconFacts& f) { return f.aircraft; }},
    {"TL_GUI_LandAA",
     [](const GroupIconFacts& f) { return f.ground && groupIconIsOneOf(f.icon, {"Flak", "GroundAA_J", "GroundAA_U"}); }},
    {"TL_GUI_LandEE",
     [](const GroupIconFacts& f) {
         return f.ground &&
                groupIconIsOneOf(f.icon, {"GroundEE_J", "Bunker", "GroundEE_J2", "GroundEE_U", "GroundEE_U2"});
     }},
};
constexpr std::size_t GROUP_ICON_RULE_COUNT = sizeof(GROUP_ICON_RULES) / sizeof(GROUP_ICON_RULES[0]);

const char* const ALL_DEAD_ICON = "TL_GUI_GroupIcon_AllDead";
const char* const AIRSTRIP_ICON = "TL_GUI_AirstripeLand";
const char* const BUTTON_PREFIX = "GroupIcon_";
const char* const DEFAULT_HINT = "IDS_HINT_DEFAULT_GROUP_ICON";

// The overlay manager is checked before the GUI manager is touched, so a run without overlays gets
// null and the group simply has no button.
OgreExt::GuiElement* findGroupGuiElement(const std::string& name, bool isTemplate)
{
    if (Ogre::OverlayManager::getSingletonPtr() == nullptr)
        return nullptr;
    return OgreExt::GuiManager::getSingleton().findGuiElement(name, isTemplate);
}
}

void TLGroup::createButton()
{
    OgreExt::GuiElement* panel = findGroupGuiElement(PANEL, false);
    auto* container = panel != nullptr ? dynamic_cast<Ogre::OverlayContainer*>(panel->getOverlayElement()) : nullptr;
    // Leaving here keeps both handles empty, the state that placeButton(), setLighting() and
    // destroyButton() test for.
    if (container == nullptr || findGroupGuiElement(BUTTON_TEMPLATE, true) == nullptr)
        return;
    mPanel = TLGuiElementHandle(panel);
    // Overlay elements are found by name and may not share one, hence the unique number after the
    // prefix.
    const std::string name = BUTTON_PREFIX + QMCC::makeUniqueNumberedName();
    try
    {
        OgreExt::GuiElement* button =
            OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(BUTTON_TEMPLATE, "", name);
        // Hidden until placeButton() gives it a place and looks.
        button->getOverlayElement()->hide();
        container->addChild(button->getOverlayElement());
        button->addActionListener(&mListener);
        mButton = TLGuiElementHandle(button);
    }
    catch (const std::exception& failure)
    {
        // The failure goes no further than the log, so the constructor still completes. mButton is
        // assigned last in the block and is therefore still empty.
        logError("TLGroup::createButton", "cannot make the button of group " + std::to_string(mId) + ": " +
                                              failure.what());
    }
}

void TLGroup::destroyButton()
{
    OgreExt::GuiElement* button = mButton.get();
    if (button == nullptr)
        return;
    Ogre::OverlayElement* element = button->getOverlayElement();
    Ogre::OverlayElement* panel = mPanel.overlayElement();
    // The plain cast holds because createButton() stores the panel only after proving it to be a
    // container. Comparing the parent skips the removal when the panel is gone or the button no
    // longer hangs in it.
    if (panel != nullptr && element->getParent() == panel)
        static_cast<Ogre::OverlayContainer*>(panel)->removeChild(element->getName());
    // Unregistered before the button is destroyed, and while the listener, a member of this group,
    // still exists.
    button->removeActionListener(&mListener);
    OgreExt::GuiManager::getSingleton().destroyGuiElement(button);
    mButton.reset();
}

// Settles the two fixed cases first, then finds the first icon rule that every living unit passes.
// The result is only a base name; setButtonLooks() turns it into materials when the button is next
// placed.
void TLGroup::updateIconName()
{
    if (getUnitsCount() == 0)
    {
        mIconName = ALL_DEAD_ICON;
        return;
    }
    if (mIsAirstripGroup)
    {
        mIconName = AIRSTRIP_ICON;
        return;
    }
    bool holds[GROUP_ICON_RULE_COUNT];
    // Each rule starts out true and is struck off by the first unit that fails it; it cannot come
    // back.
    std::fill(std::begin(holds), std::end(holds), true);
    bool lookedAt = false;
    for (AIUnit* member : mUnits)
    {
        const TLUnit* unit = livingUnit(member);
        if (unit == nullptr)
            continue;
        lookedAt = true;
        const GroupIconFacts facts = groupIconFacts(*unit);
        for (std::size_t i = 0; i < GROUP_ICON_RULE_COUNT; ++i)
            holds[i] = holds[i] && GROUP_ICON_RULES[i].passes(facts);
    }
    // Every rule holds for no unit at all: such a group shows nothing alive.
    if (!lookedAt)
    {
        mIconName = ALL_DEAD_ICON;
        return;
    }
    // Stays when no rule survives, as in a group of ships and ground units.
    mIconName = DEFAULT_ICON;
    for (std::size_t i = 0; i < GROUP_ICON_RULE_COUNT; ++i)
        if (holds[i])
        {
            mIconName = GROUP_ICON_RULES[i].iconName;
            return;
        }
}

// An airstrip group counts as at most one, so its button carries no number.
StringW TLGroup::getCaption() const
{
    const std::int32_t count = getUnitsCount();
    if (mIsAirstripGroup || count == 0)
        return StringW();
    return utf8ToUtf16(std::to_string(count));
}

// A formation's display name comes first, written into `name` by the view. Failing that the
// general hint is used, and without a host its bare text key.
StringW TLGroup::getHint() const
{
    StringW name;
    if (const TLGroupView* view = TLGroupView::get(); view != nullptr && view->getFormationDisplayName(mId, name))
        return name;
    const TLUnitHost* host = TLUnitHost::get();
    return host != nullptr ? host->getTacticalText(DEFAULT_HINT) : utf8ToUtf16(DEFAULT_HINT);
}

// Does nothing for an element that is not a button, since only buttons have these four materials.
void TLGroup::setButtonLooks(OgreExt::GuiElement& button)
{
    auto* looks = dynamic_cast<OgreExt::ButtonElement*>(&button);
    if (looks == nullptr)
        return;
    // For a selected group of ships the base is TL_GUI_ShipsLight, giving TL_GUI_ShipsLightUP,
    // UPHL and DNHL. Such materials must exist for each icon name, with and without Light. Both
    // down states share DNHL.
    const std::string base = mIconName + (isSelected() ? "Light" : "");
    looks->setUpMaterialName(base + "UP");
    looks->setDownMaterialName(base + "DNHL");
    looks->setHiliteDownMaterialName(base + "DNHL");
    looks->setHiliteUpMaterialName(base + "UPHL");
    looks->setButtonCaption(getCaption());
}

void TLGroup::placeButton(float x, float y, float width, float height, bool hidden)
{
    OgreExt::GuiElement* button = mButton.get();
    // Both handles are needed: a button whose panel has gone is left as it is.
    if (button == nullptr || mPanel.get() == nullptr)
        return;
    Ogre::OverlayElement* element = button->getOverlayElement();
    if (hidden)
    {
        // A hidden button keeps its old looks, caption and hint; they are renewed at the next call
        // that shows it.
        element->hide();
        return;
    }
    element->show();
    // The highlight a script switched on outlasts the new looks; an
    // airfield's lights while aircraft wait in its hangar.
    const bool lit = mIsAirstripGroup ? hasParkedPlanes() : button->isLighting();
    setButtonLooks(*button);
    // Applied after the looks, from a state read before them, so new materials cannot affect what
    // is carried over.
    button->setLighting(lit, LIGHT_PERIOD);
    element->setPosition(x, y);
    element->setDimensions(width, height);
    button->setToolTip(getHint());
}

bool TLGroup::hasParkedPlanes() const
{
    if (mUnits.empty() || mUnits.front() == nullptr || theTLUnitManager == nullptr)
        return false;
    // Looked up again by name instead of casting the member. A null result and a unit that is no
    // airstrip both end in a null `strip`.
    const TLUnitRef unit = theTLUnitManager->getUnit(mUnits.front()->getName());
    const auto* strip = dynamic_cast<const TLAirstripUnit*>(unit.get());
    if (strip == nullptr)
        return false;
    std::vector<TLUnit*> parked;
    // Only whether the list stays empty matters; the planes themselves are not used.
    strip->collectParkedPlanes(parked, false, true);
    return !parked.empty();
}

// For an ordinary group placeButton() reads this state back and keeps it. For an airstrip group
// the next shown placement replaces it with whether aircraft are parked.
void TLGroup::setLighting(bool on)
{
    if (OgreExt::GuiElement* button = mButton.get())
        button->setLighting(on, LIGHT_PERIOD);
}
