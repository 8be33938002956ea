/*
 * Checks what weather objects put into the scene: nodes, particle systems, the cyclone's plane and
 * its material. The first tests go through the manager, which creates, shows, hides and destroys
 * the views. The later ones hand a view directly to one SLClouds or SLCyclone and age it minute by
 * minute, so that the life percentage and the time factor decide when emission stops and how
 * opaque the plane is. The last one drives a view alone through setOpacity.
 */
#include "SLWeatherView.h"

#include "SLCyclone.h"
#include "SLClouds.h"
#include "SLWeatherManager.h"
#include "SLWeatherSceneSupport.h"
#include "SLWeatherTestSupport.h"

#include <OgreEntity.h>
#include <OgreSubEntity.h>
#include <OgreMaterialManager.h>
#include <OgreParticleEmitter.h>
#include <OgreParticleSystem.h>
#include <OgrePass.h>
#include <OgreSceneManager.h>
#include <OgreSceneNode.h>
#include <OgreTechnique.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace
{
// Reads the alpha back from the material that the view names, so it sees what would be rendered
// and not the opacity stored in the weather object.
float cycloneAlpha(const SLWeatherView& view)
{
    const Ogre::MaterialPtr material =
        Ogre::MaterialManager::getSingleton().getByName(view.getMaterialName(), Ogre::RGN_DEFAULT);
    return material->getTechnique(0)->getPass(0)->getDiffuse().a;
}
}

// Names end in the object's id, counted from 0 in the order of adding. Map point (300, 400)
// becomes scene position (300, 5, 400). The cyclone's plane has a material named after its id, so
// its opacity can change without touching other cyclones. Until show is called a node exists but
// has no parent.
TEST(SLWeatherView, cloudsAndCyclonesMakeTheirNodesSystemsAndPlane)
{
    WeatherScene scene;
    auto weather = scene.makeWeather();
    weather->addWeatherObject("Clouds", 100, 200, 5000, 0.5f);
    weather->addWeatherObject("Cyclone", 300, 400, 5000, 0.5f);
    Ogre::SceneManager* sceneManager = scene.engine.scene();
    ASSERT_TRUE(sceneManager->hasSceneNode("SL/WObject0"));
    ASSERT_TRUE(sceneManager->hasSceneNode("SL/WObject1"));
    EXPECT_EQ(Ogre::Vector3(300, 5, 400), sceneManager->getSceneNode("SL/WObject1")->getPosition());
    EXPECT_TRUE(sceneManager->hasParticleSystem("SL/Cloud1_0"));
    EXPECT_TRUE(sceneManager->hasParticleSystem("SL/Cloud20"));
    EXPECT_TRUE(sceneManager->hasParticleSystem("SL/Cyclone1_1"));
    ASSERT_TRUE(sceneManager->hasEntity("SL/Cyclone1"));
    EXPECT_EQ("SL/Cyclone1", sceneManager->getEntity("SL/Cyclone1")->getSubEntity(0)->getMaterialName());
    const SLWeatherObject& clouds = *weather->getObjects()[0];
    EXPECT_EQ(clouds.getDirection(), clouds.getView()->getSystems()[0]->getEmitter(0)->getDirection());
    EXPECT_EQ(nullptr, sceneManager->getSceneNode("SL/WObject0")->getParentSceneNode());
}

// The manager remembers whether it is shown: an object added after show hangs under the map root
// at once, one added after hide stays off until the next show. Calling show twice must not attach
// a node a second time.
TEST(SLWeatherView, showAndHideHangTheNodesUnderTheMapRootAndTakeThemOff)
{
    WeatherScene scene;
    auto weather = scene.makeWeather();
    weather->addWeatherObject("Clouds", 100, 200, 5000, 0.5f);
    weather->show();
    weather->addWeatherObject("Cyclone", 300, 400, 5000, 0.5f);
    EXPECT_EQ(2u, scene.host.mapRoot->numChildren());
    weather->hide();
    EXPECT_EQ(0u, scene.host.mapRoot->numChildren());
    weather->addWeatherObject("Clouds", 500, 500, 5000, 0.5f);
    EXPECT_EQ(0u, scene.host.mapRoot->numChildren());
    weather->show();
    weather->show();
    EXPECT_EQ(3u, scene.host.mapRoot->numChildren());
}

