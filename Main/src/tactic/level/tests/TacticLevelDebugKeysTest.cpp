// The debug and tool keys of the battle's logic step in the staged sample
// battle, pressed through SDL's event queue as a player presses them.

#include "StagedNetworkGame.h"
#include "StagedKeyFixture.h"
#include "TLPlayerInterface.h"

#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLExplosionManager.h"
#include "TLCameraControllerManager.h"
#include "TLGodViewCameraController.h"
#include "TLMessageLines.h"
#include "TLShip.h"
#include "TLStaticObject.h"
#include "TLTerrainManager.h"
#include "TLUnit.h"
#include "TLUnitAmmo.h"
#include "TLUnitComponent.h"

#include "OgreExt/CursorOverlay.h"
#include "OgreExt/Math.h"
#include "OgreExt/ParticleSettings.h"

#include <OgreCamera.h>
#include <OgreParticle.h>
#include <OgreParticleSystem.h>
#include <OgreViewport.h>
#include <OgreOverlayContainer.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Last: the X headers define names that others use.
#include "XInputDriver.h"

#include <X11/keysym.h>

namespace
{
// The guard of most keys is a second: 34 steps of 0.03 s.
constexpr int GUARD_FRAMES = 36;

// The colours along the window row from a particle's middle out to two and
// a half times its drawn radius, towards the window's nearer side edge.
std::vector<Ogre::ColourValue> rowFromParticle(const Frame& frame, const Ogre::Camera& camera,
                                               const Ogre::Particle& particle, float width, int pixels)
{
    // Multiplying a point by this matrix also divides by depth, so both points come out in the
    // range -1 to 1 across the window.
    const Ogre::Matrix4 toScreen = camera.getProjectionMatrix() * camera.getViewMatrix();
    const Ogre::Vector3 middle = toScreen * particle.mPosition;
    // Half a width along the camera's right is the particle's side edge as drawn, since it faces
    // the eye.
    const Ogre::Vector3 side = toScreen * (particle.mPosition + camera.getDerivedRight() * width * 0.5f);
    const float x = middle.x * 0.5f + 0.5f;
    const float y = 0.5f - middle.y * 0.5f;
    // The sign sends the row to the side edge the particle is nearer to. With middle.x -0.2 and
    // side.x -0.16, x is 0.4 and reach is -0.05, so the row runs from 0.40 to 0.35 of the window's
    // width.
    const float reach = 2.5f * std::abs(side.x - middle.x) * 0.5f * (x < 0.5f ? -1.0f : 1.0f);
    std::vector<Ogre::ColourValue> row;
    // One sample per pixel: a reach of 0.05 in a window 1000 pixels wide gives 50 steps and 51
    // colours. The floor of 8 keeps a tiny particle from giving a row too short to judge, and the
    // division below from meeting zero.
    const int steps = std::max(8, int(std::abs(reach) * float(pixels)));
    for (int i = 0; i <= steps; ++i)
        row.push_back(frame.atScreen(x + reach * float(i) / float(steps), y));
    return row;
}

float colourDistance(const Ogre::ColourValue& a, const Ogre::ColourValue& b)
{
    // The sum of the channel differences, from 0 for equal colours to 3 between black and white;
    // alpha does not count.
    return std::abs(a.r - b.r) + std::abs(a.g - b.g) + std::abs(a.b - b.b);
}

// How a row from an effect's middle to the open sea crosses the effect's
// edge: the largest step between neighbouring pixels and the number of
// pixels between the two colours, each as a share of their difference.
struct EdgeCrossing
{
    float difference = 0.0f;
    float largestStep = 0.0f;
    int between = 0;
};

// The row must not be empty: its first colour is taken for the effect and its last for the sea,
// and both are read without a check.
EdgeCrossing crossEdge(const std::vector<Ogre::ColourValue>& row)
{
    EdgeCrossing crossing;
    const Ogre::ColourValue effect = row.front();
    const Ogre::ColourValue sea = row.back();
    crossing.difference = colourDistance(effect, sea);
    // Equal ends would divide by zero below. The zeros returned fail the caller's check that the
    // effect shows at all.
    if (crossing.difference <= 0.0f)
        return crossing;
    // The last pixel is only compared as a neighbour. It is the sea colour itself, so it could not
    // count as lying between.
    for (std::size_t i = 0; i + 1 < row.size(); ++i)
    {
        crossing.largestStep = std::max(crossing.largestStep, colourDistance(row[i], row[i + 1]) / crossing.difference);
        // A pixel counts when it is more than a fifth of the difference away from both ends. With
        // a difference of 1.0, a pixel 0.5 from each counts, while one 0.1 from the sea passes for
        // sea.
        const bool between = colourDistance(row[i], effect) > 0.2f * crossing.difference
                             && colourDistance(row[i], sea) > 0.2f * crossing.difference;
        crossing.between += between ? 1 : 0;
    }
    return crossing;
}

class TacticLevelDebugKeysTest : public StagedKeyFixture
{
public:
    // The keys held for `held` frames, then let go with a frame after.
    void press(std::initializer_list<SDL_Scancode> keys, int held = 1)
    {
        // The keys are let go through the same hands that held them, and the frame after that lets
        // the battle see them up before the next press.
        const player_hands::WindowHands hands(game.window());
        hands.hold(keys);
        for (int i = 0; i < held; ++i)
            ASSERT_TRUE(game.frame());
        hands.letGo(keys);
        ASSERT_TRUE(game.frame());
    }
    // A frame that lets the general guard run out.
    void waitOutGuard() { ASSERT_TRUE(frames(GUARD_FRAMES)); }

