// The unit bar in the staged sample battle: the local player's units
// selected by a mission's script, the buttons drawn at the foot of the
// screen and clicked through SDL's event queue as the game reads the mouse
// and the keyboard.

#include "HostInitializer.h"
#include "LoadingScreen.h"
#include "NetClientTestSupport.h"
#include "NetServer.h"
#include "NetServerTestSupport.h"
#include "StagedNetworkGame.h"
#include "StagedScriptFixture.h"
#include "SLMen.h"
#include "TLCameraControllerManager.h"
#include "TLCommandLayer.h"
#include "TLGodViewCameraController.h"
#include "TLLoopbackGame.h"
#include "TLModuleServices.h"
#include "TLSceneChecks.h"
#include "TLSelectionMark.h"
#include "TLShip.h"
#include "TLUIUnitBar.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitTemplateInfo.h"
#include "TLUserInterface.h"
#include "SampleScreenSupport.h"
#include "UnitBarButtons.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/InputSystem.h"
#include "OgreExt/TextAreaGuiElement.h"

#include "PlayerInput.h"

#include <QMGuiCtrls/CMultiStringGuiElement.h>

#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace
{
const char* const FIVE_UNITS[] = {"Cruiser1", "Destroyer1", "Fighter1", "Fighter2", "Bomber1"};


class TacticLevelUnitBarTest : public StagedScriptFixture
{
protected:
    void SetUp() override
    {
        StagedScriptFixture::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        bar = game.level->getUnitBar(game.level->getMyPlayerNum());
        ASSERT_NE(nullptr, bar);
    }

    void selectByScript(const std::vector<std::string>& names)
    {
        std::string chunk = "tl_unselect_all (tl_get_my_player ()) ";
        for (const std::string& name : names)
            chunk += "tl_select_unit (tl_get_my_player (), '" + name + "') ";
        script->run(chunk);
        ASSERT_TRUE(script->passed()) << script->failures();
        ASSERT_TRUE(frames(2));
    }
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const auto& entry : units().getSelection(game.level->getMyPlayerNum()).getMembers())
            names.push_back(entry.first);
        return names;
    }
    static std::vector<Ogre::OverlayElement*> buttons() { return unitbar::buttons(); }
    static Ogre::OverlayElement& picture(Ogre::OverlayElement* button) { return unitbar::picture(button); }
    Ogre::OverlayElement* buttonOf(const std::string& unit) const { return unitbar::buttonOf(*bar, unit); }
    static bool visible(const char* name) { return Ogre::OverlayManager::getSingleton().getOverlayElement(name)->isVisible(); }
    std::string markMaterial(const std::string& name) const
    {
        TLSelectionMark* mark = units().getUnit(name)->getSelectionMark();
        auto* set = mark != nullptr ? dynamic_cast<Ogre::BillboardSet*>(mark->getDrawable()) : nullptr;
        return set != nullptr ? set->getMaterialName() : std::string("(no mark)");
    }

    // On the picture's upper half, clear of the status icons along its foot.
    void clickPicture(Ogre::OverlayElement* button, Uint8 mouseButton = SDL_BUTTON_LEFT)
    {
        ASSERT_NE(nullptr, button);
        Ogre::OverlayElement& pic = picture(button);
        clickAt(pic._getDerivedLeft() + pic._getWidth() / 2.0f, pic._getDerivedTop() + pic._getHeight() / 3.0f,
                mouseButton);
    }
    // The cruiser, the destroyer and a fighter selected, then Control and a
    // click on the unit's button.
    void selectThreeAndFocus(const std::string& unit)
    {
        selectByScript({"Cruiser1", "Destroyer1", "Fighter1"});
        ASSERT_EQ(3u, buttons().size());
        key(SDL_SCANCODE_LCTRL, true);
        clickPicture(buttonOf(unit));
        key(SDL_SCANCODE_LCTRL, false);
        ASSERT_TRUE(frames(2));
    }
    // Keeps the picture where QM_UNIT_BAR_PICTURES names a folder.
    void keep(const std::string& name)
    {
        if (const char* folder = std::getenv("QM_UNIT_BAR_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }
    // The pixel of a window point given in the window's pixels.
    Ogre::ColourValue pixel(const Frame& frame, float x, float y) const
    {
        return frame.atScreen((x + 0.5f) / float(game.window().getWidth()), (y + 0.5f) / float(game.window().getHeight()));
    }

    // Window pixels of an element; a unit button's reach its level bars,
    // 12 pixels above it.
    struct Rect
    {
        float left, top, right, bottom;
        bool overlaps(const Rect& o) const { return left < o.right && o.left < right && top < o.bottom && o.top < bottom; }
    };
    Rect rectOf(Ogre::OverlayElement& element, float above = 0.0f) const
    {
        const float width = float(game.window().getWidth());
        const float height = float(game.window().getHeight());
        const float left = element._getDerivedLeft() * width;
        const float top = element._getDerivedTop() * height;
        return {left, top - above, left + element._getWidth() * width, top + element._getHeight() * height};
    }

    TLUIUnitBar* bar = nullptr;
};
}

TEST_F(TacticLevelUnitBarTest, fiveSelectedUnitsShowFiveButtonsWithPicturesBarsAndIcons)
{
    // The cruiser's anti-aircraft guns are gone: its button shows the icon.
    auto* cruiser = dynamic_cast<TLShip*>(units().getUnit("Cruiser1").get());
    ASSERT_NE(nullptr, cruiser);
    cruiser->AAVitality = 0.0f;
    selectByScript({FIVE_UNITS, FIVE_UNITS + 5});
    ASSERT_TRUE(frames(3));
    const std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(5u, shown.size());
    EXPECT_FALSE(visible(TLUIUnitBar::UNIT_INFO));
    const Frame frame(game.window());
    keep("unit_bar_five");
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());

    // The cruiser's picture, its status icon, and the full green bar of its
    // health row.
    Ogre::OverlayElement* button = buttonOf("Cruiser1");
    ASSERT_NE(nullptr, button);
    const float left = button->_getDerivedLeft() * width;
    const float top = button->_getDerivedTop() * height;
    const std::string icon = "TL/Icon/Unit/" + cruiser->getTemplateInfo()->IconName;
    EXPECT_TRUE(shows(pixel(frame, left + 32, top + 20), drawnPicture(icon, 0.5f, 20.0f / 64.0f))) << icon;
    EXPECT_TRUE(shows(pixel(frame, left + 20, top + 40), drawnPicture(icon, 20.0f / 64.0f, 40.0f / 64.0f))) << icon;
    const std::string status = button->getName() + "/Status1";
    ASSERT_TRUE(Ogre::OverlayManager::getSingleton().getOverlayElement(status)->isVisible());
    EXPECT_EQ("TL/Icon/UnitStatus/HaveNoAA",
              Ogre::OverlayManager::getSingleton().getOverlayElement(status)->getMaterialName());
    EXPECT_TRUE(shows(pixel(frame, left + 2 + 7, top + 48 + 7), drawnColour("TL/Icon/UnitStatus/HaveNoAA")));
    // Health, the top row, 12 pixels above the button: a new ship is whole.
    EXPECT_TRUE(shows(pixel(frame, left + 60, top - 11), drawnColour("TL/UnitBar/Green")));
    // Fuel, the bottom row: a ship's tank reads full as well.
    EXPECT_TRUE(shows(pixel(frame, left + 30, top - 3), drawnColour("TL/UnitBar/Green")));
    EXPECT_LT(frame.largestColourShare(), 0.6);

    // The action panel beside the bar: Stop shows its picture, the sign's
    // light middle on the button's tile.
    Ogre::OverlayElement& stop = *Ogre::OverlayManager::getSingleton().getOverlayElement("TL/Main/ActionBtn/TopLeft");
    ASSERT_TRUE(stop.isVisible());
    const std::string stopLook = stop.getMaterialName();
    const Rect stopRect = rectOf(stop);
    const float stopX = (stopRect.left + stopRect.right) / 2.0f;
    const float stopY = (stopRect.top + stopRect.bottom) / 2.0f;
    EXPECT_TRUE(shows(pixel(frame, stopX, stopY), drawnPicture(stopLook, 0.5f, 0.5f))) << stopLook;
    EXPECT_TRUE(shows(pixel(frame, stopRect.left + 4.0f, stopY), drawnPicture(stopLook, 0.1f, 0.5f))) << stopLook;
    EXPECT_FALSE(shows(drawnPicture(stopLook, 0.5f, 0.5f), drawnPicture(stopLook, 0.1f, 0.5f))) << "a plain button";

    // The pointer resting on a button brings its tooltip: the action's hint
    // on Stop, the unit's own on the cruiser's picture; the tooltip's dark
    // panel stands under the pointer.
    const auto tooltipAfterRest = [this](float x, float y) {
        pointAt(x / float(game.window().getWidth()), y / float(game.window().getHeight()));
        EXPECT_TRUE(frames(40));
        OgreExt::GuiElement* tooltip = OgreExt::GuiSystem::getSingleton().getTooltipGui();
        return tooltip != nullptr && tooltip->getOverlayElement()->isVisible() ? tooltip->getCaptionW() : StringW();
    };
    EXPECT_EQ(getTacticLevelText("IDS_HINT_STOP"), tooltipAfterRest(stopX, stopY));
    EXPECT_FALSE(getTacticLevelText("IDS_HINT_STOP").empty());
    const Frame hinted(game.window());
    keep("action_panel_tooltip");
    Ogre::OverlayElement& tip = *OgreExt::GuiSystem::getSingleton().getTooltipGui()->getOverlayElement();
    const Rect tipRect = rectOf(tip);
    EXPECT_TRUE(shows(pixel(hinted, tipRect.left + 1.0f, tipRect.bottom - 2.0f), drawnColour("GUI/DlgPanel")));
    EXPECT_EQ(cruiser->getHintText(), tooltipAfterRest(left + 32.0f, top + 20.0f));
    keep("unit_button_tooltip");
}

