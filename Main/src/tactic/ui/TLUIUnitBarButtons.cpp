// The unit buttons of a selection of several units, and the pools their
// elements live in between rebuilds.

#include "TLUIUnitBar.h"

#include "Log.h"
#include "TLUIAccess.h"
#include "TLUIUnitLevels.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"

#include "OgreExt/ButtonElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreException.h>
#include <OgreOverlayContainer.h>

#include <algorithm>
#include <cmath>

namespace
{
const float BUTTON_SIZE = 64.0f;
// The panel's width, which ten buttons fill side by side; more squeeze.
const float PANEL_WIDTH = 666.0f;
// 666 / 64 is about 10.4, so up to ten buttons stand at their full 64 spacing.
const float FULL_ROW_COUNT = PANEL_WIDTH / BUTTON_SIZE;
const float BAR_WIDTH = 63.0f;
const float BAR_HEIGHT = 3.0f;
// Negative, so the level rows lie above the panel's top edge.
const float FIRST_BAR_Y = -4.0f;
const float STAR_WIDTH = 5.0f;
const float STAR_HEIGHT = 20.0f;
// Suffixes that turn a button's name into the names of its status icon children.
const char* const STATUS_SLOTS[] = {"/Status1", "/Status2", "/Status3", "/Status4"};

// Searching backwards from position 0 can match only at the start, so the rest of the text is not
// scanned.
bool startsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }
}

// The entries must stay in the order of the Pool enum, whose value is the index. Each prefix must
// also keep the first letters giveBack() tests, or an element would return to the wrong pool.
const TLUIUnitBar::PoolKind& TLUIUnitBar::poolKind(Pool pool)
{
    // The name's first letters tell the pool an element returns to.
    static const PoolKind kinds[] = {{BUTTON_TEMPLATE, "TL/Main/UnitButton"},
                                     {"TL/Main/UnitHealthRedButton", "RedTL/Main/UnitButton"},
                                     {"TL/Main/UnitHealthGreenButton", "GreenTL/Main/UnitButton"},
                                     {"TL/Main/UnitStarExperience", "StarETL/Main/UnitButton"}};
    return kinds[static_cast<int>(pool)];
}

// BUTTON leaves the switch and shares the final return, so every path yields a list.
std::vector<TLGuiElementHandle>& TLUIUnitBar::freeList(Pool pool)
{
    switch (pool)
    {
    case Pool::RED_BAR:
        return mFreeRedBars;
    case Pool::GREEN_BAR:
        return mFreeGreenBars;
    case Pool::STAR:
        return mFreeStars;
    case Pool::BUTTON:
        break;
    }
    return mFreeButtons;
}

// Reuses the oldest free element or makes one if none is left. The result is in no list until
// placeOnPanel() records it, so a caller has to place what it takes, or the element never returns
// to a pool.
OgreExt::GuiElement* TLUIUnitBar::take(Pool pool)
{
    // Advances on reuse too, so numbers may be skipped but not repeated. If it goes from 41 to 42
    // and a red bar has to be made, that bar is "RedTL/Main/UnitButton42".
    ++msElementCounter;
    std::vector<TLGuiElementHandle>& free = freeList(pool);
    // Elements the engine destroyed meanwhile are no longer there to take.
    free.erase(std::remove_if(free.begin(), free.end(), [](const TLGuiElementHandle& h) { return h.get() == nullptr; }),
               free.end());
    if (free.empty())
    {
        const PoolKind& kind = poolKind(pool);
        const std::string name = kind.namePrefix + std::to_string(msElementCounter);
        free.push_back(
            TLGuiElementHandle(OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(kind.templateName, "", name)));
        ++msCreatedElements;
    }
    OgreExt::GuiElement* element = free.front().get();
    free.erase(free.begin());
    Ogre::OverlayElement* overlay = element->getOverlayElement();
    // A reused bar still has the width of its last level, so the size is reset here; addLevelRow()
    // then sets the final width. Buttons get their size in createUnitButton().
    if (pool == Pool::STAR)
        overlay->setDimensions(STAR_WIDTH, STAR_HEIGHT);
    else if (pool != Pool::BUTTON)
        overlay->setDimensions(BUTTON_SIZE, BAR_HEIGHT);
    return element;
}

