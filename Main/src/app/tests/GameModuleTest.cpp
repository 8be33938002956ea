/*
 * Checks what the GameModule base class offers its modules: the default link from paused() to
 * skipParticles(), and the pair rememberTooltip() and giveBackTooltip(). A small module swaps in
 * its own tooltip on activation and restores the earlier one on deactivation, against a headless
 * GUI that has to exist first.
 */
#include "GameModule.h"

#include "GuiHeadless.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"
#include "OgreExt/MouseMotionListener.h"

#include <gtest/gtest.h>

namespace
{
// A module that, like the levels, puts its own tooltip in place of the
// engine's while it is active.
class TooltipModule : public GameModule
{
public:
    TooltipModule() : GameModule(SharedRef<Ogre::Root>(), "Tooltips") {}
    void activate() override
    {
        // Must come before setTooltipGui(), or the module's own panel would be remembered as the
        // earlier tooltip.
        rememberTooltip();
        mOwn = OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "Tooltip_module");
        OgreExt::GuiSystem::getSingleton().setTooltipGui(mOwn, nullptr);
    }
    void deactivate() override
    {
        // The GUI system has to let go of the panel before it is destroyed, or it would keep a
        // pointer to a dead element.
        giveBackTooltip();
        OgreExt::GuiManager::getSingleton().destroyGuiElement(mOwn);
        mOwn = nullptr;
    }
    bool frameStarted(const Ogre::FrameEvent&) override { return true; }
    void deactivateOnNextFrame(const std::string&) override {}
    bool paused() override { return mPaused; }

    bool mPaused = false;
    OgreExt::GuiElement* mOwn = nullptr;
};

class NoListener : public OgreExt::MouseMotionListener
{
};
}

TEST(GameModule, skipParticlesFollowsPausedUnlessOverridden)
{
    TooltipModule module;
    for (bool paused : {false, true})
    {
        module.mPaused = paused;
        EXPECT_EQ(paused, module.skipParticles());
    }
}

TEST(GameModule, deactivationWithoutAnEarlierTooltipLeavesNone)
{
    GuiHeadless gui;
    TooltipModule module;
    module.activate();
    ASSERT_EQ(module.mOwn, OgreExt::GuiSystem::getSingleton().getTooltipGui());
    module.deactivate();
    EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getTooltipGui());
    EXPECT_EQ(nullptr, OgreExt::GuiSystem::getSingleton().getTooltipListener());
}

TEST(GameModule, deactivationGivesBackTheEarlierTooltipAndItsListener)
{
    GuiHeadless gui;
    OgreExt::GuiElement* earlier = OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "Tooltip_earlier");
    NoListener listener;
    OgreExt::GuiSystem::getSingleton().setTooltipGui(earlier, &listener);
    TooltipModule module;
    // The second round shows that the remembered state can be used again after it has been given
    // back.
    for (int period = 0; period < 2; ++period)
    {
        module.activate();
        module.deactivate();
        EXPECT_EQ(earlier, OgreExt::GuiSystem::getSingleton().getTooltipGui());
        EXPECT_EQ(&listener, OgreExt::GuiSystem::getSingleton().getTooltipListener());
    }
    // The listener is a local object, so the GUI system must drop its pointer before the test
    // ends.
    OgreExt::GuiSystem::getSingleton().setTooltipGui(nullptr, nullptr);
}
