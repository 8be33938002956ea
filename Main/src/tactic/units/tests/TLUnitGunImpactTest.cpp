/*
 * Checks where a burst from an aircraft's gun shows its impact on sea or land, and how often. The
 * fixture builds terrain from a height map, installs a fake host that records explosions, and
 * mounts a gun under an aircraft. A test sets the config switch, arms the aircraft, seeds the
 * local random table and calls showGunImpact(), then looks at what the host recorded. The host and
 * the gun impact setting reach beyond one unit, so the destructor puts both back.
 */
#include "TerrainTestEngine.h"

#include "ObjectAttribute.h"
#include "OgreExt/Math.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitHost.h"
#include "UnitTestScene.h"

#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

namespace
{
// An aircraft with one gun, over the sample island's terrain.
class TLUnitGunImpactTest : public ::testing::Test
{
protected:
    TLUnitGunImpactTest()
    {
        terrain = std::make_unique<TLTerrainManager>(engine.scene->getRootSceneNode(), nullptr);
        terrain->createTerrainFromHeightMap("isle", "sample_isle.png", "Test/Terrain", 64, Ogre::Vector3::ZERO,
                                            Ogre::Vector3::UNIT_SCALE, false);
        TLUnitHost::install(&host);
        TLUnit::resetGunImpactSetting();
    }
    ~TLUnitGunImpactTest() override
    {
        // The gun goes first: its scene node hangs under the aircraft's, and the aircraft was
        // given a bare pointer to it. The host is taken away once both are gone.
        gun.reset();
        aircraft.reset();
        TLUnitHost::install(nullptr);
        TLUnit::resetGunImpactSetting();
    }

    void setSwitch(bool present, bool on)
    {
        // A new config leaves nothing of the preceding case behind. With `present` false the
        // switch is not put in at all, which is a different case from a switch that is there and
        // off.
        host.config = makeObjectAttribute("Config");
        if (present)
            getChildAttribute<BooleanAttribute>(getChildObject(host.config, "TLevel", true), "BulletsFromAirToLand",
                                                true)
                ->setValue(on);
        TLUnit::resetGunImpactSetting();
    }
    // The gun points along the aircraft's nose, `pitch` degrees up (negative: down).
    TLUnit& arm(const Ogre::Vector3& position, float pitch, std::uint32_t aircraftFlags)
    {
        // The old gun must go before its aircraft is replaced. The reference returned holds until
        // the next call.
        gun.reset();
        aircraft = std::make_unique<TLUnit>("fighter", makeObjectAttribute("fighter"),
                                            engine.scene->getRootSceneNode());
        aircraft->Flags = aircraftFlags;
        aircraft->setPosition(position);
        gun = std::make_unique<TLUnit>("fighter_gun", makeObjectAttribute("gun"), aircraft->getSceneNode());
        gun->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(pitch), Ogre::Vector3::UNIT_Z));
        aircraft->addSubUnit(gun.get());
        return *gun;
    }
    // The next local draw shows an impact.
    static void seekShowingDraw()
    {
        // The first pass counts the draws above 0.2. The same seed then gives the same sequence
        // again, and that many draws are thrown away: with 0.7, 0.5, 0.1 two are skipped and 0.1
        // comes next.
        OgreExt::Math::buildRandTableNoNet(3);
        int skipped = 0;
        while (OgreExt::Math::UnitRandomNoNet() > 0.2f)
            ++skipped;
        OgreExt::Math::buildRandTableNoNet(3);
        for (int i = 0; i < skipped; ++i)
            OgreExt::Math::UnitRandomNoNet();
    }
    // Where a ray from `from` pitched `pitch` degrees down along +x meets y = `height`.
    static Ogre::Vector3 pointAtHeight(const Ogre::Vector3& from, float pitch, float height)
    {
        // The run is the drop divided by the tangent: from (-150, 20, 50) at 20 degrees down to 0
        // it is 20 / 0.364 = 54.9, so x is about -95.1. The pitch is positive here, while arm()
        // takes the same slope as -20.
        const float run = (from.y - height) / std::tan(Ogre::Degree(pitch).valueRadians());
        return Ogre::Vector3(from.x + run, height, from.z);
    }

    TerrainTestEngine engine;
    std::unique_ptr<TLTerrainManager> terrain;
    FakeUnitHost host;
    std::unique_ptr<TLUnit> aircraft;
    std::unique_ptr<TLUnit> gun;
};

