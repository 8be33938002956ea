// The sample fighter flown by the player: the ammunition panels name what
// hangs under it and count what is left, the mouse cursor keeps out of the
// way, and the forward guns' flashes give way to the pilot cockpit's own.

#include "TLKeyPress.h"
#include "TLSampleFightSupport.h"

#include "TLAirUnit.h"
#include "TLPlaneUnitData.h"
#include "TLUnitAmmo.h"
#include "TLUnitCockpit.h"

#include "PlayerInput.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgreOverlayContainer.h>
#include <OgreRenderWindow.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Three tests each stage their own battle from the same seed and give "Fighter1" to the local
// player through a direct control click. Each then reads back one effect of flying: the ammunition
// panels, the mouse cursor, or the flash switches of the forward guns. The panels and the cursor
// are read only after a further frame has run, since the click alone is not taken as enough to
// update them.
constexpr std::uint32_t FLIGHT_VIEW_SEED = 77;
constexpr std::int32_t ROCKET_VARIANT = 4;

// A missing element gives a text such as "(no TL/Debug/WeaponTypePanel1Count)", so the comparison
// fails with the name in its message instead of reading through a null pointer.
std::string panelCaption(const std::string& name)
{
    const OgreExt::GuiElement* element = OgreExt::GuiManager::getSingleton().findGuiElement(name);
    return element != nullptr ? utf16ToUtf8(element->getCaptionW()) : "(no " + name + ")";
}

// Ogre throws when asked for an unknown overlay element, so its presence is asked first and null
// stands for a missing one.
const Ogre::OverlayElement* panelElement(const std::string& name)
{
    Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
    return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
}
}

TEST(TacticLevelPlaneFlightView, theRocketVariantsTwoRocketsAreNamedAndCountedOnTheFirstPanel)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(FLIGHT_VIEW_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    auto* fighter = dynamic_cast<TLAirUnit*>(level.getUnitManager()->getUnit("Fighter1").get());
    ASSERT_NE(nullptr, fighter);
    // The rack is changed before the player takes the fighter, so the panels are first filled from
    // the rocket load.
    ASSERT_TRUE(fighter->getPlaneData()->createWeaponRack(ROCKET_VARIANT, ObjectAttributeRef()));
    const TLUnitAmmo& ammo = *fighter->getAmmo();
    // One kind in the list means only the first panel has something to show; the loop below
    // expects the other two to exist but stay hidden.
    ASSERT_EQ(1u, ammo.availableBombs.size());
    EXPECT_EQ(2, ammo.getAmmoCount("sample_rocket_R")) << "one under each wing";

    level.sendUnitDirectControlClick(level.getMyPlayerNum(), fighter);
    ASSERT_EQ(fighter, level.getPlayerUnit(level.getMyPlayerNum()));
    ASSERT_TRUE(run.game.frame());
    const Ogre::OverlayElement* first = panelElement("TL/Debug/WeaponTypePanel1");
    ASSERT_NE(nullptr, first);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ("2", panelCaption("TL/Debug/WeaponTypePanel1Count"));
    EXPECT_EQ("sample_rocket_R", panelCaption("TL/Debug/WeaponTypePanel1AmmoName")) << "no text names it";
    ASSERT_NE(nullptr, panelElement("TL/Debug/WeaponTypePanel1In"));
    EXPECT_EQ("TL/Icon/Ammo/Bomb", panelElement("TL/Debug/WeaponTypePanel1In")->getMaterialName());
    EXPECT_EQ("QM/BP/plane_ammo_hl", first->getMaterialName()) << "the current ammunition";
    for (const char* other : {"TL/Debug/WeaponTypePanel2", "TL/Debug/WeaponTypePanel3"})
    {
        ASSERT_NE(nullptr, panelElement(other));
        EXPECT_FALSE(panelElement(other)->isVisible()) << other;
    }
    sample_fight::expectCleanEnd(run.end());
}