TEST_F(TacticLevelUnitBarTest, clicksNarrowFocusAndDropTheSelection)
{
    selectByScript({FIVE_UNITS, FIVE_UNITS + 5});
    std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(5u, shown.size());
    const TLUnit* third = bar->getButtonUnit(picture(shown[2]).getName());
    ASSERT_NE(nullptr, third);
    const std::string thirdName = third->getNameRef();

    // A right click changes nothing in the selection.
    clickPicture(shown[2], SDL_BUTTON_RIGHT);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ(5u, selected().size());

    // A plain left click leaves the unit alone selected; the next frame
    // shows its panel in place of the buttons.
    clickPicture(shown[2]);
    EXPECT_EQ(std::vector<std::string>{thirdName}, selected());
    ASSERT_TRUE(frames(1));
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    EXPECT_TRUE(buttons().empty());

    // Three units; Control and a click single one out: its mark turns white
    // and the frame is drawn round its button.
    selectThreeAndFocus("Destroyer1");
    ASSERT_NE(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("Destroyer1", bar->getFocusedUnit()->getNameRef());
    EXPECT_EQ("TL/UnitSelection/White", markMaterial("Destroyer1"));
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("Cruiser1"));
    EXPECT_TRUE(visible(TLUIUnitBar::FOCUS_MARKER));
    {
        const Frame frame(game.window());
        keep("unit_bar_focus");
        Ogre::OverlayElement* focused = buttonOf("Destroyer1");
        const float left = focused->_getDerivedLeft() * float(game.window().getWidth());
        const float top = focused->_getDerivedTop() * float(game.window().getHeight());
        EXPECT_TRUE(shows(pixel(frame, left + 1, top + 30), drawnColour("TL/UnitBar/Focus")));
        EXPECT_TRUE(shows(pixel(frame, left + 30, top + 1), drawnColour("TL/UnitBar/Focus")));
        EXPECT_FALSE(shows(pixel(frame, left + 32, top + 20), drawnColour("TL/UnitBar/Focus")))
            << "the frame leaves the picture free";
    }
    // A second Control-click gives the mark its green back.
    key(SDL_SCANCODE_RCTRL, true);
    clickPicture(buttonOf("Destroyer1"));
    key(SDL_SCANCODE_RCTRL, false);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("Destroyer1"));
    EXPECT_FALSE(visible(TLUIUnitBar::FOCUS_MARKER));

    // Shift and a click drop the unit: two buttons are left.
    key(SDL_SCANCODE_LSHIFT, true);
    clickPicture(buttonOf("Fighter1"));
    key(SDL_SCANCODE_LSHIFT, false);
    ASSERT_TRUE(frames(1));
    EXPECT_EQ((std::vector<std::string>{"Cruiser1", "Destroyer1"}), selected());
    EXPECT_EQ(2u, buttons().size());
    keep("unit_bar_two");
}