    // A plain line of the message log says it.
    bool shown(const std::string& text) const
    {
        // Lines with any other id are passed over, and the UTF-16 text is converted so that it can
        // be compared with a plain literal.
        for (const TLMessage& message : game.level->getMessageLines().getLines())
            if (message.lineId == -1 && utf16ToUtf8(message.text) == text)
                return true;
        return false;
    }
    // The summed health of a unit's damageable parts.
    static double partsHealth(TLUnit& unit)
    {
        // Only damageable parts on mesh ports count. Untouched parts are added in the same order
        // each time, so the tests can compare two sums for exact equality.
        double sum = 0.0;
        for (auto it = unit.componentsBegin(); it != unit.componentsEnd(); ++it)
            if ((*it)->mPortKind == TLUnitComponent::PORT_MESH && (*it)->mDamageable)
                sum += (*it)->mHealth;
        return sum;
    }
    static std::size_t occurrences(const std::string& text, const std::string& part)
    {
        std::size_t count = 0;
        // The search resumes one character after each hit, so overlapping matches count too: "aa"
        // is found twice in "aaa".
        for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }
};

// One case of the table. The name becomes part of the test's name, so it must be unique and made
// of letters, digits or underscores. `before` may be null, but `after` is called unchecked and
// must be set.
struct KeyRow
{
    const char* name;
    std::vector<SDL_Scancode> keys;
    bool debug;
    std::function<void(TacticLevelDebugKeysTest&)> before;
    std::function<void(TacticLevelDebugKeysTest&)> after;
};
}

// Each row in a battle of its own: the keys with and without debug controls
// where the row needs them.
class TacticLevelDebugKeyRowsTest : public TacticLevelDebugKeysTest, public testing::WithParamInterface<int>
{
};

namespace
{
using Self = TacticLevelDebugKeysTest;

// The table is built on the first call and kept, so registration, which needs its size and names,
// and the tests, which pick rows by index, read the same rows. The lambdas capture nothing and get
// the running fixture as their argument.
const std::vector<KeyRow>& keyRows()
{
    static const std::vector<KeyRow> rows = {
        {"deleteWithoutDebugKillsNothing", {SDL_SCANCODE_DELETE}, false,
         [](Self& t) { t.select("Destroyer1"); },
         [](Self& t) { EXPECT_FALSE(t.unit("Destroyer1").isDead()); }},
        {"deleteKillsTheSelectedDestroyer", {SDL_SCANCODE_DELETE}, true,
         [](Self& t) { t.select("Destroyer1"); },
         [](Self& t) {
             // The cruiser was not selected, so its survival shows that the key reaches the
             // selection only.
             EXPECT_TRUE(t.unit("Destroyer1").isDead());
             EXPECT_FALSE(t.unit("Cruiser1").isDead());
         }},
        {"leftShiftLeftAltDeleteRemovesTheSelection", {SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT, SDL_SCANCODE_DELETE},
         true, [](Self& t) { t.select("Destroyer1"); },
         [](Self& t) {
             // The unit may already be out of the list or still be in it, marked for removal;
             // either counts as removed.
             const TLUnitRef left = t.units().getUnit("Destroyer1");
             EXPECT_TRUE(left.get() == nullptr || (left->Flags & TLUnit::UF_REMOVE) != 0);
             EXPECT_NE(nullptr, t.units().getUnit("Cruiser1").get());
         }},
        {"bombsForTheSelection", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_B}, true,
         [](Self& t) { t.select("Bomber1"); },
         [](Self& t) {
             // The selected bomber gets 999 of each of the four bombs and 666 of the nuclear one,
             // while Bomber2, left unselected, must still have none.
             TLUnitAmmo* ammo = t.unit("Bomber1").getAmmo();
             ASSERT_NE(nullptr, ammo);
             for (const char* bomb : {"bomb_jap_100", "bomb_jap_1000", "bomb_jap_200", "bomb_jap_torp_91"})
                 EXPECT_EQ(999, ammo->getAmmoCount(bomb)) << bomb;
             EXPECT_EQ(666, ammo->getAmmoCount("bomb_nuclear"));
             EXPECT_EQ(0, t.unit("Bomber2").getAmmo()->getAmmoCount("bomb_nuclear"));
         }},
        {"bombsNeedDebugControls", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_B}, false,
         [](Self& t) { t.select("Bomber1"); },
         [](Self& t) { EXPECT_EQ(0, t.unit("Bomber1").getAmmo()->getAmmoCount("bomb_nuclear")); }},
        {"unitsCountLoggedAndPrinted", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_U}, true, nullptr,
         [](Self& t) {
             // The expected number is taken from the unit list after the keys, and the line must
             // stand in the log exactly once.
             const std::string wanted = "UnitsCount: " + std::to_string(t.units().getUnits().size());
             EXPECT_EQ(1u, Self::occurrences(t.game.installation.log(), wanted));
         }},
        {"everyHouseDestroyed",
         {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_LALT, SDL_SCANCODE_D}, true, nullptr,
         [](Self& t) {
             // An empty list would let the loop below pass without checking a single house.
             const auto& objects = t.game.level->getStaticObjectManager()->getObjects();
             ASSERT_FALSE(objects.empty());
             for (const auto& entry : objects)
                 EXPECT_LE(entry.second->getHealth(), 0.0f) << entry.first;
         }},
        {"housesStandWithoutAlt", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_D}, true, nullptr,
         [](Self& t) {
             for (const auto& entry : t.game.level->getStaticObjectManager()->getObjects())
                 EXPECT_GT(entry.second->getHealth(), 0.0f) << entry.first;
         }},
        {"lAloneOpensTheDeployment", {SDL_SCANCODE_L}, true, nullptr,
         [](Self& t) { EXPECT_TRUE(t.game.level->isDeployMode(t.me())); }},
        {"particlesLogged", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_P}, false, nullptr,
         [](Self& t) { EXPECT_TRUE(t.shown("Log particles")); }},
        {"particleScriptsReparsed", {SDL_SCANCODE_LCTRL, SDL_SCANCODE_M}, true, nullptr,
         [](Self& t) { EXPECT_TRUE(t.shown("Reparse particles")); }},
    };
    return rows;
}
}

