/*
 * Tests what a torpedo gets from its template name and how its fuze, homing head and run behave.
 * The fuze and homing tests call the torpedo's methods directly with chosen distances, while the
 * last test steps a torpedo under its controller until it ends. The deaf window test builds
 * thousands of torpedoes and counts random draws, so it depends on the position of the shared
 * random table and on nothing else drawing in between.
 */
#include "TorpedoTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <string>

namespace
{
class TLTorpedoUnitTest : public TorpedoFixture
{
protected:
    // Draws the table made between two readings of its position.
    static int drawsBetween(std::uint16_t before, std::uint16_t after)
    {
        // The cast back to 16 bits keeps the count right when the position wraps: from 65530 to 4
        // the difference is -65526, which becomes 10.
        return static_cast<std::uint16_t>(after - before);
    }
};

// Masks out the other bits of Flags, so a case fails on a missing kind flag as well as on one too
// many.
constexpr std::uint32_t KIND_FLAGS = TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_MARK | TLUnit::UF_TORPEDO_VARIANT;
}

TEST_F(TLTorpedoUnitTest, theTemplateNameGivesTheKindAndTheManagerRunsIt)
{
    struct Case
    {
        const char* name;
        std::uint32_t flags;
        int ownDraws;
    };
    const Case cases[] = {
        {"_M_I", TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_VARIANT, 0},
        {"_A_SA", TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_MARK | TLUnit::UF_TORPEDO_VARIANT, 1},
        {"_plain", TLUnit::UF_TORPEDO, 0},
        // The marks count anywhere in the name, the magnetic one first.
        {"_M_I_A_SA", TLUnit::UF_TORPEDO | TLUnit::UF_TORPEDO_VARIANT, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate(c.name), Ogre::Vector3(0, -0.3f, 0), Ogre::Vector3::ZERO);
        EXPECT_EQ(c.flags, torpedo.Flags & KIND_FLAGS);
        const auto& active = manager->getActiveUnits();
        EXPECT_NE(std::find(active.begin(), active.end(), &torpedo), active.end());
    }
}

// Of many torpedoes of one seed half have no deaf window; of the others
// four in five stay deaf for good, the rest hear again a little later.  Each
// construction draws exactly what its window needs.
TEST_F(TLTorpedoUnitTest, deafWindowsAreDrawnInTheirShares)
{
    for (const char* mark : {"_M_I", "_A_SA"})
    {
        SCOPED_TRACE(mark);
        const std::string name = torpedoTemplate(mark);
        const ObjectAttributeRef node = manager->getTemplate(name);
        // The units below are built from this node directly, without makeTorpedo, so a missing
        // template has to stop the test here.
        ASSERT_TRUE(node);
        // What building the tactical unit part draws by itself.
        std::uint16_t before = OgreExt::Math::GetRandomPos();
        { const TLUnitRef plain(new TLUnit("plain_probe", node, unitRoot)); }
        // Subtracted from each torpedo's count below, which leaves the draws made by the torpedo
        // part alone.
        const int baseDraws = drawsBetween(before, OgreExt::Math::GetRandomPos());
        const bool acoustic = std::string(mark) == "_A_SA";
        // Both marks start from a table of the same fixed seed, so the counts checked below repeat
        // from run to run.
        OgreExt::Math::buildRandTable(SEED);
        int withoutWindow = 0;
        int deafForGood = 0;
        int hearAgain = 0;
        for (int i = 0; i < 4000; ++i)
        {
            before = OgreExt::Math::GetRandomPos();
            const TLUnitRef unit(new TLTorpedoUnit("deaf_" + std::to_string(i), node, unitRoot));
            const auto& torpedo = static_cast<const TLTorpedoUnit&>(*unit);
            // An acoustic torpedo makes one more draw of its own, which has nothing to do with the
            // window, so it is taken off too.
            const int draws = drawsBetween(before, OgreExt::Math::GetRandomPos()) - baseDraws - (acoustic ? 1 : 0);
            // NEVER as the start means there is no window. That takes a single draw, and the end
            // must then be NEVER as well.
            if (torpedo.MalfunctionRange == TLTorpedoUnit::NEVER)
            {
                ++withoutWindow;
                ASSERT_EQ(1, draws) << i;
                ASSERT_EQ(TLTorpedoUnit::NEVER, torpedo.ReoperatingRange) << i;
                continue;
            }
            ASSERT_GE(torpedo.MalfunctionRange, 400.0f) << i;
            ASSERT_LE(torpedo.MalfunctionRange, 1600.0f) << i;
            // A start without an end is deafness for good. It costs two draws more than having no
            // window, and a window that ends costs one more again.
            if (torpedo.ReoperatingRange == TLTorpedoUnit::NEVER)
            {
                ++deafForGood;
                ASSERT_EQ(3, draws) << i;
                continue;
            }
            ++hearAgain;
            ASSERT_EQ(4, draws) << i;
            // The end is stored as a distance from launch, not as a length, so it lies between 800
            // and 3200. The slack of 0.01 covers float rounding in the sum and this difference.
            const float gap = torpedo.ReoperatingRange - torpedo.MalfunctionRange;
            ASSERT_GE(gap, 400.0f - 0.01f) << i;
            ASSERT_LE(gap, 1600.0f + 0.01f) << i;
        }
        // Half of 4000 is 2000, and the bounds allow 100 either way.
        EXPECT_GE(withoutWindow, 1900);
        EXPECT_LE(withoutWindow, 2100);
        // The share is taken among torpedoes with a window only. The bound of 2100 above leaves at
        // least 1900 of them to divide by.
        const double share = static_cast<double>(deafForGood) / (deafForGood + hearAgain);
        EXPECT_GE(share, 0.76);
        EXPECT_LE(share, 0.84);
    }
}