// A right click on a button sends the overview camera after that unit and
// leaves the selection alone; one on another button moves it on.
TEST_F(TacticLevelUnitBarTest, aRightClickSendsTheOverviewAfterTheUnitAndKeepsTheSelection)
{
    // The battle's own view, which the staged game stills for its pictures.
    game.level->getCameraControllerManager()->activate("CCGodView");
    TLGodViewCameraController* overview = game.level->getOverviewCamera();
    ASSERT_NE(nullptr, overview);
    ASSERT_EQ("CCGodView", game.level->getActiveCameraControllerName());
    selectByScript({FIVE_UNITS, FIVE_UNITS + 5});
    const std::vector<Ogre::OverlayElement*> shown = buttons();
    ASSERT_EQ(5u, shown.size());
    for (const std::size_t index : {2u, 4u})
    {
        SCOPED_TRACE(index);
        TLUnit* unit = bar->getButtonUnit(picture(shown[index]).getName());
        ASSERT_NE(nullptr, unit);
        ASSERT_NE(unit, overview->getFollowedUnit());
        clickPicture(shown[index], SDL_BUTTON_RIGHT);
        ASSERT_TRUE(frames(1));
        EXPECT_EQ(unit, overview->getFollowedUnit());
        EXPECT_EQ(5u, selected().size());
        EXPECT_EQ(5u, buttons().size());
        EXPECT_EQ(nullptr, bar->getFocusedUnit());
    }
}