TEST_P(TacticLevelDebugKeyRowsTest, keysActAsTheirRowSays)
{
    // The parameter is an index into the table, not the row itself, which keeps the lambdas out of
    // the test's parameter type.
    const KeyRow& row = keyRows()[std::size_t(GetParam())];
    SCOPED_TRACE(row.name);
    // Debug controls are set directly instead of by their key chord, whose guard could hold back
    // the row's own keys.
    game.level->setDebugControlUnits(row.debug);
    // A row without preparation holds an empty function, and calling that would throw.
    if (row.before)
        row.before(*this);
    pressInOrder(row.keys, 2);
    row.after(*this);
}

// The range leaves out its end: 11 rows give the indices 0 to 10. The name generator looks up the
// same index, so a failure is reported under the row's name.
INSTANTIATE_TEST_SUITE_P(Rows, TacticLevelDebugKeyRowsTest, testing::Range(0, int(keyRows().size())),
                         [](const testing::TestParamInfo<int>& info) {
                             return std::string(keyRows()[std::size_t(info.param)].name);
                         });

TEST_F(TacticLevelDebugKeysTest, controlShiftCTogglesDebugControlsOncePerSecondWhileHeld)
{
    ASSERT_FALSE(game.level->getDebugControlUnits());
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_C});
    EXPECT_TRUE(game.level->getDebugControlUnits());
    EXPECT_EQ("Debug mode on.", messageOnLine(3));
    // With the first press's guard still running, the held chord below would not toggle in its
    // first frame and the count would shift.
    waitOutGuard();

    // Three seconds held: on at once, then after each second.
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_C});
    int toggles = 0;
    // Debug controls are on here, left so by the single press above.
    bool was = game.level->getDebugControlUnits();
    // 95 steps are 2.85 s. With a guard of 34 steps the toggles fall at about steps 1, 35 and 69,
    // and a fourth would need step 103.
    for (int i = 0; i < 95; ++i)
    {
        ASSERT_TRUE(game.frame());
        toggles += game.level->getDebugControlUnits() != was ? 1 : 0;
        was = game.level->getDebugControlUnits();
    }
    hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_C});
    ASSERT_TRUE(game.frame());
    EXPECT_EQ(3, toggles);
    // Three toggles from on go off, on, off.
    EXPECT_FALSE(game.level->getDebugControlUnits());
    EXPECT_EQ("Debug mode off.", messageOnLine(3));
}

TEST_F(TacticLevelDebugKeysTest, shiftDeleteDamagesTheFirstSelectedUnitAgainAfterItsGuard)
{
    game.level->setDebugControlUnits(true);
    // Two units are selected so that the end of the test can show that one press damages only one
    // of them.
    select("Cruiser1");
    select("Destroyer1");
    TLUnit& cruiser = unit("Cruiser1");
    const double untouched = partsHealth(cruiser);
    const double destroyer = partsHealth(unit("Destroyer1"));
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_DELETE});
    ASSERT_TRUE(game.frame());
    // This sum is the mark for both later checks: equal to it while the guard runs, below it after
    // the next hit.
    const double once = partsHealth(cruiser);
    EXPECT_LT(once, untouched);
    // Held on: nothing more within 0.6 s, once more after it.
    ASSERT_TRUE(frames(18));
    EXPECT_EQ(once, partsHealth(cruiser));
    // The 18 steps before make 0.54 s, just short of the guard; these four bring it to 0.66 s,
    // just past it and far too early for a third hit.
    ASSERT_TRUE(frames(4));
    EXPECT_LT(partsHealth(cruiser), once);
    hands.letGo({SDL_SCANCODE_LSHIFT, SDL_SCANCODE_DELETE});
    ASSERT_TRUE(game.frame());
    // Only the first of the selection, by name.
    EXPECT_EQ(destroyer, partsHealth(unit("Destroyer1")));
    EXPECT_FALSE(cruiser.isDead());
}

