// The coast of the staged sample battle: the light line along the island's
// shore, the waves that roll onto it, and what the battle leaves when it ends.

#include "StagedGame.h"
#include "TLSceneChecks.h"
#include "TLWorldViews.h"

#include "Attribute.h"
#include "CWaterCoastManager.h"
#include "ObjectAttribute.h"
#include "QuillmarApplication.h"
#include "CoastWave.h"
#include "TLSimpleRenderable.h"
#include "TLTerrainManager.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreImage.h>
#include <OgreMaterialManager.h>
#include <OgreOverlay.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>

namespace
{
// Starts a battle with the coast line switched on, then checks the shore through the pixels it
// draws and through what remains once the battle stops. The fixture sets the option, map and
// mission before activation and draws one frame, so the test body begins with a running level. The
// test finds a spot on the shore strip, aims the camera there and samples captured frames, and it
// deactivates the game last because the earlier checks read live coast objects.
class TacticLevelCoastTest : public testing::Test
{
protected:
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        // The sample configuration is the optimal preset, which leaves the
        // coast line off; a player switches it on in the options.
        const ObjectAttributeRef config(game.application->getConfig());
        getChildAttribute<BooleanAttribute>(getChildObject(config, "TLevel", true), "ShowCoast", true)->setValue(true);
        game.level->setMapToLoad("sample_isle");
        game.level->setMissionToLoad("res://sample_mission.mis");
        game.activate();
        ASSERT_TRUE(game.frame());
    }

    // Gives null when there is no terrain or it has no entries, so the test can assert on it;
    // otherwise only the first entry's coast is looked at.
    const CWaterCoastManager* coast() const
    {
        const TLTerrainManager* terrain = game.level->getTerrainManager();
        if (terrain == nullptr || terrain->getEntries().empty())
            return nullptr;
        return terrain->getEntries().front()->coast;
    }

    void savePicture(const char* name)
    {
        // QM_COAST_PICTURES=<folder> keeps what the test looked at.
        const char* folder = std::getenv("QM_COAST_PICTURES");
        game.window().writeContentsToFile(folder != nullptr ? std::string(folder) + "/" + name
                                                            : game.installation.path(name).string());
    }

    StagedGame game;
};
}

TEST_F(TacticLevelCoastTest, theShoreShowsItsLineAndWavesAndTheBattleTakesThemAlong)
{
    game.level->sendSetPause(true);
    // A visible cursor would be part of the captured frames and could cover a sampled pixel.
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    const CWaterCoastManager* shore = coast();
    ASSERT_NE(nullptr, shore);
    ASSERT_TRUE(shore->isEnabled());
    ASSERT_FALSE(shore->getStripVertices().empty());

    // From the sea south of the island, 350 out and 120 up, onto the strip
    // that crosses the island's southern meridian.
    const std::vector<CoastVertex>& strip = shore->getStripVertices();
    // Each group of six vertices is judged by its first one, by |x| + |z - 2600|: (10, 2605)
    // scores 15 and beats (30, 2590) with 40. On a tie the earlier group stays.
    std::size_t south = 0;
    for (std::size_t group = 0; group < strip.size(); group += 6)
        if (std::abs(strip[group].x) + std::abs(strip[group].z - 2600.0f) <
            std::abs(strip[south].x) + std::abs(strip[south].z - 2600.0f))
            south = group;
    const Ogre::Vector3 target = world_views::coastStripMiddle(strip, south);
    Ogre::Camera& camera = *game.level->getCamera();
    look(camera, target + Ogre::Vector3(0.0f, 120.0f, 350.0f), target);
    ASSERT_TRUE(game.frame());
    ASSERT_TRUE(game.frame());
    const Frame first(game.window());
    savePicture("coast-line.png");
    // A wave within 10 units of the target may hide the line there, so the colour check below is
    // then skipped.
    bool covered = false;
    for (const auto& wave : shore->getWaves())
        covered = covered || (wave->getRenderable() != nullptr &&
                              wave->getRenderable()->getBoundingBox().intersects(Ogre::Sphere(target, 10.0f)));
    if (!covered)
    {
        const Ogre::ColourValue ambient = game.level->getAmbientLight();
        EXPECT_TRUE(shows(first.at(camera, target), Ogre::ColourValue(ambient.r, ambient.g, ambient.b)));
    }

    const std::vector<Ogre::ColourValue> frames = world_views::waveFrameColours();
    // Names are kept rather than pointers, since they are looked up after the battle has ended.
    std::set<std::string> clones;
    bool waveSeen = false;
    // Waits at most 300 frames for a wave. The inner loop still finishes the frame in which one is
    // seen, so that frame's other material names are collected too.
    for (int frame = 0; frame < 300 && !waveSeen; ++frame)
    {
        ASSERT_TRUE(game.frame());
        const Frame shown(game.window());
        for (const auto& wave : shore->getWaves())
        {
            if (wave->getRenderable() == nullptr)
                continue;
            clones.insert(wave->getRenderable()->getMaterial()->getName());
            const Ogre::ColourValue seen = shown.at(camera, world_views::coastWaveMiddle(*wave));
            // A wave may show any of its animation frames, so a match with one of their colours is
            // enough.
            for (const Ogre::ColourValue& colour : frames)
                waveSeen = waveSeen || shows(seen, colour);
        }
    }
    savePicture("coast-wave.png");
    EXPECT_TRUE(waveSeen) << clones.size() << " waves drawn";

    // Taken before deactivation because the checks after it still read the scene.
    Ogre::SceneManager& scene = *game.level->getSceneManager();
    game.deactivate();
    EXPECT_TRUE(sceneIsEmpty(scene));
    EXPECT_EQ(0u, scene.getRootSceneNode()->numAttachedObjects());
    for (const std::string& clone : clones)
        EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists(clone)) << clone;
}