TEST_F(TacticLevelUnitBarTest, aClickOnOneOfTwoShipsFillsItsInformationPanelTextAndHints)
{
    auto* cruiser = dynamic_cast<TLShip*>(units().getUnit("Cruiser1").get());
    ASSERT_NE(nullptr, cruiser);
    cruiser->AAVitality = 0.0f;
    cruiser->getAmmo()->addAmmos({{"sample_shell_HE", 40}, {"sample_torpedo", 6}});
    selectByScript({"Cruiser1", "Destroyer1"});
    ASSERT_EQ(2u, buttons().size());
    clickPicture(buttonOf("Cruiser1"));
    ASSERT_TRUE(frames(2));
    EXPECT_EQ(std::vector<std::string>{"Cruiser1"}, selected());
    ASSERT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    ASSERT_TRUE(visible(TLUIUnitBar::MORE_UNIT_INFO)) << "the interface script shows the text panel";
    auto& overlays = Ogre::OverlayManager::getSingleton();
    auto& gui = OgreExt::GuiManager::getSingleton();
    const std::string icon = "TL/Icon/Unit/" + cruiser->getTemplateInfo()->IconName;
    EXPECT_EQ(icon, overlays.getOverlayElement("TL/Main/UnitInfo/Icon")->getMaterialName());
    EXPECT_FALSE(gui.findGuiElement("TL/Main/UnitInfo/Type")->getCaptionW().empty());
    EXPECT_EQ("TL/Icon/UnitStatus/HaveNoAA", overlays.getOverlayElement("TL/Main/UnitInfo/Status1")->getMaterialName());
    EXPECT_TRUE(visible("TL/Main/UnitInfo/Weapon1"));
    EXPECT_EQ("TL/Icon/Ammo/AmmoShellHE", overlays.getOverlayElement("TL/Main/UnitInfo/Weapon1")->getMaterialName());
    EXPECT_EQ(u"40", gui.findGuiElement("TL/Main/UnitInfo/Weapon1/Count")->getCaptionW());
    EXPECT_EQ(u"6", gui.findGuiElement("TL/Main/UnitInfo/Weapon2/Count")->getCaptionW());
    const std::string text = utf16ToUtf8(gui.findGuiElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT)->getCaptionW());
    EXPECT_NE(std::string::npos, text.find("Speed:")) << text;
    float airRange = 0.0f;
    const std::string range = std::to_string(int(cruiser->getMaxFireRange(airRange)));
    EXPECT_NE(std::string::npos, text.find("Fire range: " + range + " m")) << text;

    const Frame frame(game.window());
    keep("unit_info_cruiser");
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    Ogre::OverlayElement* info = overlays.getOverlayElement(TLUIUnitBar::UNIT_INFO);
    const float left = info->_getDerivedLeft() * width;
    const float top = info->_getDerivedTop() * height;
    // The picture's upper left, clear of the pointer that clicked.
    EXPECT_TRUE(shows(pixel(frame, left + 12, top + 10), drawnPicture(icon, 0.2f, 0.15f)));
    EXPECT_TRUE(shows(pixel(frame, left + 2 + 62 + 7, top + 42 + 7), drawnColour("TL/Icon/UnitStatus/HaveNoAA")));
    EXPECT_TRUE(shows(pixel(frame, left + 62 + 8, top + 18 + 8), drawnColour("TL/Icon/Ammo/AmmoShellHE")));
    // The health row, whole: green across.
    EXPECT_TRUE(shows(pixel(frame, left + 150, top + 19), drawnColour("TL/UnitBar/Green")));
    EXPECT_TRUE(shows(pixel(frame, left + 206, top + 19), drawnColour("TL/UnitBar/Green")));
    // The text: white letters on the panel's first line.
    Ogre::OverlayElement* lines = overlays.getOverlayElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT);
    const float textLeft = lines->_getDerivedLeft() * width;
    const float textTop = lines->_getDerivedTop() * height;
    int white = 0;
    for (float x = textLeft; x < textLeft + 120; x += 1.0f)
        for (float y = textTop; y < textTop + 12; y += 1.0f)
        {
            const Ogre::ColourValue c = pixel(frame, x, y);
            white += c.r > 0.8f && c.g > 0.8f && c.b > 0.8f ? 1 : 0;
        }
    EXPECT_GT(white, 20) << "the first line's letters";
    EXPECT_LT(frame.largestColourShare(), 0.6);

    // The pointer rests on the health row: its hint shows after a while.
    pointAt((left + 175) / width, (top + 19) / height);
    ASSERT_TRUE(frames(40));
    OgreExt::GuiElement* tooltip = OgreExt::GuiSystem::getSingleton().getTooltipGui();
    ASSERT_NE(nullptr, tooltip);
    EXPECT_TRUE(tooltip->getOverlayElement()->isVisible());
    EXPECT_EQ("Health 100%", utf16ToUtf8(tooltip->getCaptionW()));
    keep("unit_info_tooltip");
}