TEST_F(TacticLevelDebugKeysTest, controlShiftLShootsOneTurretOffAndAnotherAfterItsGuard)
{
    game.level->setDebugControlUnits(true);
    select("Cruiser1");
    TLUnit& cruiser = unit("Cruiser1");
    // A copy, because the cruiser's own list shrinks with each shot. Comparing the two lists later
    // tells which turret went.
    const std::vector<TLUnit*> before = cruiser.SubUnits;
    const std::size_t mounted = before.size();
    // Two turrets are shot off below, so fewer would make the second count meaningless.
    ASSERT_GE(mounted, 2u);
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_L});
    ASSERT_TRUE(game.frame());
    ASSERT_EQ(mounted - 1, cruiser.SubUnits.size());
    std::vector<TLUnit*> shotOff;
    // The parts in the old list that the cruiser no longer carries are those shot off; there must
    // be exactly one, and it must be dead.
    for (TLUnit* part : before)
        if (std::find(cruiser.SubUnits.begin(), cruiser.SubUnits.end(), part) == cruiser.SubUnits.end())
            shotOff.push_back(part);
    ASSERT_EQ(1u, shotOff.size());
    EXPECT_TRUE(shotOff.front()->isDead());
    // Five steps, 0.15 s, must pass without a second shot. Three more, 0.24 s in all, must bring
    // exactly one, so the guard has to end between the two checks.
    ASSERT_TRUE(frames(5));
    EXPECT_EQ(mounted - 1, cruiser.SubUnits.size());
    ASSERT_TRUE(frames(3));
    EXPECT_EQ(mounted - 2, cruiser.SubUnits.size());
    hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_L});
    ASSERT_TRUE(game.frame());
    // The guard of the first row held the deployment row back.
    EXPECT_FALSE(game.level->isDeployMode(me()));
    EXPECT_FALSE(cruiser.isDead());
}

TEST_F(TacticLevelDebugKeysTest, controlShiftOListsTheVisibleOverlaysEvenWithTheInterfaceDisabled)
{
    game.level->setDebugControlUnits(true);
    game.level->setInterfaceDisabled(true);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_O});
    const std::string log = game.installation.log();
    // The two marker lines differ right after the word "overlay", so the search for the first
    // cannot stop at the second.
    const std::size_t begin = log.find("--------------- visible overlay ----------------");
    const std::size_t end = log.find("--------------- visible overlay end ----------------");
    ASSERT_NE(std::string::npos, begin);
    ASSERT_NE(std::string::npos, end);
    // Cutting out the stretch between the markers keeps names logged elsewhere from satisfying or
    // spoiling the checks.
    const std::string listed = log.substr(begin, end - begin);
    // The script hid the main overlay; its skip hint shows.
    EXPECT_EQ(std::string::npos, listed.find("name TL/Main\n"));
    EXPECT_NE(std::string::npos, listed.find("name "));

    // Every other key waits while the script has the interface.
    select("Destroyer1");
    // With every guard run out, only the disabled interface can be the reason why the delete key
    // does nothing.
    waitOutGuard();
    press({SDL_SCANCODE_DELETE});
    EXPECT_FALSE(unit("Destroyer1").isDead());
}

TEST_F(TacticLevelDebugKeysTest, f9TwiceLaysAnAirstripBetweenThePickedPoints)
{
    game.level->setDebugControlUnits(true);
    Ogre::Camera& camera = *game.level->getCamera();
    // High over the island, looking straight down: every cursor point meets
    // the ground.
    look(camera, Ogre::Vector3(-1500, 3000, 600), Ogre::Vector3(-1500, 0, 600.1f));
    // The picks go through the camera, so a frame is run with the new view before the cursor is
    // placed.
    ASSERT_TRUE(game.frame());
    const std::size_t before = units().getUnits().size();
    pointAt(0.3f, 0.5f);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F9});
    // The first press only stores a point; the strip is laid by the second, which also clears the
    // pending state.
    ASSERT_TRUE(game.level->isTestAirstripPending());
    const Ogre::Vector3 first = game.level->getTestAirstripPoint();
    // A second press inside the guard would be ignored and leave the first point pending.
    waitOutGuard();
    pointAt(0.7f, 0.5f);
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F9});
    EXPECT_FALSE(game.level->isTestAirstripPending());
    EXPECT_GT(units().getUnits().size(), before);
    std::vector<TLAirstripUnit*> strips;
    // A search that may only match at position 0 is a test for a prefix. It passes over names such
    // as "testAirstrip_", where the word starts later.
    for (const auto& entry : units().getUnits())
        if (entry.first.rfind("Airstrip_", 0) == 0)
            strips.push_back(dynamic_cast<TLAirstripUnit*>(entry.second.get()));
    ASSERT_EQ(1u, strips.size());
    TLAirstripUnit* strip = strips.front();
    ASSERT_NE(nullptr, strip);
    EXPECT_EQ(game.level->getMySidePlayerNum(), strip->getPlayerId());
    // Aircraft land at the first point and roll out at the second.
    const Ogre::Vector3 landing = strip->getPosition() + strip->getOrientation() * strip->LandingPoint;
    const Ogre::Vector3 takeoff = strip->getPosition() + strip->getOrientation() * strip->TakeoffPoint;
    // The second pick is not read back from the level, so the strip's own position serves as that
    // point.
    const Ogre::Vector3 second = strip->getPosition();
    // Only x and z are compared, as the strip's height may differ from that of the picked ground.
    EXPECT_LT(Ogre::Vector2(landing.x - first.x, landing.z - first.z).length(), 1.0f) << landing << first;
    EXPECT_LT(Ogre::Vector2(takeoff.x - second.x, takeoff.z - second.z).length(), 1.0f) << takeoff << second;
    // If both picks fell on the same spot, the two checks above could pass for a strip of no
    // length.
    EXPECT_GT(Ogre::Vector2(second.x - first.x, second.z - first.z).length(), 100.0f);
}