// The distances are handed in, so where the ships stand plays no part. All steps act on one
// torpedo, and each relies on the state the earlier ones left.
TEST_F(TLTorpedoUnitTest, theMagneticFuzeArmsNearAShipAndFiresOnceItHasPassed)
{
    TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate("_M_I"), Ogre::Vector3(0, -0.3f, 0), Ogre::Vector3::ZERO);
    TLShip& ship = makeShip(Ogre::Vector3(0, 0, 50), Ogre::Vector3::ZERO);
    TLShip& other = makeShip(Ogre::Vector3(0, 0, -50), Ogre::Vector3::ZERO);
    struct Step
    {
        TLUnit* unit;
        float distance;
        bool fires;
        bool armed;
    };
    // The fuze arms strictly below 15, at 12, and the closest distance then falls to 10. It fires
    // strictly above 10 + 1, so 11 is not enough and 11.01 is. Once it is locked on the first
    // ship, the other one neither lowers the closest distance at 2 nor fires the fuze at 30.
    const Step steps[] = {
        {&ship, 30.0f, false, false}, {&ship, 15.0f, false, false}, // not below the range yet
        {&ship, 12.0f, false, true},  {&ship, 10.0f, false, true},   {&other, 2.0f, false, true},
        {&ship, 10.5f, false, true},  {&ship, 11.0f, false, true},   // exactly 1 past the closest
        {&other, 30.0f, false, true}, {&ship, 11.01f, true, true},
    };
    int index = 0;
    for (const Step& s : steps)
    {
        SCOPED_TRACE(index++);
        EXPECT_EQ(s.fires, torpedo.checkMagneticFuze(s.distance, s.unit));
        EXPECT_EQ(s.armed, torpedo.MagneticFuzeArmed);
    }
    EXPECT_EQ(&ship, torpedo.FuzeTarget.get());
    EXPECT_FLOAT_EQ(10.0f, torpedo.MinProximity);
}