TEST_F(TacticLevelUnitBarTest, theScriptShowsOrHidesTheTextForEverySingleUnitFromThenOn)
{
    // The interface script turned it on once the battle's first frame ran:
    // a single unit brings it.  With nothing selected the bar hides it as
    // soon as it is rebuilt, which a plane parked at the start asks for.
    EXPECT_TRUE(TLUIUnitBar::isMoreUnitInfoShown());
    selectByScript({"Destroyer1"});
    EXPECT_TRUE(visible(TLUIUnitBar::MORE_UNIT_INFO));
    script->run("tl_show_more_unit_info (false) "
                "check (tl_more_unit_info_is_visible () == false, 'hidden')");
    ASSERT_TRUE(script->passed()) << script->failures();
    EXPECT_FALSE(TLUIUnitBar::isMoreUnitInfoShown());
    selectByScript({"Cruiser1"});
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
    EXPECT_FALSE(visible(TLUIUnitBar::MORE_UNIT_INFO)) << "a single unit no longer brings the text";

    // A crew of every kind, which the text lists.
    auto* destroyer = dynamic_cast<TLShip*>(units().getUnit("Destroyer1").get());
    ASSERT_NE(nullptr, destroyer);
    destroyer->Men = std::make_unique<SLMen>();
    for (int kind = 0; kind < SLMen::KINDS; ++kind)
        destroyer->Men->addMen(kind, 0, 120 + kind, 0.5f);
    script->run("tl_show_more_unit_info (true) "
                "check (tl_more_unit_info_is_visible () == true, 'shown')");
    ASSERT_TRUE(script->passed()) << script->failures();
    selectByScript({"Cruiser1", "Destroyer1"});
    EXPECT_FALSE(visible(TLUIUnitBar::MORE_UNIT_INFO)) << "two units have no text";
    selectByScript({"Destroyer1"});
    EXPECT_TRUE(visible(TLUIUnitBar::MORE_UNIT_INFO));
    const std::string text =
        utf16ToUtf8(OgreExt::GuiManager::getSingleton().findGuiElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT)->getCaptionW());
    EXPECT_NE(std::string::npos, text.find("Speed:")) << text;

    // The player scrolled the text down a line; a changed text keeps it there.
    auto* control = dynamic_cast<QM::CMultiStringGuiElement*>(
        Ogre::OverlayManager::getSingleton().getOverlayElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT));
    ASSERT_NE(nullptr, control);
    auto* lines = dynamic_cast<OgreExt::TextAreaGuiElement*>(control->getTextArea());
    ASSERT_NE(nullptr, lines);
    EXPECT_NE(std::string::npos, text.find("Crew: IDS_SeamenShort:120, IDS_PilotsShort:121. ")) << text;
    // Four lines high, the control scrolls its ten.
    control->setHeight(48.0f);
    ASSERT_TRUE(frames(1));
    ASSERT_GT(lines->getMaxFirstLine(), 0u) << text;
    lines->setFirstLine(1);
    destroyer->SideArmor += 7.0f;
    ASSERT_TRUE(frames(1));
    EXPECT_NE(text, utf16ToUtf8(OgreExt::GuiManager::getSingleton()
                                    .findGuiElement(TLUIUnitBar::MORE_UNIT_INFO_TEXT)
                                    ->getCaptionW()));
    EXPECT_EQ(1u, lines->getFirstLine());
}

