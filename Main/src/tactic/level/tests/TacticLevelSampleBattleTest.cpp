// The sample battle as a player starts it, on the staged installation: the
// game in the test process, frames driven one by one at a fixed frame time.

#include "StagedGame.h"

#include "ConfigValues.h"
#include "LoadingScreen.h"
#include "ScriptManager.h"
#include "TLUnitManager.h"
#include "TLTerrainManager.h"

#include <OgreCamera.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <vector>

namespace
{
// The island's plateau west of the ridge: sample value 100 of the sample
// map, whose ground is drawn in the colour map's plateau green.
const Ogre::Vector3 PLATEAU(-4000.0f + 102.5f * 8000.0f / 256.0f, -20.0f + 100.0f * 400.0f / 255.0f, 0.0f);
const Ogre::ColourValue PLATEAU_GREEN(70 / 255.0f, 140 / 255.0f, 60 / 255.0f);

// What the window shows, read back for pixel probes.
class Frame
{
public:
    explicit Frame(Ogre::RenderWindow& window) : mWidth(int(window.getWidth())), mHeight(int(window.getHeight()))
    {
        mPixels.assign(std::size_t(mWidth) * std::size_t(mHeight) * 4, 0);
        Ogre::PixelBox box(Ogre::uint32(mWidth), Ogre::uint32(mHeight), 1, Ogre::PF_BYTE_RGBA, mPixels.data());
        window.copyContentsToMemory(Ogre::Box(0, 0, Ogre::uint32(mWidth), Ogre::uint32(mHeight)), box);
    }
    // The colour where the world point shows through the camera.
    Ogre::ColourValue at(const Ogre::Camera& camera, const Ogre::Vector3& point) const
    {
        const Ogre::Vector3 ndc = camera.getProjectionMatrix() * camera.getViewMatrix() * point;
        const int x = int((ndc.x * 0.5f + 0.5f) * float(mWidth));
        const int y = int((0.5f - ndc.y * 0.5f) * float(mHeight));
        if (x < 0 || y < 0 || x >= mWidth || y >= mHeight)
            return Ogre::ColourValue(-1, -1, -1);
        const unsigned char* p = &mPixels[(std::size_t(y) * std::size_t(mWidth) + std::size_t(x)) * 4];
        return Ogre::ColourValue(p[0] / 255.0f, p[1] / 255.0f, p[2] / 255.0f);
    }

private:
    int mWidth;
    int mHeight;
    std::vector<unsigned char> mPixels;
};

::testing::AssertionResult shows(const Ogre::ColourValue& seen, const Ogre::ColourValue& expected)
{
    const float tolerance = 0.05f;
    if (std::abs(seen.r - expected.r) < tolerance && std::abs(seen.g - expected.g) < tolerance &&
        std::abs(seen.b - expected.b) < tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "shows " << seen << " instead of " << expected;
}

// Whatever a battle leaves in the scene when it is gone.
::testing::AssertionResult isEmpty(Ogre::SceneManager& scene)
{
    std::string left;
    const unsigned short nodes = scene.getRootSceneNode()->numChildren();
    if (nodes != 0)
        left += " " + std::to_string(nodes) + " nodes under the root;";
    if (!scene.getCameras().empty())
        left += " " + std::to_string(scene.getCameras().size()) + " cameras;";
    for (const char* type : {"Entity", "Light", "ParticleSystem", "BillboardSet", "ManualObject"})
    {
        const std::size_t count = scene.getMovableObjects(type).size();
        if (count != 0)
            left += " " + std::to_string(count) + " of " + type + ";";
    }
    if (left.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "left:" << left;
}

// Looks straight down on `target` from `height` above it.
void lookDownOn(Ogre::Camera& camera, const Ogre::Vector3& target, float height)
{
    Ogre::SceneNode* node = camera.getParentSceneNode();
    node->setPosition(target + Ogre::Vector3(0.0f, height, 0.0f));
    node->setOrientation(Ogre::Quaternion::IDENTITY);
    node->lookAt(target, Ogre::Node::TS_WORLD, Ogre::Vector3::NEGATIVE_UNIT_Z);
    node->_update(true, false);
}
}

TEST(TacticLevelSampleBattle, withoutAMapOrAHandedOverBattleTheDefaultBattleInfoBuildsTheIslandAlone)
{
    SKIP_WITHOUT_DISPLAY();
    StagedGame game;
    ASSERT_TRUE(game.ready()) << game.installation.log();
    ASSERT_EQ(nullptr, game.application->getInterModuleData().get());
    game.activate();
    ASSERT_TRUE(game.frame());

    EXPECT_FALSE(isSplashScreenVisible());
    EXPECT_FALSE(game.level->isLoadingProgressVisible());
    const std::string log = game.installation.log();
    EXPECT_EQ(std::string::npos, log.find("not find file battleinfo.xml")) << "the sample's battleInfo.xml was not read";
    EXPECT_EQ("sample_isle", getStringValue(findConfigValue(game.level->getBattleInfo(), "Map"), ""));
    EXPECT_NE(std::string::npos, log.find("tl_load_map: sample_isle"));
    TLTerrainManager* terrain = game.level->getTerrainManager();
    ASSERT_NE(nullptr, terrain);
    ASSERT_NE(nullptr, terrain->findPiece("isle"));
    EXPECT_NEAR(PLATEAU.y, terrain->getHeight(PLATEAU.x, PLATEAU.z), 1e-3);
    ASSERT_NE(nullptr, game.level->getUnitManager());
    EXPECT_TRUE(game.level->getUnitManager()->getUnits().empty());

    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, PLATEAU, 300.0f);
    ASSERT_TRUE(game.frame());
    EXPECT_TRUE(shows(Frame(game.window()).at(camera, PLATEAU), PLATEAU_GREEN));

    game.deactivate();
    EXPECT_TRUE(isEmpty(*game.level->getSceneManager()));
}