TEST_F(TLTorpedoUnitTest, theHomingHeadHearsTheLoudestMovingShipAhead)
{
    const Ogre::Vector3 run(20, 0, 0);
    struct Case
    {
        const char* label;
        Ogre::Vector3 first;
        float firstSpeed;
        Ogre::Vector3 second;
        float secondSpeed;
        float directivity;
        float swum;
        int heard; // 0 none, 1 the first, 2 the second
    };
    // Loudness is speed over distance squared. The louder second gives 5 / 300^2 against 5 / 600^2
    // and takes over; the louder first gives 5 / 300^2 against 6 / 400^2 and is kept. Where only
    // one ship matters, the second stands still far away and cannot be heard.
    const Case cases[] = {
        {"a stopped ship", Ogre::Vector3(300, 0, 0), 0.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 0.0f, 0},
        {"abeam", Ogre::Vector3(0, 0, 100), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 0.0f, 0},
        {"abeam, no directivity", Ogre::Vector3(0, 0, 100), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.0f, 0.0f, 1},
        {"behind", Ogre::Vector3(-300, 0, 0), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.0f, 0.0f, 0},
        {"outside the cone", Ogre::Vector3(300, 0, 200), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 0.0f, 0},
        {"the louder second", Ogre::Vector3(600, 0, 0), 5.0f, Ogre::Vector3(300, 0, 10), 5.0f, 0.75f, 0.0f, 2},
        {"the louder first", Ogre::Vector3(300, 0, 10), 5.0f, Ogre::Vector3(400, 0, 0), 6.0f, 0.75f, 0.0f, 1},
        {"inside the deaf window", Ogre::Vector3(300, 0, 0), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 700.0f,
         0},
        {"past the deaf window", Ogre::Vector3(300, 0, 0), 5.0f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 900.0f, 1},
        {"too faint", Ogre::Vector3(5000, 0, 0), 0.1f, Ogre::Vector3(9000, 0, 9000), 0.0f, 0.75f, 0.0f, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate("_A_SA"), Ogre::Vector3(0, -0.3f, 0), run);
        torpedo.Directivity = c.directivity;
        // Replaces the window drawn at construction, so that 700 swum is always inside it and 900
        // past it.
        torpedo.MalfunctionRange = 600.0f;
        torpedo.ReoperatingRange = 800.0f;
        torpedo.SwimUnderwaterRange = c.swum;
        TLShip& first = makeShip(c.first, Ogre::Vector3(c.firstSpeed, 0, 0));
        TLShip& second = makeShip(c.second, Ogre::Vector3(0, 0, c.secondSpeed));
        // Has to come before the ships are offered, since it clears the target and the loudness
        // that each offer is measured against.
        torpedo.startListening();
        for (TLShip* ship : {&first, &second})
            torpedo.acquireTarget(ship, ship->getPosition().distance(torpedo.getPosition()));
        TLUnit* expected = c.heard == 1 ? &first : c.heard == 2 ? &second : nullptr;
        EXPECT_EQ(expected, torpedo.CurrentTarget.get());
        // Heard or not, a new check begins deaf to both.
        torpedo.startListening();
        EXPECT_EQ(nullptr, torpedo.CurrentTarget.get());
        EXPECT_EQ(0.0f, torpedo.MaxLoudness);
    }
}

TEST_F(TLTorpedoUnitTest, aSpentRunEndsInASplashOnTheSurface)
{
    struct Case
    {
        const char* label;
        float range;
        float swum;
        int stepsToEnd;
    };
    // A range of 0 is spent in the first step. With 0.1 left the torpedo still gets one full step,
    // and the second ends it.
    for (const Case& c : {Case{"no run at all", 0.0f, 0.0f, 1}, Case{"run ashore", 2000.0f, 1000001.0f, 1},
                          Case{"one step short", 2000.0f, 2000.0f - 0.1f, 2}})
    {
        SCOPED_TRACE(c.label);
        // Without this, a splash left by the case before could satisfy the checks on the last
        // explosion.
        weapons.explosions.clear();
        TLTorpedoUnit& torpedo = makeTorpedo(torpedoTemplate("_plain"), Ogre::Vector3(10, -0.5f, 20),
                                             Ogre::Vector3(10, 0, 0));
        torpedo.setController(controllers->getController("Torpedo").get());
        torpedo.UnderwaterRange = c.range;
        torpedo.SwimUnderwaterRange = c.swum;
        int steps = 0;
        bool running = true;
        // The limit of 5 turns a torpedo that never ends into a failed count instead of an endless
        // loop.
        while (running && steps < 5)
        {
            ++steps;
            running = step(torpedo);
        }
        EXPECT_EQ(c.stepsToEnd, steps);
        EXPECT_TRUE(torpedo.isDead());
        EXPECT_TRUE(torpedo.UnitIsCrashed);
        ASSERT_FALSE(weapons.explosions.empty());
        EXPECT_EQ("TorpedoMissed", weapons.explosions.back().templateName);
        // The splash takes x and z from the torpedo's last position but has height 0, although the
        // run began at -0.5.
        EXPECT_EQ(Ogre::Vector3(torpedo.getPosition().x, 0, torpedo.getPosition().z),
                  weapons.explosions.back().where);
    }
}