TEST_F(TacticLevelUnitBarTest, eightAndTwentyButtonsStandClearOfTheActionPanel)
{
    std::vector<std::string> names(FIVE_UNITS, FIVE_UNITS + 5);
    for (int i = 0; i < 15; ++i)
    {
        const std::string name = "Escort" + std::to_string(i);
        script->run("tl_create_unit ('SampleFighter', '" + name + "', " + std::to_string(150 * i - 1000) +
                    ", 400, 3000)");
        ASSERT_TRUE(script->passed()) << script->failures();
        const TLUnitRef unit = units().getUnit(name);
        ASSERT_TRUE(unit) << name;
        unit->PlayerID = game.level->getMyPlayerNum();
        names.push_back(name);
    }
    for (const std::size_t count : {8u, 20u})
    {
        SCOPED_TRACE(count);
        selectByScript({names.begin(), names.begin() + static_cast<std::ptrdiff_t>(count)});
        const std::vector<Ogre::OverlayElement*> shown = buttons();
        ASSERT_EQ(count, shown.size());
        auto* actions = dynamic_cast<Ogre::OverlayContainer*>(
            Ogre::OverlayManager::getSingleton().getOverlayElement("TL/Main/ActionButtons"));
        ASSERT_NE(nullptr, actions);
        ASSERT_TRUE(actions->isVisible()) << "the player commands the cruiser among them";
        const Frame frame(game.window());
        keep("unit_bar_" + std::to_string(count));
        // No button, with its level bars, reaches under the action panel.
        const Rect panel = rectOf(*actions);
        for (Ogre::OverlayElement* button : shown)
            EXPECT_FALSE(rectOf(*button, 12.0f).overlaps(panel)) << button->getName();
        // The last button's picture shows in full, right of the one before.
        Ogre::OverlayElement* last = shown.back();
        const TLUnit* unit = bar->getButtonUnit(picture(last).getName());
        ASSERT_NE(nullptr, unit);
        const std::string icon = "TL/Icon/Unit/" + unit->getTemplateInfo()->IconName;
        const Rect place = rectOf(*last);
        EXPECT_TRUE(shows(pixel(frame, place.right - 8, place.top + 20), drawnPicture(icon, 56.0f / 64.0f, 20.0f / 64.0f)))
            << icon;
        EXPECT_TRUE(shows(pixel(frame, place.right - 8, place.top - 11), drawnColour("TL/UnitBar/Green")));
        // Every action button shows in full beside the bar.
        int actionButtons = 0;
        for (const auto& child : actions->getChildren())
        {
            if (!child.second->isVisible())
                continue;
            ++actionButtons;
            const Rect action = rectOf(*child.second);
            for (Ogre::OverlayElement* button : shown)
                EXPECT_FALSE(rectOf(*button, 12.0f).overlaps(action)) << child.first << " under " << button->getName();
        }
        EXPECT_GT(actionButtons, 0);
        EXPECT_LT(frame.largestColourShare(), 0.6);
    }
}