void TLUIUnitBar::giveBack(OgreExt::GuiElement& element)
{
    Ogre::OverlayElement* overlay = element.getOverlayElement();
    const std::string name = overlay->getName();
    if (Ogre::OverlayContainer* parent = overlay->getParent())
    {
        // A failed removal is logged and the element still goes to its pool, so one bad element
        // does not stop the release of the others.
        try
        {
            parent->removeChild(name);
        }
        catch (const Ogre::Exception&)
        {
            logError("TLUIUnitBar::DestroyGuiElementToArray::operator`()'", "Cannot remove child!");
        }
    }
    element.removeActionListener(this);
    // Every pool prefix is longer than this, so such a short name belongs to no pool and the
    // element is destroyed instead of kept.
    if (name.size() < 6)
    {
        OgreExt::GuiManager::getSingleton().destroyGuiElement(&element);
        return;
    }
    // "RedTL/Main/UnitButton42" goes to the red bars, while a plain "TL/Main/UnitButton42" matches
    // no prefix and falls through to the buttons.
    const TLGuiElementHandle handle(&element);
    if (startsWith(name, "Red"))
        mFreeRedBars.push_back(handle);
    else if (startsWith(name, "Green"))
        mFreeGreenBars.push_back(handle);
    else if (startsWith(name, "StarE"))
        mFreeStars.push_back(handle);
    else
        mFreeButtons.push_back(handle);
}

void TLUIUnitBar::releaseUsedElements()
{
    for (const TLGuiElementHandle& used : mUsedElements)
        if (OgreExt::GuiElement* element = used.get())
            giveBack(*element);
    mUsedElements.clear();
}

// Covers free elements only; releaseUsedElements() has to run first to bring in those still on the
// panel.
void TLUIUnitBar::destroyPools()
{
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    for (const TLGuiElementHandle& button : mFreeButtons)
        if (OgreExt::GuiElement* element = button.get())
        {
            // The manager leaves a container's children behind.
            const std::string name = element->getOverlayElement()->getName();
            // The name was copied beforehand because the children are looked up by it after their
            // button is gone.
            gui.destroyGuiElement(element);
            for (const char* child : {"/Pic", "/Status1", "/Status2", "/Status3", "/Status4"})
                if (OgreExt::GuiElement* orphan = gui.findGuiElement(name + child))
                    gui.destroyGuiElement(orphan);
        }
    mFreeButtons.clear();
    for (auto* pool : {&mFreeGreenBars, &mFreeStars, &mFreeRedBars})
    {
        for (const TLGuiElementHandle& entry : *pool)
            if (OgreExt::GuiElement* element = entry.get())
                gui.destroyGuiElement(element);
        pool->clear();
    }
}

void TLUIUnitBar::placeOnPanel(OgreExt::GuiElement& element, float x, float y)
{
    element.getOverlayElement()->setPosition(x, y);
    // Recorded even when there is no panel to add it to, so the next release still returns it to
    // its pool.
    mUsedElements.push_back(TLGuiElementHandle(&element));
    if (auto* panel = dynamic_cast<Ogre::OverlayContainer*>(mUnitPanel.overlayElement()))
        panel->addChild(element.getOverlayElement());
}

// Grouped by template in byte-wise name order; within a template in the
// selection's order.
void TLUIUnitBar::buildButtons(const std::vector<TLUnit*>& units)
{
    // The map's key order sets the order of the groups, and the column runs on across them: units
    // of templates B, A, B get columns 1, 0 and 2.
    std::map<std::string, std::vector<TLUnit*>> groups;
    for (TLUnit* unit : units)
        groups[unit->TemplateName].push_back(unit);
    std::size_t column = 0;
    for (const auto& group : groups)
        for (TLUnit* unit : group.second)
            createUnitButton(*unit, column++, units.size());
}

