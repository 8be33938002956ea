#pragma once

// The sample battle as `qm -a TacticLevel` starts it, commanded the way a
// player commands it: every press, drag and key goes into the window
// system's event queue at pixels worked out from the level's camera, and
// reaches the battle with the next frame of 34 ms.  The synchronised
// sequences start from a seed, so that two runs of the same hands play the
// same battle.

#include "StagedGame.h"
#include "TLPlayerInterface.h"
#include "TLSceneChecks.h"

#include "BattlePlacer.h"
#include "QMCC.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"

#include "OgreExt/Math.h"

#include <OgreCamera.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayElement.h>
#include <OgreOverlayManager.h>
#include <OgrePass.h>
#include <OgreRenderWindow.h>
#include <OgreTechnique.h>
#include <OgreTextureUnitState.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <initializer_list>
#include <string>
#include <vector>

class CommandedBattle
{
public:
    // A battle handed over (a planner's tree) starts in place of the
    // default one, with the local player deploying, as the program starts
    // one handed over with a deploying player: the overview camera flies its
    // opening over the areas, which Space cuts short.
    explicit CommandedBattle(std::uint32_t seed, const ObjectAttributeRef& handedOver = ObjectAttributeRef())
    {
        if (!game.ready())
            return;
        OgreExt::Math::buildRandTable(seed);
        QMCC::makeUniqueName(static_cast<int>(seed));
        TLPlaneUnitData::restartRackRotation();
        if (handedOver)
        {
            game.application->getInterModuleData() = handedOver;
            game.level->setDeployModeFlag(0, true);
            game.overviewFlies = true;
        }
        game.activate();
        mStarted = game.frame();
    }
    bool started() const { return mStarted; }

    // Frames of the running battle; false when one ended the loop.
    bool frames(int count)
    {
        for (int i = 0; i < count; ++i)
            if (!game.frame())
                return false;
        return true;
    }
    // Frames of the battle, every `drawnEvery`-th drawn (none when 0) and the
    // others only stepped, until `done` says so; false when it did not within
    // `count` or the loop ended.  A drawn frame costs the renderer as much as
    // a dozen stepped ones: the waits draw now and then, the pictures draw
    // their own frames.
    template <typename Done>
    bool runUntil(int count, Done done, int drawnEvery = 50)
    {
        for (int i = 1; i <= count; ++i)
        {
            if (!(drawnEvery > 0 && i % drawnEvery == 0 ? game.frame() : game.step()))
                return false;
            if (done())
                return true;
        }
        return false;
    }

    // The deployment left as the player leaves it: Space cuts the opening
    // flight short and gives the interface back; M folds the minimap away
    // and the placer's panels slide out in its place; their button ends the
    // deployment and leaves the battle paused.
    testing::AssertionResult leavePlacer()
    {
        TacticLevelModule& level = *game.level;
        if (!level.isDeployMode(0))
            return testing::AssertionFailure() << "the local player does not deploy";
        if (!level.isInterfaceDisabledByScript())
            return testing::AssertionFailure() << "the opening flight left the interface on";
        if (!hold({SDL_SCANCODE_SPACE}, 2) || !letGo({SDL_SCANCODE_SPACE}, 2))
            return testing::AssertionFailure() << "the loop ended at Space";
        if (level.isInterfaceDisabledByScript())
            return testing::AssertionFailure() << "Space did not give the interface back";
        if (!hold({SDL_SCANCODE_M}, 1) || !letGo({SDL_SCANCODE_M}, 2))
            return testing::AssertionFailure() << "the loop ended at M";
        Ogre::OverlayElement* quit = overlayElement(BattlePlacer::QUIT_BUTTON);
        if (quit == nullptr)
            return testing::AssertionFailure() << "the placer has no button to end the deployment";
        if (!click(middleOf(*quit)))
            return testing::AssertionFailure() << "the loop ended at the placer's button";
        if (level.isDeployMode(0))
            return testing::AssertionFailure() << "the placer's button did not end the deployment";
        if (!level.paused())
            return testing::AssertionFailure() << "the battle left the deployment unpaused";
        return testing::AssertionSuccess();
    }
    // The Pause key, pressed and let go.
    bool togglePause() { return hold({SDL_SCANCODE_PAUSE}, 1) && letGo({SDL_SCANCODE_PAUSE}, 1); }