TEST_F(TacticLevelUnitBarTest, theBattleKeepsABarPerPlayerInItsRegistryAndAnswersTheFocusedUnit)
{
    TLUserInterface* registry = game.level->getUserInterface();
    ASSERT_NE(nullptr, registry);
    std::set<const TLUIUnitBar*> distinct;
    for (const int player : {0, 1, 2, 3, 4, 5, 6, 7, -1})
    {
        SCOPED_TRACE(player);
        TLUIUnitBar* found = game.level->getUnitBar(player);
        ASSERT_NE(nullptr, found);
        EXPECT_EQ(found, registry->getElementAs<TLUIUnitBar>("UnitBar" + std::to_string(player)));
        EXPECT_EQ(player, found->getPlayerId());
        distinct.insert(found);
    }
    EXPECT_EQ(9u, distinct.size());

    // The action panel and the orders read the focused unit from here.
    const int me = game.level->getMyPlayerNum();
    EXPECT_EQ(nullptr, registry->getUnitBarUnit(me));
    selectThreeAndFocus("Fighter1");
    EXPECT_EQ(units().getUnit("Fighter1").get(), registry->getUnitBarUnit(me));
    EXPECT_EQ(nullptr, registry->getUnitBarUnit(me == 0 ? 1 : 0));
}

TEST_F(TacticLevelUnitBarTest, deployModeTakesTheFocusAndTheActionsAwayAtOnce)
{
    selectThreeAndFocus("Destroyer1");
    ASSERT_NE(nullptr, bar->getFocusedUnit());
    auto* actions = Ogre::OverlayManager::getSingleton().getOverlayElement("TL/Main/ActionButtons");
    ASSERT_TRUE(actions->isVisible());

    // No frame runs between: the switch itself refreshes the bars.
    const int me = game.level->getMyPlayerNum();
    game.level->setDeployMode(me, true, false, false);
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("Destroyer1"));
    EXPECT_FALSE(actions->isVisible());
    EXPECT_EQ(3u, buttons().size()) << "the selection still shows";
    game.level->setDeployMode(me, false, false, false);
    EXPECT_TRUE(actions->isVisible());
}