void TLUIUnitBar::createUnitButton(TLUnit& unit, std::size_t column, std::size_t count)
{
    // Checked before anything is taken, so without a panel the pools stay untouched.
    if (!mUnitPanel.get())
        return;
    OgreExt::GuiElement* button = take(Pool::BUTTON);
    // Three units stand 64 apart, at x 0, 64 and 128. Twenty give 666 / 20 = 33.3, and since the
    // buttons stay 64 wide, each one overlaps its neighbour.
    const float step = PANEL_WIDTH / std::max(static_cast<float>(count), FULL_ROW_COUNT);
    const float x = static_cast<float>(column) * step;
    placeOnPanel(*button, x, 0.0f);
    if (getFocusedUnit() == &unit)
        showFocusMarker(x);
    // A unit without template information gets the bare "TL/Icon/Unit/" prefix as its icon name.
    const TLUnitTemplateInfo* info = unit.getTemplateInfo();
    dressPicture(*button, unit, "TL/Icon/Unit/" + (info != nullptr ? info->IconName : std::string()));
    button->getOverlayElement()->setDimensions(BUTTON_SIZE, BUTTON_SIZE);
    const std::string& name = button->getOverlayElement()->getName();
    // A slot stays null when the button has no child of that name.
    TLUIStatusSlots slots{};
    for (std::size_t i = 0; i < slots.size(); ++i)
        slots[i] = OgreExt::GuiManager::getSingleton().findGuiElement(name + STATUS_SLOTS[i]);
    showUnitStatusIcons(unit, mStatusIcons, slots);
    addLevelRow(x, 0, unit.FuelPercent, unitlevel::read(unit.FuelPercent, 1).percent, "IDS_FUEL_LEVEL");
    const float ammo = unit.getAmmo()->getAmmoFraction();
    // Only the width is clamped, so the green bar stays within the red one; the hint's percent is
    // read from the unclamped fraction.
    addLevelRow(x, 1, std::clamp(ammo, 0.0f, 1.0f), unitlevel::read(ammo, 0).percent, "IDS_AMMO_LEVEL");
    const float health = unit.getHealthFraction();
    addLevelRow(x, 2, health, unitlevel::read(health, 1).percent, "IDS_HEALTH_LEVEL");
    addStar(unit, x);
}

void TLUIUnitBar::showFocusMarker(float x)
{
    Ogre::OverlayElement* marker = mFocusMarker.overlayElement();
    if (marker == nullptr)
        return;
    marker->setPosition(x, 0.0f);
    marker->show();
    // Added again, it draws over the button that was added after it.
    auto* panel = dynamic_cast<Ogre::OverlayContainer*>(mUnitPanel.overlayElement());
    // Applies only while the marker is already a child of this panel; under another parent it is
    // just moved and shown.
    if (panel != nullptr && marker->getParent() == panel)
    {
        panel->removeChild(marker->getName());
        panel->addChild(marker);
    }
}

void TLUIUnitBar::dressPicture(OgreExt::GuiElement& button, TLUnit& unit, const std::string& icon)
{
    const std::string name = button.getOverlayElement()->getName() + "/Pic";
    OgreExt::GuiElement* picture = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    if (picture == nullptr)
        return;
    // Removed first, so that a reused button hears the bar once.
    picture->removeActionListener(this);
    picture->addActionListener(this);
    picture->setToolTip(unit.getHintText());
    // The key is the picture's element name, such as "TL/Main/UnitButton42/Pic", which
    // getButtonUnit() matches against a click's action command.
    mButtonUnits[name] = unit.getNameRef();
    if (auto* pictureButton = dynamic_cast<OgreExt::ButtonElement*>(picture))
    {
        // All four states get the same icon, so hovering or pressing does not change the picture.
        pictureButton->setDownMaterialName(icon);
        pictureButton->setHiliteUpMaterialName(icon);
        pictureButton->setHiliteDownMaterialName(icon);
        pictureButton->setUpMaterialName(icon);
    }
}

// The red bar is the full background; the green one over it shows the level.
void TLUIUnitBar::addLevelRow(float x, int row, float fraction, int percent, const char* textId)
{
    const StringW text = unitlevel::hint(textId, percent);
    // Rows stack upwards with a gap of 1: fuel at -4, ammunition at -8, health at -12.
    const float y = FIRST_BAR_Y - static_cast<float>(row) * (BAR_HEIGHT + 1.0f);
    OgreExt::GuiElement* red = take(Pool::RED_BAR);
    placeOnPanel(*red, x, y);
    red->getOverlayElement()->setWidth(BAR_WIDTH);
    // Both bars carry the same hint, so it reads alike over the filled and the empty part.
    red->setToolTip(text);
    OgreExt::GuiElement* green = take(Pool::GREEN_BAR);
    placeOnPanel(*green, x, y);
    // A fraction of 0.5 covers 31.5 of the 63 units. Green is placed after red so that it draws on
    // top.
    green->getOverlayElement()->setWidth(fraction * BAR_WIDTH);
    green->setToolTip(text);
}

void TLUIUnitBar::addStar(TLUnit& unit, float x)
{
    const std::string material = unitlevel::starMaterial(unit.ProfessionalismPercent * unit.Experience);
    // No material means no star for this unit; leaving before take() keeps the pool as it was.
    if (material.empty())
        return;
    OgreExt::GuiElement* star = take(Pool::STAR);
    setUnitBarMaterial(*star, material);
    placeOnPanel(*star, x, 0.0f);
}