TEST(SLWeatherView, destructionLeavesNoNodeSystemEntityOrMaterialClone)
{
    WeatherScene scene;
    Ogre::SceneManager* sceneManager = scene.engine.scene();
    const std::size_t nodesBefore = sceneManager->getRootSceneNode()->numChildren();
    {
        // The inner block ends the manager's life before the counts below are taken, while the
        // scene is still there to be inspected.
        auto weather = scene.makeWeather(15);
        weather->addWeatherObject("Cyclone", 300, 400, 5000, 0.5f);
        weather->show();
        weather->hide();
        weather->show();
        ASSERT_GT(scene.countOf("ParticleSystem"), 0u);
        // The cyclone added by hand accounts for one entity, so more than one proves that the
        // spawned objects include cyclones too.
        ASSERT_GT(scene.countOf("Entity"), 1u);
    }
    EXPECT_EQ(0u, scene.countOf("ParticleSystem"));
    EXPECT_EQ(0u, scene.countOf("Entity"));
    EXPECT_EQ(0u, scene.host.mapRoot->numChildren());
    EXPECT_EQ(nodesBefore, sceneManager->getRootSceneNode()->numChildren());
    EXPECT_FALSE(sceneManager->hasSceneNode("SL/WObject0"));
    EXPECT_FALSE(Ogre::MaterialManager::getSingleton().resourceExists("SL/Cyclone15", Ogre::RGN_DEFAULT));
    // The shared material must survive, since later cyclones are made from it; just the clones go
    // away with their views.
    EXPECT_TRUE(Ogre::MaterialManager::getSingleton().resourceExists("SL/Cyclone", Ogre::RGN_DEFAULT));
}

TEST(SLWeatherView, cloudsStopEmittingBelowTenPercentOfTheirLife)
{
    WeatherScene scene;
    const SLWindField calm(1000, 1000);
    SLClouds clouds(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 0.1f, 100),
                    std::make_unique<SLWeatherView>(*scene.engine.scene(), nullptr, 0, false,
                                                    Ogre::Vector3(100, 5, 100), Ogre::Vector3::UNIT_X));
    // With a life of 100 a minute is one percent. After 90 updates 10 percent is left and the
    // systems still emit; the 91st brings it to 9, below the limit.
    for (int minute = 1; minute <= 90; ++minute)
        clouds.update(1, minute == 1, calm, runningWeatherTime());
    for (const Ogre::ParticleSystem* system : clouds.getView()->getSystems())
        EXPECT_TRUE(system->getEmitting());
    clouds.update(1, false, calm, runningWeatherTime());
    for (const Ogre::ParticleSystem* system : clouds.getView()->getSystems())
        EXPECT_FALSE(system->getEmitting());
    // Its life is over but the fast-forwarded particles still show.
    for (int minute = 92; minute <= 101; ++minute)
        EXPECT_TRUE(clouds.update(1, false, calm, runningWeatherTime()));
}