namespace
{
// The unit bar in a cooperative network game of the sample mission on the
// loopback address.
class TacticLevelUnitBarNetworkTest : public TacticLevelUnitBarTest
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        network->start(u"Unit bar");
        if (HasFatalFailure())
            return;
        script = std::make_unique<StagedScript>();
        bar = game.level->getUnitBar(game.level->getMyPlayerNum());
        ASSERT_NE(nullptr, bar);
    }
    void TearDown() override { network.reset(); }

    bool frame() { return network->frame(); }
    bool runUntil(const std::function<bool()>& done) { return network->runUntil(done); }
    // A left click on the button's picture through SDL's event queue with
    // the key held, each step read by a frame of both machines.
    void click(Ogre::OverlayElement* button, SDL_Scancode held = SDL_SCANCODE_UNKNOWN)
    {
        ASSERT_NE(nullptr, button);
        const PlayerInput hands(int(game.window().getWidth()), int(game.window().getHeight()));
        const Rect place = rectOf(picture(button));
        if (held != SDL_SCANCODE_UNKNOWN)
            hands.key(true, held);
        hands.moveTo(int((place.left + place.right) / 2.0f), int(place.top + 20.0f));
        ASSERT_TRUE(frame());
        for (const bool down : {true, false})
        {
            hands.button(down);
            ASSERT_TRUE(frame());
        }
        if (held != SDL_SCANCODE_UNKNOWN)
            hands.key(false, held);
        ASSERT_TRUE(frame());
    }
    bool runCycles(std::int32_t count) { return network->runCycles(count); }
    // The selection commands a machine ran, with their cycles.
    static std::vector<clienttest::RanCommand> selections(clienttest::RecordingListener& machine)
    {
        return StagedNetworkGame::ranOfKinds(machine, {NMDT_SELECT, NMDT_UNSELECT, NMDT_UNSELECT_ALL});
    }

    std::unique_ptr<StagedNetworkGame> network = std::make_unique<StagedNetworkGame>(game);
};
}

TEST_F(TacticLevelUnitBarNetworkTest, controlClickChangesNothingAndAClicksSelectionRunsInOneCycleOnBothMachines)
{
    script->run("tl_unselect_all (tl_get_my_player ()) tl_select_unit (tl_get_my_player (), 'CoopCruiser1') "
                "tl_select_unit (tl_get_my_player (), 'CoopFighter1')");
    ASSERT_TRUE(script->passed()) << script->failures();
    ASSERT_TRUE(runUntil([&] { return buttons().size() == 2; })) << selected().size() << " selected";
    ASSERT_TRUE(runUntil([&] { return selections(*network->guestRan).size() == selections(*network->hostRan).size(); }));
    const std::size_t before = selections(*network->hostRan).size();
    ASSERT_FALSE(isSplashScreenVisible()) << "nothing covers the bar";
    keep("unit_bar_network");

    // Control and a click: in a network game nothing is singled out.
    click(buttonOf("CoopFighter1"), SDL_SCANCODE_LCTRL);
    ASSERT_TRUE(runCycles(6));
    EXPECT_EQ(nullptr, bar->getFocusedUnit());
    EXPECT_EQ((std::vector<std::string>{"CoopCruiser1", "CoopFighter1"}), selected());
    EXPECT_EQ("TL/UnitSelection/Green", markMaterial("CoopFighter1"));
    EXPECT_FALSE(visible(TLUIUnitBar::FOCUS_MARKER));
    EXPECT_EQ(before, selections(*network->hostRan).size()) << "no selection command was sent";
    EXPECT_EQ(before, selections(*network->guestRan).size());

    // A plain click: the commands it sent run in the same cycle on both
    // machines, and there leave the cruiser alone selected.
    click(buttonOf("CoopCruiser1"));
    ASSERT_TRUE(runUntil([&] { return selected() == std::vector<std::string>{"CoopCruiser1"}; }));
    ASSERT_TRUE(runUntil([&] { return selections(*network->guestRan).size() >= selections(*network->hostRan).size(); }));
    const std::vector<clienttest::RanCommand> onHost = selections(*network->hostRan);
    const std::vector<clienttest::RanCommand> onGuest = selections(*network->guestRan);
    ASSERT_GT(onHost.size(), before);
    EXPECT_EQ(onHost, onGuest);
    EXPECT_EQ(NMDT_UNSELECT_ALL, onHost[before].kind);
    EXPECT_EQ(NMDT_SELECT, onHost.back().kind);
    EXPECT_EQ(onHost[before].cycle, onHost.back().cycle) << "unselect and select run in one cycle";
    const std::string named(onHost.back().bytes.begin(), onHost.back().bytes.end());
    EXPECT_NE(std::string::npos, named.find("CoopCruiser1")) << named;
    ASSERT_TRUE(runUntil([&] { return buttons().empty(); }));
    EXPECT_TRUE(visible(TLUIUnitBar::UNIT_INFO));
}