TEST(TacticLevelPlaneFlightView, theCursorWaitsHiddenInTheMiddleWhileThePlayerFlies)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(FLIGHT_VIEW_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    const int width = int(run.game.window().getWidth());
    const int height = int(run.game.window().getHeight());
    const PlayerInput hands(width, height);
    // The cursor is first moved well off the middle, or the later 0.5 could be just where it
    // started. A window 1024 wide gives 1024 / 5 = 204 pixels, about 0.199, hence the tolerance of
    // 0.02.
    hands.moveTo(width / 5, height / 4);
    ASSERT_TRUE(run.game.frame());
    const OgreExt::CursorOverlay& cursor = *OgreExt::CursorOverlay::getSingletonPtr();
    ASSERT_NEAR(0.2f, cursor.getMouseX(), 0.02f) << "the overview's cursor goes where the mouse goes";
    ASSERT_TRUE(cursor.getCursorGui()->isVisible());

    level.sendUnitDirectControlClick(level.getMyPlayerNum(), level.getUnitManager()->getUnit("Fighter1").get());
    ASSERT_TRUE(run.game.frame());
    // The mouse has not been moved since, so the jump to the middle comes from taking the fighter.
    // The stored position and the drawn element are checked separately.
    EXPECT_FLOAT_EQ(0.5f, cursor.getMouseX());
    EXPECT_FLOAT_EQ(0.5f, cursor.getMouseY());
    EXPECT_FLOAT_EQ(0.5f, cursor.getCursorGui()->getLeft());
    EXPECT_FLOAT_EQ(0.5f, cursor.getCursorGui()->getTop());
    EXPECT_FALSE(cursor.getCursorGui()->isVisible());
    sample_fight::expectCleanEnd(run.end());
}

namespace
{
// Whether each forward gun of the aircraft shows its own flashes.
std::vector<bool> forwardGunFlashes(TLUnit& aircraft)
{
    // The result holds one entry for each sub-unit flagged as a primary weapon, so its size is
    // also the number of such guns.
    std::vector<TLUnit*> below;
    aircraft.collectSubUnits(below);
    std::vector<bool> shown;
    for (const TLUnit* unit : below)
        if ((unit->Flags & TLUnit::UF_PRIMARY_WEAPON) != 0)
            shown.push_back(unit->IsFlashesEnabled);
    return shown;
}
}

TEST(TacticLevelPlaneFlightView, thePilotsPlaceHidesTheForwardGunsOwnFlashesAndEveryOtherViewShowsThem)
{
    SKIP_WITHOUT_DISPLAY();
    sample_fight::SampleBattleRun run(FLIGHT_VIEW_SEED);
    ASSERT_TRUE(run.started());
    TacticLevelModule& level = *run.game.level;
    TLUnit* fighter = level.getUnitManager()->getUnit("Fighter1").get();
    ASSERT_NE(nullptr, fighter);
    // The loop below compares against vectors of exactly two entries, so the number of guns is
    // settled first.
    ASSERT_EQ(2u, forwardGunFlashes(*fighter).size()) << "the sample fighter's two wing guns";
    level.sendUnitDirectControlClick(level.getMyPlayerNum(), fighter);
    ASSERT_TRUE(run.game.frame());
    struct Press
    {
        SDL_Scancode key;
        bool flashes;
        const char* view;
    };
    // The pilot's key comes twice, the second time after the chase view has turned the flashes on,
    // so hiding them must work again. The bomb bay follows straight from the pilot's place and
    // must bring them back.
    for (const Press press : {Press{SDL_SCANCODE_KP_5, false, "pilot"}, Press{SDL_SCANCODE_2, true, "chase"},
                              Press{SDL_SCANCODE_KP_5, false, "pilot again"},
                              Press{SDL_SCANCODE_KP_0, true, "bomb bay"}})
    {
        pressAfterKeyGate(run.game, press.key);
        const TLUnitCockpit* place = fighter->getActiveCockpit();
        // Both guns must agree: the pilot's key expects {false, false}, and one gun still flashing
        // fails. An outside view may have no active cockpit, which the message reports as -1.
        EXPECT_EQ(std::vector<bool>(2, press.flashes), forwardGunFlashes(*fighter))
            << press.view << " at the place of id " << (place != nullptr ? place->id : -1);
    }
    sample_fight::expectCleanEnd(run.end());
}