TEST_F(TacticLevelDebugKeysTest, f9OverTheSkyStoresNothing)
{
    game.level->setDebugControlUnits(true);
    Ogre::Camera& camera = *game.level->getCamera();
    // The camera at height 300 looks up to a point at height 2000, so the line through the cursor
    // climbs away from the ground.
    look(camera, Ogre::Vector3(0, 300, 0), Ogre::Vector3(0, 2000, 100));
    ASSERT_TRUE(game.frame());
    const std::size_t before = units().getUnits().size();
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F9});
    EXPECT_FALSE(game.level->isTestAirstripPending());
    // The point must still hold its zero value: a miss may neither mark a pick as pending nor
    // leave a position behind.
    EXPECT_EQ(Ogre::Vector3::ZERO, game.level->getTestAirstripPoint());
    EXPECT_EQ(before, units().getUnits().size());
}

TEST_F(TacticLevelDebugKeysTest, insertLaysACarrierDeckAtTheCamera)
{
    game.level->setDebugControlUnits(true);
    const std::size_t before = units().getUnits().size();
    press({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_INSERT});
    TLAirstripUnit* deck = nullptr;
    // The deck is known by the prefix of its name. The cast gives null for a unit of another type,
    // which the check after the loop catches.
    for (const auto& entry : units().getUnits())
        if (entry.first.rfind("testAirstrip_", 0) == 0)
            deck = dynamic_cast<TLAirstripUnit*>(entry.second.get());
    ASSERT_NE(nullptr, deck);
    EXPECT_EQ(game.level->getMySidePlayerNum(), deck->getPlayerId());
    // The deck and its seven aircraft, parked and of the local side.
    EXPECT_EQ(before + 8, units().getUnits().size());
    std::vector<TLUnit*> parked;
    deck->collectParkedPlanes(parked, false, true);
    ASSERT_EQ(7u, parked.size());
    for (const TLUnit* plane : parked)
    {
        EXPECT_EQ("P-47", plane->TemplateName) << plane->Name;
        EXPECT_EQ(game.level->getMySidePlayerNum(), plane->getPlayerId()) << plane->Name;
        EXPECT_FALSE(plane->isDead()) << plane->Name;
    }
}

TEST_F(TacticLevelDebugKeysTest, spaceBringsTheOverviewBehindTheSelectedShip)
{
    TLCameraControllerManager& cameras = *game.level->getCameraControllerManager();
    cameras.activate("CCGodView");
    ASSERT_TRUE(game.frame());
    select("Cruiser1");
    TLUnit& cruiser = unit("Cruiser1");
    press({SDL_SCANCODE_SPACE});
    // A ship's bow points along its own x axis, so this is its heading in the world.
    const Ogre::Vector3 axis = cruiser.getOrientation() * Ogre::Vector3::UNIT_X;
    // The wanted place lies astern, 15 beyond the bounding radius: a cruiser with a radius of 85
    // would have the eye 100 behind its middle.
    const Ogre::Vector3 wanted = cruiser.getPosition() - axis * (cruiser.BoundingRadius + 15.0f);
    const Ogre::Vector3 at = game.level->getCamera()->getDerivedPosition();
    // The overview keeps its height limits; across the sea it stands where
    // the key puts it.
    EXPECT_LT(Ogre::Vector2(at.x - wanted.x, at.z - wanted.z).length(), 30.0f) << at << " " << wanted;

    // Close behind the ship its funnel smoke and its stern wake stand over
    // the sea before the eye: soft puffs whose edges fade into the water,
    // not squares of colour.  The selection mark would cover the sea here.
    units().unselectAll(me());
    // 30 steps, 0.9 s, give smoke and wake time to build up in the new view and the selection mark
    // time to go.
    ASSERT_TRUE(frames(30));
    const Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Matrix4 toScreen = camera.getProjectionMatrix() * camera.getViewMatrix();
    const Ogre::Particle* nearest = nullptr;
    float nearestDepth = 0.0f;
    float nearestWidth = 0.0f;
    for (const char* port : {"Funnel", "Backtrail"})
        for (Ogre::ParticleSystem* effect : cruiser.getParticleSystemsOf(port))
            for (std::size_t i = 0; i < effect->getNumParticles(); ++i)
            {
                const Ogre::Particle* particle = effect->getParticle(i);
                // Distance along the view direction, not straight to the eye. It is negative
                // behind the camera, where the projected position would mean nothing.
                const float depth = camera.getDerivedDirection().dotProduct(particle->mPosition - at);
                const Ogre::Vector3 shown = toScreen * particle->mPosition;
                // Between the panels at the window's foot, clear of its edges.
                const bool inView = std::abs(shown.x) < 0.4f && shown.y > -0.92f && shown.y < 0.9f;
                // The nearest particle is taken because it is drawn largest, which spreads its
                // edge over the most pixels. Anything closer than 1 is left out.
                if (depth > 1.0f && inView && (nearest == nullptr || depth < nearestDepth))
                {
                    nearest = particle;
                    nearestDepth = depth;
                    // A particle may carry a size of its own; otherwise the width of its system
                    // applies.
                    nearestWidth = particle->hasOwnDimensions() ? particle->getOwnWidth() : effect->getDefaultWidth();
                }
            }
    ASSERT_NE(nullptr, nearest) << "no smoke or wake before the eye";
    // No frame runs between the choice of the particle and this picture, so the pointer is still
    // good and its position fits what is drawn.
    const Frame behind(game.window());
    keepPicture("QM_DEBUG_KEYS_PICTURES", "behind_the_cruiser");
    const EdgeCrossing edge =
        crossEdge(rowFromParticle(behind, camera, *nearest, nearestWidth, int(game.window().getWidth())));
    EXPECT_GT(edge.difference, 0.1f) << "the effect does not show";
    // The step is a share of the whole difference: a hard-edged square would cover nearly all of
    // it, close to 1, from one pixel to the next.
    EXPECT_LT(edge.largestStep, 0.5f) << "the effect ends in a hard edge";
    EXPECT_GE(edge.between, 3) << "no pixel of the effect's edge lies between its colour and the sea's";
}