// The limit is 30 divided by the factor: 30, 3 and 0.5. The percentage moves in whole steps, so
// the last limit is passed on reaching 0.
TEST(SLWeatherView, cycloneEmittersStopAtThirtyPercentOverTheTimeFactor)
{
    const struct
    {
        std::int32_t factor;
        float stopsAt;
    } cases[] = {{1, 30.0f}, {10, 3.0f}, {60, 0.0f}};
    for (const auto& c : cases)
    {
        WeatherScene scene;
        const SLWindField calm(100000, 100000);
        SLCyclone cyclone(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 0.01f, 1000),
                          std::make_unique<SLWeatherView>(*scene.engine.scene(), nullptr, 0, true,
                                                          Ogre::Vector3(100, 5, 100), Ogre::Vector3::UNIT_X));
        const Ogre::ParticleEmitter* emitter = cyclone.getView()->getSystems()[0]->getEmitter(0);
        // Comparing floats exactly works here because the percentage is a whole number after an
        // update. With a life of 1000 a percent lasts ten one-minute updates, so no value is
        // skipped and the loop ends. The tiny speed and huge map keep the cyclone from leaving the
        // map first.
        while (cyclone.getLifePercentage() != c.stopsAt + 1.0f)
            cyclone.update(1, false, calm, weatherTime(false, c.factor));
        EXPECT_TRUE(emitter->getEnabled()) << c.factor;
        while (cyclone.getLifePercentage() != c.stopsAt)
            cyclone.update(1, false, calm, weatherTime(false, c.factor));
        EXPECT_FALSE(emitter->getEnabled()) << c.factor;
    }
}

TEST(SLWeatherView, theCyclonePlaneTakesItsOpacityAndFadesWhileParticlesRemain)
{
    WeatherScene scene;
    const SLWindField calm(100000, 100000);
    SLCyclone cyclone(weatherStart(100, 100, Ogre::Vector3(1, 0, 0), 0.01f, 1000),
                      std::make_unique<SLWeatherView>(*scene.engine.scene(), nullptr, 0, true,
                                                      Ogre::Vector3(100, 5, 100), Ogre::Vector3::UNIT_X));
    for (int minute = 1; minute <= 90; ++minute)
        cyclone.update(1, minute == 1, calm, runningWeatherTime());
    EXPECT_FLOAT_EQ(cyclone.getOpacity(), cycloneAlpha(*cyclone.getView()));
    // Opacity grew by 0.001 in each of the 90 updates.
    EXPECT_NEAR(0.09f, cyclone.getOpacity(), 1e-5f);
    // Fills the systems with particles, which let the cyclone go on past the end of its life.
    cyclone.getView()->fastForward();
    for (int minute = 91; minute <= 1001; ++minute)
        cyclone.update(1, false, calm, runningWeatherTime());
    ASSERT_TRUE(cyclone.getView()->hasParticles());
    EXPECT_LT(cyclone.getRemainingLife(), 0);
    // 0.101 is 101 steps of 0.001, which matches minutes 901 to 1001, where the percentage is
    // below 10. The opacity is not held at zero.
    EXPECT_NEAR(0.09f - 0.101f, cyclone.getOpacity(), 1e-5f);
}

// A new cyclone is fully faded; its plane is drawn from the opacity that can
// change an 8-bit colour on, and left out again as it fades away.
TEST(SLWeatherView, theCyclonePlaneIsDrawnOnlyWhileItCanShow)
{
    WeatherScene scene;
    SLWeatherView view(*scene.engine.scene(), nullptr, 0, true, Ogre::Vector3(100, 5, 100), Ogre::Vector3::UNIT_X);
    ASSERT_NE(nullptr, view.getEntity());
    EXPECT_FALSE(view.getEntity()->getVisible()) << "a new cyclone";
    // The limit lies at half a colour step, 0.5 / 255, about 0.00196: 0.0019 * 255 is 0.48 and
    // rounds to 0, 0.002 * 255 is 0.51 and rounds to 1. The cases share one view, so the values
    // after 1.0 also check that the plane is switched off again.
    const struct
    {
        float opacity;
        bool drawn;
    } cases[] = {{0.001f, false}, {0.0019f, false}, {0.002f, true}, {0.5f, true}, {1.0f, true}, {0.0f, false},
                 {-0.01f, false}};
    for (const auto& c : cases)
    {
        view.setOpacity(c.opacity);
        EXPECT_EQ(c.drawn, view.getEntity()->getVisible()) << c.opacity;
        // The material takes the value as given, even a negative one or one for which the plane is
        // not drawn.
        EXPECT_FLOAT_EQ(c.opacity, cycloneAlpha(view)) << c.opacity;
    }
}