    float width() const { return float(game.window().getWidth()); }
    float height() const { return float(game.window().getHeight()); }
    // Where the world point shows in the window, in pixels.
    Ogre::Vector2 pixelOf(const Ogre::Vector3& point) const
    {
        const Ogre::Vector2 place = player_hands::screenPlace(*game.level->getCamera(), point);
        return Ogre::Vector2(place.x * width(), place.y * height());
    }
    Ogre::Vector2 pixelOf(const std::string& unit) const { return pixelOf(this->unit(unit).getPosition()); }
    // The interface's element of that name; null when there is none.
    static Ogre::OverlayElement* overlayElement(const std::string& name)
    {
        Ogre::OverlayManager& overlays = Ogre::OverlayManager::getSingleton();
        return overlays.hasOverlayElement(name) ? overlays.getOverlayElement(name) : nullptr;
    }
    // The middle of an overlay element, in pixels.
    Ogre::Vector2 middleOf(Ogre::OverlayElement& element) const
    {
        return Ogre::Vector2((element._getDerivedLeft() + element._getWidth() / 2.0f) * width(),
                             (element._getDerivedTop() + element._getHeight() / 2.0f) * height());
    }
    Ogre::ColourValue pixel(const Frame& frame, const Ogre::Vector2& at) const
    {
        return frame.atScreen((at.x + 0.5f) / width(), (at.y + 0.5f) / height());
    }

    // A frame dragged with the left button from one pixel to the other, a
    // frame for the press, each half of the way and the release.
    bool drag(const Ogre::Vector2& from, const Ogre::Vector2& to)
    {
        hands().press(int(std::lround(from.x)), int(std::lround(from.y)));
        if (!game.frame())
            return false;
        const Ogre::Vector2 middle = (from + to) * 0.5f;
        hands().dragTo(int(std::lround(middle.x)), int(std::lround(middle.y)));
        if (!game.frame())
            return false;
        hands().dragTo(int(std::lround(to.x)), int(std::lround(to.y)));
        if (!game.frame())
            return false;
        hands().release();
        return frames(2);
    }
    // A frame dragged round the units' places on the screen, with room for
    // their hulls and masts.
    bool frameUnits(std::initializer_list<const char*> names)
    {
        Ogre::Vector2 low(width(), height());
        Ogre::Vector2 high(0.0f, 0.0f);
        for (const char* name : names)
        {
            low.makeFloor(pixelOf(name));
            high.makeCeil(pixelOf(name));
        }
        return drag(low - Ogre::Vector2(40.0f, 30.0f), high + Ogre::Vector2(40.0f, 15.0f));
    }
    // A click at the pixel with the keys held, and the frames that bring it.
    bool click(const Ogre::Vector2& at, Uint8 button = SDL_BUTTON_LEFT, std::initializer_list<SDL_Scancode> keys = {})
    {
        hands().hold(keys);
        if (!game.frame())
            return false;
        hands().click(int(std::lround(at.x)), int(std::lround(at.y)), button);
        if (!frames(2))
            return false;
        hands().letGo(keys);
        return frames(2);
    }
    bool hold(std::initializer_list<SDL_Scancode> keys, int frameCount = 2)
    {
        hands().hold(keys);
        return frames(frameCount);
    }
    bool letGo(std::initializer_list<SDL_Scancode> keys, int frameCount = 2)
    {
        hands().letGo(keys);
        return frames(frameCount);
    }

    TLUnit& unit(const std::string& name) const { return *game.level->getUnitManager()->getUnit(name).get(); }
    bool hasUnit(const std::string& name) const { return game.level->getUnitManager()->getUnit(name).get() != nullptr; }
    std::vector<std::string> selected() const
    {
        std::vector<std::string> names;
        for (const auto& entry : game.level->getUnitManager()->getSelection(game.level->getMyPlayerNum()).getMembers())
            names.push_back(entry.first);
        return names;
    }

    // The window's picture as `name`.png in $QM_COMMANDED_BATTLE_PICTURES,
    // when it names a folder.
    void keep(const std::string& name) const
    {
        if (const char* folder = std::getenv("QM_COMMANDED_BATTLE_PICTURES"))
            game.window().writeContentsToFile(std::string(folder) + "/" + name + ".png");
    }

    // The mouse and keyboard at the window's pixels.
    player_hands::WindowHands hands() const { return player_hands::WindowHands(game.window()); }

    StagedGame game;

private:
    bool mStarted = false;
};

// The flat colour an interface material draws; none (negative) when the
// material is missing.
inline Ogre::ColourValue flatMaterialColour(const std::string& material)
{
    Ogre::MaterialPtr found = Ogre::MaterialManager::getSingleton().getByName(material);
    if (!found)
        return Ogre::ColourValue(-1, -1, -1);
    return found->getTechnique(0)->getPass(0)->getTextureUnitState(0)->getColourBlendMode().colourArg1;
}