TEST_F(TacticLevelDebugKeysTest, spaceHandsAnAircraftOnTheWaterToTheOverview)
{
    TLCameraControllerManager& cameras = *game.level->getCameraControllerManager();
    cameras.activate("CCGodView");
    ASSERT_TRUE(game.frame());
    auto* overview = dynamic_cast<TLGodViewCameraController*>(cameras.getActiveController());
    // The cast also proves that the overview really is the active controller, since the follow
    // checks below ask that object.
    ASSERT_NE(nullptr, overview);
    auto* fighter = dynamic_cast<TLAirUnit*>(&unit("Fighter1"));
    ASSERT_NE(nullptr, fighter);
    select("Fighter1");
    // In the air the key only moves the camera behind it.
    press({SDL_SCANCODE_SPACE});
    EXPECT_EQ(nullptr, overview->getFollowedUnit());
    waitOutGuard();
    // The landing state is written directly, so the test need not fly the aircraft down to the
    // water.
    fighter->LandingStatus = 4;
    press({SDL_SCANCODE_SPACE});
    EXPECT_EQ(fighter, overview->getFollowedUnit());
}

// Step 7 over a fixed table: the strike comes in exactly the steps whose
// draw falls below 0.1, and a second battle from the same table position
// strikes in the same steps.
TEST_F(TacticLevelDebugKeysTest, controlDeleteStrikesTheSelectedShipInTheStepsOfLowDraws)
{
    // One run's forecast and its outcome: the steps whose draw was low, the steps in which the
    // destroyer lost health, and the fighter's health around them.
    struct Run
    {
        std::vector<int> struck;
        std::vector<int> lowDraws;
        double fighterBefore = 0.0;
        double fighterAfter = 0.0;
    };
    // Units are looked up anew in each call, because the second run plays in a new battle where
    // references from the first would no longer hold.
    const auto holdFor100Steps = [this](Run& run) {
        game.level->setDebugControlUnits(true);
        // Paused, the step draws nothing before the strike's draw.
        game.level->sendSetPause(true);
        ASSERT_TRUE(frames(2));
        select("Destroyer1");
        select("Fighter1");
        TLUnit& destroyer = unit("Destroyer1");
        run.fighterBefore = partsHealth(unit("Fighter1"));
        // Building the table from the same seed in both runs is what makes their draws, and so
        // their strikes, comparable.
        OgreExt::Math::buildRandTable(2718);
        const player_hands::WindowHands hands(game.window());
        hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_DELETE});
        for (int step = 0; step < 100; ++step)
        {
            // The draw is peeked at and the position put back, so the battle's step draws the very
            // same number. If it is 0.07, the step is noted as low here and the frame below must
            // strike; at 0.35 it must not.
            const std::uint16_t here = OgreExt::Math::GetRandomPos();
            if (OgreExt::Math::UnitRandom() < 0.1f)
                run.lowDraws.push_back(step);
            OgreExt::Math::SetRandomPos(here);
            const double before = partsHealth(destroyer);
            ASSERT_TRUE(game.frame());
            // A strike is known by its effect, the lost health. The battle is paused, so no other
            // fight should lower it.
            if (partsHealth(destroyer) < before)
                run.struck.push_back(step);
        }
        hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_DELETE});
        ASSERT_TRUE(game.frame());
        run.fighterAfter = partsHealth(unit("Fighter1"));
    };
    Run first;
    holdFor100Steps(first);
    EXPECT_EQ(first.lowDraws, first.struck);
    // Two empty lists would also be equal, so at least one strike is required.
    EXPECT_GT(first.struck.size(), 0u);
    // Aircraft are left alone.
    EXPECT_EQ(first.fighterBefore, first.fighterAfter);

    // Leaving and entering again gives a fresh battle with an undamaged destroyer; only the
    // table's seed is shared with the first run.
    game.deactivate();
    game.activate();
    ASSERT_TRUE(game.frame());
    Run second;
    holdFor100Steps(second);
    EXPECT_EQ(first.struck, second.struck);
}

