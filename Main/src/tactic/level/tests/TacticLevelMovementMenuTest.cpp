// The movement menu as the battle's step shows it: while the player holds
// Alt with units of his own selected, worked out once when it opens.

#include "TacticLevelModule.h"

#include "MovementMenuOverlay.h"
#include "ObjectAttribute.h"
#include "TLLevelTestSupport.h"
#include "TLMovementMenu.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TextConvert.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/InputReader.h"
#include "OgreExt/InputSystem.h"

#include <OgreOverlayManager.h>

#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

namespace
{
// A ship whose speed range the test sets.
class MenuShip : public TLUnit
{
public:
    using TLUnit::TLUnit;
    float getMaxSpeed() const override { return maxSpeed; }
    float getMinSpeed() const override { return minSpeed; }
    float maxSpeed = 10.0f;
    float minSpeed = 1.0f;
};

class TacticLevelMovementMenuTest : public testing::Test
{
protected:
    void SetUp() override
    {
        if (!env.available())
            GTEST_SKIP() << "needs a display (run under xvfb-run)";
        env.window.parse(MOVEMENT_MENU_OVERLAY_SCRIPT, "LevelMovementMenu.overlay");
        env.window.own(Ogre::OverlayManager::getSingleton().getByName(TLMovementMenu::OVERLAY));
        reader = std::make_unique<OgreExt::InputReader>(env.window.engine.input.get());
        env.input = reader.get();
        module = &env.make();
        module->activate();
        ASSERT_NE(nullptr, TLMovementMenu::get());
    }
    void TearDown() override
    {
        if (module == nullptr)
            return;
        key(false, SDL_SCANCODE_LALT);
        module->deactivate();
    }
    void key(bool down, SDL_Scancode code) { env.key(down, code); }
    MenuShip& addShip(const std::string& name, std::int32_t player, float maxSpeed)
    {
        auto* unit = new MenuShip(name, makeObjectAttribute("menu_" + name), module->getUnitRoot());
        TLUnitRef ref(unit);
        unit->PlayerID = player;
        unit->IsShip = true;
        unit->Flags = TLUnit::UF_SELECTABLE | TLUnit::UF_SHIP;
        unit->maxSpeed = maxSpeed;
        theTLUnitManager->add(ref);
        return *unit;
    }
    void step() { module->onFrameStarted(Ogre::FrameEvent{0.03f, 0.03f}); }
    bool shown() const { return TLMovementMenu::get()->isShown(); }
    // The upper speed caption: the highest speed of the selection, in the
    // menu's units.
    static std::string upperSpeed()
    {
        return utf16ToUtf8(OgreExt::GuiManager::getSingleton().findGuiElement("TL/MovementMenu/UpVelo")->getCaptionW());
    }

    LevelEnvironment env;
    std::unique_ptr<OgreExt::InputReader> reader;
    TacticLevelModule* module = nullptr;
};
}

TEST_F(TacticLevelMovementMenuTest, altOverOwnSelectedUnitsOpensTheMenuOnceUntilReleased)
{
    const std::int32_t me = module->getMyPlayerNum();
    addShip("Enemy", me + 1, 20.0f);
    MenuShip& own = addShip("Own", me, 10.0f);
    theTLUnitManager->selectUnitFromNet(me, "Enemy");
    key(true, SDL_SCANCODE_LALT);
    step();
    EXPECT_FALSE(shown()) << "only an enemy selected";

    // Selected while Alt is held: the next step opens the menu.
    theTLUnitManager->unselectUnitFromNet(me, "Enemy");
    theTLUnitManager->selectUnitFromNet(me, "Own");
    EXPECT_FALSE(shown());
    step();
    ASSERT_TRUE(shown());
    const std::string opened = upperSpeed();
    EXPECT_EQ("1800.00", opened) << "10 × 3.6 × 50 for ships alone";

    // Held on, the menu keeps the ranges it opened with.
    own.maxSpeed = 30.0f;
    step();
    EXPECT_TRUE(shown());
    EXPECT_EQ(opened, upperSpeed());

    key(false, SDL_SCANCODE_LALT);
    step();
    EXPECT_FALSE(shown());
    // The right Alt opens it as well, worked out anew.
    key(true, SDL_SCANCODE_RALT);
    step();
    EXPECT_TRUE(shown());
    EXPECT_EQ("5400.00", upperSpeed());
    key(false, SDL_SCANCODE_RALT);
}