constexpr std::uint32_t PLAYERS_AIRCRAFT = TLUnit::UF_IS_PLANE | TLUnit::UF_PLAYER_FLOWN;
}

TEST_F(TLUnitGunImpactTest, theBurstOfThePlayersAircraftSplashesOrRaisesDustWhereItsLineOfFireComesDown)
{
    const float plateau = terrain->getHeight(90.3f, 128.4f);
    ASSERT_GT(plateau, 1.0f);
    const Ogre::Vector3 overSea(-150.0f, 20.0f, 50.0f);
    const Ogre::Vector3 aimedAt(90.3f, plateau, 128.4f);
    // 15 along the line of fire short of the plateau's point.
    const Ogre::Vector3 overLand = aimedAt +
                                   15.0f * Ogre::Vector3(-std::cos(Ogre::Degree(20).valueRadians()),
                                                         std::sin(Ogre::Degree(20).valueRadians()), 0.0f);
    // The terrain's own hit, a little off the height under the aimed-at
    // point: the ground between its samples is a slope.
    const Ogre::Ray landRay(overLand, (aimedAt - overLand).normalisedCopy());
    const TLRayHit hit = terrain->rayIntersect(landRay, true);
    ASSERT_TRUE(hit.first);
    const Ogre::Vector3 landHit = landRay.getPoint(hit.second);
    ASSERT_NEAR(plateau, landHit.y, 2.0f);
    struct Case
    {
        const char* label;
        bool switchPresent;
        bool switchOn;
        Ogre::Vector3 from;
        float pitch;
        std::uint32_t aircraftFlags;
        const char* effect;   // null: none
        Ogre::Vector3 expected;
    };
    // The last four cases each change one thing about the first, so each shows that this one
    // condition is enough to suppress the impact.
    const Case cases[] = {
        {"over the sea", true, true, overSea, -20.0f, PLAYERS_AIRCRAFT, "GunWater",
         pointAtHeight(overSea, 20.0f, 0.0f)},
        {"over the plateau", true, true, overLand, -20.0f, PLAYERS_AIRCRAFT, "GunLand", landHit},
        {"switch missing", false, false, overSea, -20.0f, PLAYERS_AIRCRAFT, nullptr, {}},
        {"switch off", true, false, overSea, -20.0f, PLAYERS_AIRCRAFT, nullptr, {}},
        {"above the horizon", true, true, overSea, 10.0f, PLAYERS_AIRCRAFT, nullptr, {}},
        {"another pilot's aircraft", true, true, overSea, -20.0f, TLUnit::UF_IS_PLANE, nullptr, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        setSwitch(c.switchPresent, c.switchOn);
        host.explosions.clear();
        TLUnit& shooting = arm(c.from, c.pitch, c.aircraftFlags);
        seekShowingDraw();
        // Read after the seeding and right before the call, so that a difference can come from
        // showGunImpact() alone.
        const std::uint16_t shared = OgreExt::Math::GetRandomPos();
        shooting.showGunImpact();
        EXPECT_EQ(shared, OgreExt::Math::GetRandomPos()) << "a picture only: no shared draw";
        if (c.effect == nullptr)
        {
            EXPECT_TRUE(host.explosions.empty());
            continue;
        }
        ASSERT_EQ(1u, host.explosions.size());
        const FakeUnitHost::Explosion& shown = host.explosions.front();
        EXPECT_EQ(c.effect, shown.templateName);
        EXPECT_FLOAT_EQ(1.0f, shown.scale);
        // Scattered up to 1 along x and z; the height is the surface's.
        EXPECT_NEAR(c.expected.x, shown.where.x, 1.0f + 1e-3f);
        EXPECT_NEAR(c.expected.z, shown.where.z, 1.0f + 1e-3f);
        EXPECT_NEAR(c.expected.y, shown.where.y, 1e-3f);
    }
}

TEST_F(TLUnitGunImpactTest, aboutOneBurstInFiveShowsItsImpact)
{
    setSwitch(true, true);
    TLUnit& shooting = arm(Ogre::Vector3(-150.0f, 20.0f, 50.0f), -20.0f, PLAYERS_AIRCRAFT);
    // The fixed seed makes the count repeatable. A threshold of 0.2 gives about 200 impacts in
    // 1000 bursts, and the bounds allow 50 either way.
    OgreExt::Math::buildRandTableNoNet(11);
    for (int i = 0; i < 1000; ++i)
        shooting.showGunImpact();
    EXPECT_GE(host.explosions.size(), 150u);
    EXPECT_LE(host.explosions.size(), 250u);
}