TEST_F(TacticLevelDebugKeysTest, f7FiresTheLoadTestEveryStepHeldAndTheBattleGoesOn)
{
    const TLExplosionManager& explosions = *game.level->getExplosionManager();
    // The battle may have explosions of its own, so the later counts are measured against this
    // one.
    const std::size_t before = explosions.getExplosions().size();
    press({SDL_SCANCODE_F7});
    EXPECT_EQ(before, explosions.getExplosions().size()) << "needs debug controls";

    game.level->setDebugControlUnits(true);
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    lookDownOn(camera, Ogre::Vector3::ZERO, 400.0f);
    ASSERT_TRUE(game.frame());
    const std::int32_t steps = game.level->getOnFrameStartedCount();
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_F7});
    // Every step with the key held adds a thousand explosions with no guard in between. The second
    // check asks for two thousand in all, so the first thousand must still be there.
    ASSERT_TRUE(game.frame());
    EXPECT_GE(explosions.getExplosions().size(), before + 1000);
    ASSERT_TRUE(game.frame());
    EXPECT_GE(explosions.getExplosions().size(), before + 2000);
    hands.letGo({SDL_SCANCODE_F7});
    ASSERT_TRUE(frames(3));
    // Two frames with the key held and three after it make five, so a battle that goes on has
    // counted more than three steps.
    EXPECT_GT(game.level->getOnFrameStartedCount(), steps + 3);
    keepPicture("QM_DEBUG_KEYS_PICTURES", "load_test_fire");
    // The sample island's ground stands above the origin and hides the
    // fire from above: the probe looks up at it from below the ground,
    // whose underside is not drawn.
    ASSERT_GT(theTLTerrainManager->getHeight(0.0f, 0.0f), 10.0f);
    // The eye at -80 and the origin it looks at are both below the ground, which the check above
    // has put more than 10 over the origin.
    look(camera, Ogre::Vector3(0.0f, -80.0f, 1.0f), Ogre::Vector3::ZERO);
    ASSERT_TRUE(game.frame());
    const Frame burning(game.window());
    keepPicture("QM_DEBUG_KEYS_PICTURES", "load_test_fire_from_below");
    const Ogre::ColourValue fire = burning.at(camera, Ogre::Vector3::ZERO);
    // Fire is told by its order of channels, a strong red over green over blue, which neither sea
    // nor sky would show.
    EXPECT_GT(fire.r, 0.6f) << fire;
    EXPECT_GT(fire.r, fire.g) << fire;
    EXPECT_GT(fire.g, fire.b) << fire;
}

TEST_F(TacticLevelDebugKeysTest, controlF7SwitchesTheParticleThreadsBackAndForth)
{
    game.level->setDebugControlUnits(true);
    const player_hands::WindowHands hands(game.window());
    hands.hold({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F7});
    ASSERT_TRUE(game.frame());
    // The starting state is not assumed. Whatever the first step switched to is taken as the
    // reference, the message must name it, and the next step must give the opposite.
    const bool first = OgreExt::ParticleSettings::isMultiThreadingEnabled();
    EXPECT_TRUE(shown(first ? "setMultiThreadingEnabled(true)" : "setMultiThreadingEnabled(false)"));
    ASSERT_TRUE(game.frame());
    EXPECT_NE(first, OgreExt::ParticleSettings::isMultiThreadingEnabled());
    hands.letGo({SDL_SCANCODE_LCTRL, SDL_SCANCODE_F7});
    ASSERT_TRUE(game.frame());
}

// The houses wrecked by keys the X server hands the game window, as a
// player's keyboard does; the picture is kept for a look.
TEST_F(TacticLevelDebugKeysTest, controlShiftAltDThroughTheWindowSystemLeavesRuinsWhereTheHousesStood)
{
    XInputDriver keyboard;
    // The X server's keyboard may be missing on a machine where the other tests run, so the test
    // is skipped with the driver's own reason.
    if (!keyboard.ready())
        GTEST_SKIP() << keyboard.problem();
    // The window is looked for by its size, for ten seconds at most.
    ASSERT_TRUE(keyboard.findWindow(int(game.window().getWidth()), int(game.window().getHeight()),
                                    std::chrono::seconds(10)));
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    const char* const houses[] = {"sample_isle_house_1", "sample_isle_house_2", "sample_isle_house_3"};
    const Ogre::Vector3 middle = house(houses[0]).getPosition();
    lookDownOn(camera, middle + Ogre::Vector3(0, 0, 30), 400.0f);
    ASSERT_TRUE(frames(3));
    // Taken before any key is pressed, this is what the ruins are compared with at the end.
    const Frame before(game.window());
    const Ogre::ColourValue standing(0.6f, 0.1f, 0.1f);
    for (const char* name : houses)
        ASSERT_TRUE(shows(before.at(camera, house(name).getPosition() + Ogre::Vector3(0, 3.5f, 0)), standing))
            << name;

    // Presses the keys in order, runs frames until `done` holds or 60 have passed, and tells
    // whether it did. It returns a value, so it uses EXPECT: the ASSERT macros only fit functions
    // that return nothing.
    const auto chord = [&](std::initializer_list<unsigned long> keys, const std::function<bool()>& done) {
        for (unsigned long key : keys)
            keyboard.pressKey(key);
        bool happened = false;
        // Keys sent through the X server arrive some frames later, hence the wait for the effect.
        // It ends at the first success because the debug chord, held past its guard, would switch
        // the controls off again.
        for (int i = 0; i < 60 && !happened; ++i)
        {
            EXPECT_TRUE(game.frame());
            happened = done();
        }
        // Released in reverse, the letter goes up first and is never down without its modifiers,
        // which could make it a different key.
        for (auto it = std::rbegin(keys); it != std::rend(keys); ++it)
            keyboard.releaseKey(*it);
        EXPECT_TRUE(frames(2));
        return happened;
    };
    ASSERT_TRUE(chord({XK_Control_L, XK_Shift_L, XK_c}, [&] { return game.level->getDebugControlUnits(); }));
    // The debug chord's guard has to run out before the next chord can act.
    waitOutGuard();
    ASSERT_TRUE(chord({XK_Control_L, XK_Shift_L, XK_Alt_L, XK_d},
                      [&] { return house(houses[0]).getHealth() <= 0.0f; }));
    // The ruins take the houses' places once their deaths have been seen.
    ASSERT_TRUE(frames(static_cast<int>(TLStaticObject::DEAD_MESH_DELAY) + 1));
    // This picture still has the fire in it; the one for the ruins' own colour is taken further
    // down without particles.
    const Frame after(game.window());
    const char* wanted = std::getenv("QM_DEBUG_KEYS_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                        : game.installation.path("ruins.png").string());
    // The ruins burn: the probes look through the fire, which is particles
    // only.
    Ogre::Viewport& view = *camera.getViewport();
    // The mask is kept and put back after the picture. Only the particle bit is cleared, so
    // ground, houses and ruins are drawn as before.
    const std::uint32_t mask = view.getVisibilityMask();
    view.setVisibilityMask(mask & ~OgreExt::ParticleSettings::PARTICLE_VISIBILITY_FLAG);
    ASSERT_TRUE(game.frame());
    const Frame ruins(game.window());
    view.setVisibilityMask(mask);
    // The ruins' colour differs clearly from the red of the standing houses, so one cannot pass
    // for the other.
    const Ogre::ColourValue ruin(0.3f, 0.2f, 0.35f);
    for (const char* name : houses)
    {
        EXPECT_LE(house(name).getHealth(), 0.0f) << name;
        // Probed a little lower than the standing houses were, at 2.9 instead of 3.5 above their
        // position.
        const Ogre::Vector3 top = house(name).getPosition() + Ogre::Vector3(0, 2.9f, 0);
        EXPECT_TRUE(shows(ruins.at(camera, top), ruin)) << name;
        EXPECT_FALSE(shows(after.at(camera, top), before.at(camera, top))) << name;
    }
    // The battle goes on.
    const std::int32_t steps = game.level->getOnFrameStartedCount();
    ASSERT_TRUE(frames(3));
    EXPECT_GT(game.level->getOnFrameStartedCount(), steps);
}

// In the objects editor's preview the ships are sent on ahead in every
// frame; a battle leaves them to their orders.
TEST_F(TacticLevelDebugKeysTest, theEditorPreviewKeepsItsShipsSailingAhead)
{
    // The plain battle comes first, because a target left by the preview would still lie ahead of
    // the ship and spoil the check for mode 0.
    for (const int mode : {0, 2})
    {
        SCOPED_TRACE(mode);
        game.level->setActivationMode(mode);
        ASSERT_TRUE(frames(2));
        for (const char* name : {"Cruiser1", "Destroyer2"})
        {
            // A cast to a reference throws when the unit is not a ship, so no null check is
            // needed.
            auto& ship = dynamic_cast<TLShip&>(unit(name));
            const Ogre::Vector3 ahead =
                ship.getPosition() + ship.getOrientation() * Ogre::Vector3::UNIT_X * 1000.0f;
            // The target is set within a frame and the ship sails and turns on, so in the preview
            // it may be up to 60 off the point 1000 ahead; under its own orders it must be farther
            // away.
            const float off = ship.getFinalTargetPoint().distance(ahead);
            if (mode == 2)
                EXPECT_LT(off, 60.0f) << name;
            else
                EXPECT_GT(off, 60.0f) << name;
        }
    }
}

namespace
{
// The host of a network game: the debug switch and every key that would
// change the battle on one machine alone do nothing.
class TacticLevelDebugKeysNetworkTest : public TacticLevelDebugKeysTest
{
protected:
    // Takes the place of the base fixture's set-up: the battle is entered by starting the network
    // game as its host.
    void SetUp() override
    {
        SKIP_WITHOUT_DISPLAY();
        ASSERT_TRUE(game.ready()) << game.installation.log();
        network->start(u"Debug keys");
    }
    // Ends the network game while the staged game it was built on still exists. It also runs after
    // a skip, when the network was made but not started.
    void TearDown() override { network.reset(); }

    // Built from the base fixture's game, which exists by then because bases are constructed
    // before members.
    std::unique_ptr<StagedNetworkGame> network = std::make_unique<StagedNetworkGame>(game);
};
}

TEST_F(TacticLevelDebugKeysNetworkTest, theDebugSwitchAndItsKeysDoNothing)
{
    const player_hands::WindowHands hands(game.window());
    // The frames are run through the network game and not through the staged game alone, as the
    // battle is a networked one here.
    const auto pressKeys = [&](std::initializer_list<SDL_Scancode> keys) {
        hands.hold(keys);
        ASSERT_TRUE(network->frame());
        hands.letGo(keys);
        ASSERT_TRUE(network->frame());
    };
    pressKeys({SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_C});
    EXPECT_FALSE(game.level->getDebugControlUnits());
    EXPECT_EQ("", messageOnLine(3));

    // The setter is tried as well as the key: in a network game it must leave the switch off even
    // when called directly.
    game.level->setDebugControlUnits(true);
    EXPECT_FALSE(game.level->getDebugControlUnits());
    const std::string mine = "CoopCruiser1";
    units().selectUnitFromNet(game.level->getMyPlayerNum(), mine);
    // With the guard run out, a delete key that does nothing has been refused and not merely held
    // back.
    for (int i = 0; i < GUARD_FRAMES; ++i)
        ASSERT_TRUE(network->frame());
    pressKeys({SDL_SCANCODE_DELETE});
    // The unit is looked up again, since the key could have removed it from the list as well as
    // killed it.
    ASSERT_NE(nullptr, units().getUnit(mine).get());
    EXPECT_FALSE(unit(mine).isDead());
}
