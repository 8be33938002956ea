/*
 * Checks the far-unit markers and the aiming hints that TLIconManager draws as billboards in the
 * battle's scene. A test places units before or behind a fixed camera, steps the manager with
 * frames(), then reads the result back through markers() and hintCount(). The manager takes its
 * scene from uiHost, so the fixture sets that before any frame runs. Colour names are cached
 * outside the manager, and a changed configuration shows only after forgetColourNames(). The later
 * tests check that drawing leaves a unit's save and digest unchanged and that the scene objects go
 * when the manager does.
 */
#include "EngineCensus.h"
#include "IconManagerFixture.h"
#include "NetGameDescription.h"
#include "TLUnitDigest.h"
#include "TLUnitWeaponView.h"
#include "UnitSaveTestSupport.h"

#include <OgreBillboard.h>
#include <OgreBillboardSet.h>
#include <OgreMaterialManager.h>
#include <OgreSceneManager.h>

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <list>
#include <sstream>
#include <vector>

namespace
{
// Every gun fires at 500 metres per second.
class FixedSpeedView : public TLUnitWeaponView
{
public:
    // The unit is ignored and the answer is always a success, so a hint's lead depends on distance
    // and target speed alone.
    bool getWeaponStartSpeed(const TLUnit&, float& speed) const override
    {
        speed = 500.0f;
        return true;
    }
};

// A copy of one billboard's values with the row and shape of its set, so a result stays usable
// after a later frame empties the sets.
struct Drawn
{
    // The owner's row; owners without a row of their own, such as -1 and 12, share row 8.
    int row;
    int shape;
    Ogre::Vector3 position;
    // World units, not pixels. At depth 4000 a marker is 80 wide, about 80 x 200 / 4000 = 4
    // pixels, so its size on the screen hardly changes with depth.
    float size;
};

// The screen icons' fixture with the battle's scene, so that the manager
// makes its billboard sets: the camera at z = 100 looks down -z, so a point
// (x, y, 100 - d) lies at view depth d, and a unit of radius r there covers
// r x 200 / d pixels.
class TLIconManagerMarkersTest : public IconManagerFixture
{
protected:
    TLIconManagerMarkersTest()
    {
        // Has to happen before the first frame, since a manager without a scene makes no sets. The
        // colour names are dropped as well, because the cache outlives a single manager and may
        // hold an earlier test's names.
        uiHost.scene = world.scene;
        TLIconManager::forgetColourNames();
        TLUnitWeaponView::install(&view);
    }
    // The order matters: the manager goes while the view is still installed, and the view is
    // withdrawn before the member it points to is destroyed. Forgetting the colour names keeps the
    // ones set here out of the next test.
    ~TLIconManagerMarkersTest() override
    {
        icons.reset();
        TLUnitWeaponView::install(nullptr);
        TLIconManager::forgetColourNames();
    }

    // Goes row by row and then shape by shape, so the first entry comes from the lowest row that
    // has a marker. A missing set counts as an empty one.
    std::vector<Drawn> markers() const
    {
        std::vector<Drawn> drawn;
        for (int row = 0; row < TLIconManager::MARKER_ROWS; ++row)
            for (int shape = 0; shape < TLIconManager::MARKER_SHAPES; ++shape)
            {
                Ogre::BillboardSet* set = icons->getMarkerSet(row, shape);
                for (int i = 0; set != nullptr && i < set->getNumBillboards(); ++i)
                {
                    const Ogre::Billboard* b = set->getBillboard(unsigned(i));
                    // The billboard's own width is read, not the set's default, because each
                    // marker is sized by its unit's depth.
                    drawn.push_back({row, shape, b->getPosition(), b->getOwnWidth()});
                }
            }
        return drawn;
    }
    // A missing set and an empty set both give 0, so a test that cares about the difference asks
    // getHintSet() itself.
    int hintCount() const { return icons->getHintSet() != nullptr ? icons->getHintSet()->getNumBillboards() : 0; }
    // Changes the configuration only. Names already read stay in use until forgetColourNames() is
    // called.
    void setColourName(int player, const std::string& name)
    {
        const ObjectAttributeRef tlevel = getChildObject(iconHost.config, "TLevel", true);
        const ObjectAttributeRef colours = getChildObject(tlevel, "PlayerColours", true);
        const ObjectAttributeRef node = getChildObject(colours, "Player" + std::to_string(player), true);
        ModelTestScene::setText(node, "colourName", name);
    }
    TLAirUnit& plane(const std::string& name, std::int32_t player, const std::string& kind, const Ogre::Vector3& at)
    {
        TLAirUnit& built = aircraft(name, player, 0);
        // A list never moves its elements, so the pointer handed to the aircraft stays good when
        // later planes add more entries. A vector could reallocate and leave it dangling.
        TLUnitTemplateInfo& info = mInfos.emplace_back();
        info.Icon = kind;
        built.setTemplateParams(&info);
        built.setPosition(at);
        return built;
    }
    // A bomb the aircraft carries, as the ammunition names it.
    void loadBomb(TLUnit& unit, std::int32_t count)
    {
        // The template is stored and loaded first, because getTemplateInfo() is dereferenced
        // straight away to mark it as a bomb.
        storeTemplate("mk_bomb", "bomb");
        TLUnitManager::initBasicParamsForUnitFromFile("mk_bomb", std::string());
        TLUnitManager::getTemplateInfo("mk_bomb")->IsBomb = true;
        unit.getAmmo()->availableBombs = {{"mk_bomb", count}};
        // With a count of 0 the bomb stays listed but none is current, which is the state of an
        // aircraft that has dropped everything.
        unit.getAmmo()->CurrentAvailableBomb = count > 0 ? "mk_bomb" : "";
    }

    FixedSpeedView view;
    std::list<TLUnitTemplateInfo> mInfos;
};

TEST_F(TLIconManagerMarkersTest, MaterialNamesJoinTheRowsColourAndTheShapesSuffix)
{
    // With no colours configured the names are green. A row or shape outside the table still gives
    // a usable name: shape 11 falls back to shape 0, the upward triangle.
    const struct
    {
        int row, shape;
        const char* name;
    } unconfigured[] = {
        {0, 7, "TL/Selections/green_circle"},
        {-1, 0, "TL/Selections/green_triangle_up"},
        {4, 11, "TL/Selections/green_triangle_up"},
    };
    for (const auto& c : unconfigured)
        EXPECT_EQ(TLIconManager::getMarkerMaterialName(c.row, c.shape), c.name) << c.row << "/" << c.shape;

    // Green names were already read above, so these two settings must stay without effect until
    // the cache is dropped.
    setColourName(1, "red");
    setColourName(8, "white");
    EXPECT_EQ(TLIconManager::getMarkerMaterialName(1, 2), "TL/Selections/green_diamond_horizontal")
        << "the names are read once per run";
    TLIconManager::forgetColourNames();
    // Rows -1 and 12 both take the white of row 8, and shape -3 becomes shape 0. Row 3 has no
    // configured name and stays green beside the configured rows.
    const struct
    {
        int row, shape;
        const char* name;
    } configured[] = {
        {1, 2, "TL/Selections/red_diamond_horizontal"},  {-1, 9, "TL/Selections/white_circle_half-up"},
        {12, 5, "TL/Selections/white_rectangle_horizontal"}, {8, -3, "TL/Selections/white_triangle_up"},
        {3, 4, "TL/Selections/green_oval_horizontal"},   {1, 8, "TL/Selections/red_rectangle_vertical"},
    };
    for (const auto& c : configured)
        EXPECT_EQ(TLIconManager::getMarkerMaterialName(c.row, c.shape), c.name) << c.row << "/" << c.shape;
}

TEST_F(TLIconManagerMarkersTest, ShapesTellTheKindAndABomberKeepsItsShapeAfterDroppingEverything)
{
    // The same kind word can give different shapes: Esminec is 1 for an aircraft but 7 for a ship.
    // Ships of a kind without its own shape, here Fighter and Tanker, get 9.
    const struct
    {
        const char* kind;
        bool aircraft;
        int shape;
    } cases[] = {
        {"Fighter", true, 0},  {"Bomber", true, 1},    {"Scout", true, 3},     {"Esminec", true, 1},
        {"Submarine", false, 4}, {"Avianosec", false, 5}, {"Linkor", false, 6}, {"Esminec", false, 7},
        {"Cruiser", false, 8}, {"Fighter", false, 9},  {"Tanker", false, 9},
    };
    int n = 0;
    for (const auto& c : cases)
    {
        const std::string name = "Unit" + std::to_string(n++);
        TLUnit& unit = c.aircraft ? static_cast<TLUnit&>(plane(name, 1, c.kind, Ogre::Vector3::ZERO))
                                  : static_cast<TLUnit&>(ship(name, 1, c.kind));
        EXPECT_EQ(TLIconManager::getMarkerShape(unit), c.shape) << c.kind << (c.aircraft ? " aircraft" : " ship");
        // Without bombs the shape comes from the kind alone, and asking for it must not set the
        // flag.
        EXPECT_EQ(unit.Flags & TLUnit::UF_STRIKE_CLASSED, 0u) << c.kind;
    }

    // The kind is Fighter, which gives shape 0 when unarmed, so shape 2 can only come from the
    // bomb. Asking for the shape while the bomb is there sets UF_STRIKE_CLASSED, and that flag
    // keeps the answer at 2 once the bombs are gone. The order of the calls is therefore part of
    // the test.
    TLAirUnit& bomber = plane("Bomber", 1, "Fighter", Ogre::Vector3::ZERO);
    loadBomb(bomber, 1);
    EXPECT_EQ(TLIconManager::getMarkerShape(bomber), 2);
    EXPECT_NE(bomber.Flags & TLUnit::UF_STRIKE_CLASSED, 0u);
    loadBomb(bomber, 0);
    ASSERT_TRUE(bomber.getCurrentBombName(true).empty());
    EXPECT_EQ(TLIconManager::getMarkerShape(bomber), 2) << "dropped everything";
}

// Each case puts one unit of radius 50 (or 2) before the camera.
TEST_F(TLIconManagerMarkersTest, OnlyVisibleUnitsSmallOnTheScreenGetAMarkerUnlessShiftIsHeld)
{
    // Radius 50 covers 50 x 200 / 400 = 25 pixels at depth 400, but only 2.5 at depth 4000. Radius
    // 2 at depth 100 covers 4, which is still too large without Shift. Keys 42 and 54 are left and
    // right Shift. The refusals with key 42 show that Shift lifts the size limit but not the
    // checks for dead, hidden or unseen units.
    const struct
    {
        const char* what;
        float radius;
        float depth;
        int key;
        std::function<void(TLUnit&)> change;
        bool drawn;
    } cases[] = {
        {"large on the screen", 50, 400, 0, nullptr, false},
        {"far away", 50, 4000, 0, nullptr, true},
        {"at depth 100", 2, 100, 0, nullptr, false},
        {"at depth 100 with left Shift", 2, 100, 42, nullptr, true},
        {"large with right Shift", 50, 400, 54, nullptr, true},
        {"dead", 50, 4000, 42, [](TLUnit& u) { u.IsDead = true; }, false},
        {"inactive and hidden", 50, 4000, 42,
         [](TLUnit& u) {
             u.Flags |= TLUnit::UF_INACTIVE;
             u.IsVisible = false;
         },
         false},
        {"inactive but shown", 50, 4000, 0, [](TLUnit& u) { u.Flags |= TLUnit::UF_INACTIVE; }, true},
        {"invisible to the player", 50, 4000, 42, [](TLUnit& u) { u.setVisibleForPlayer(0, false); }, false},
        {"behind the camera", 2, -100, 42, nullptr, false},
    };
    for (const auto& c : cases)
    {
        TLShip& unit = enemyShip("Target", {0, 0, 100 - c.depth});
        unit.BoundingRadius = c.radius;
        if (c.change)
            c.change(unit);
        // Set afresh for each case, so that a Shift held in one case does not carry over into the
        // next.
        iconHost.keysDown = c.key != 0 ? std::vector<int>{c.key} : std::vector<int>{};
        frames(1);
        const std::vector<Drawn> drawn = markers();
        EXPECT_EQ(drawn.size(), c.drawn ? 1u : 0u) << c.what;
        if (c.drawn && !drawn.empty() && c.key == 0)
        {
            EXPECT_EQ(drawn[0].row, 1) << c.what;
            EXPECT_EQ(drawn[0].shape, 7) << c.what;
            // 100 in front of the unit, towards the camera, depth / 50 wide.
            EXPECT_NEAR(drawn[0].position.z, 200 - c.depth, 1e-3f) << c.what;
            EXPECT_NEAR(drawn[0].size, c.depth / 50.0f, 1e-3f) << c.what;
        }
        // The next case builds its unit under the same name, so this one has to go first.
        manager->remove("Target");
    }
}

TEST_F(TLIconManagerMarkersTest, TheOwnerChoosesTheRowAndTheDivisorTheSize)
{
    // Owners 0, 1 and 5 have rows of their own, while -1 and 12 lie outside the table and share
    // row 8.
    const std::pair<std::int32_t, int> owners[] = {{0, 0}, {1, 1}, {5, 5}, {-1, 8}, {12, 8}};
    for (const auto& [owner, row] : owners)
    {
        TLShip& unit = ship("Owned", owner, "Linkor");
        unit.setPosition({0, 0, -3900});
        unit.setVisibleForPlayer(0, true);
        frames(1);
        const std::vector<Drawn> drawn = markers();
        ASSERT_EQ(drawn.size(), 1u) << owner;
        EXPECT_EQ(drawn[0].row, row) << owner;
        EXPECT_EQ(drawn[0].shape, 6) << owner;
        manager->remove("Owned");
    }
    enemyShip("Far", {0, 0, -3900});
    // A divisor of 0 must not give an infinite size. More than 1e6 at depth 4000 means the divisor
    // actually used is positive but below 0.004.
    icons->setFarIconSize(0.0f);
    frames(1);
    ASSERT_EQ(markers().size(), 1u);
    EXPECT_TRUE(std::isfinite(markers()[0].size));
    EXPECT_GT(markers()[0].size, 1e6f);
    // The valid 40 must survive the three refused values, which gives 4000 / 40 = 100.
    icons->setFarIconSize(40.0f);
    for (float notANumber : {std::nanf(""), INFINITY, -INFINITY})
        icons->setFarIconSize(notANumber);
    frames(1);
    ASSERT_EQ(markers().size(), 1u);
    EXPECT_FLOAT_EQ(markers()[0].size, 100.0f) << "a divisor that is no number is refused";
}

TEST_F(TLIconManagerMarkersTest, TheBridgeViewHidesThePlayersOwnShipOnly)
{
    TLShip& mine = ship("Mine", 0);
    mine.setPosition({0, 0, -3900});
    // The ship is recognised as the player's own through this pointer. In the bridge view only the
    // enemy's row 1 marker remains, and leaving that view brings the own ship's marker back on the
    // next frame.
    iconHost.playerUnit = &mine;
    enemyShip("Enemy", {10, 0, -3900});
    icons->setCockpitMode(true);
    frames(1);
    ASSERT_EQ(markers().size(), 1u);
    EXPECT_EQ(markers()[0].row, 1);
    icons->setCockpitMode(false);
    frames(1);
    EXPECT_EQ(markers().size(), 2u);
}

// The player's aircraft 50 behind the camera, guns at 500 per second; the
// target flies at 10 along x, so the aim leads it by 10 x distance / 500.
TEST_F(TLIconManagerMarkersTest, HintsMarkTheAimAtNearbyEnemyAircraft)
{
    // The player is 50 farther from the target than the camera is. At depth 300 that makes 350,
    // and 350 squared is 122500, inside 200000; at depth 500 it is 550 squared, 302500, outside.
    // In the row with range 40000 even the bare depth is too far, since 250 squared is 62500.
    const struct
    {
        const char* what;
        std::int32_t owner;
        bool aircraft;
        float depth;
        float rangeSquared;
        bool hintsOn;
        bool player;
        bool hinted;
    } cases[] = {
        {"enemy aircraft within range", 1, true, 300, 200000, true, true, true},
        {"farther than the range", 1, true, 500, 200000, true, true, false},
        {"own side", 0, true, 300, 200000, true, true, false},
        {"enemy ship", 1, false, 300, 200000, true, true, false},
        {"250 away with the range 40000", 1, true, 250, 40000, true, true, false},
        {"hints off", 1, true, 300, 200000, false, true, false},
        {"no player unit", 1, true, 300, 200000, true, false, false},
    };
    for (const auto& c : cases)
    {
        TLAirUnit& mine = plane("Mine", 0, "Fighter", {0, 0, 150});
        iconHost.playerUnit = c.player ? &mine : nullptr;
        TLUnit& target = c.aircraft ? static_cast<TLUnit&>(plane("Target", c.owner, "Bomber", {0, 0, 100 - c.depth}))
                                    : static_cast<TLUnit&>(enemyShip("Target", {0, 0, 100 - c.depth}));
        target.Speed = Ogre::Vector3(10, 0, 0);
        icons->setHintRangeSquared(c.rangeSquared);
        icons->setTargetingHints(c.hintsOn);
        frames(1);
        ASSERT_EQ(hintCount(), c.hinted ? 1 : 0) << c.what;
        if (c.hinted)
        {
            const Ogre::Billboard* hint = icons->getHintSet()->getBillboard(0);
            // For depth 300 this is 10 x 350 / 500 = 7. The flight time uses the target's present
            // distance, without correcting for the path it covers meanwhile.
            const float lead = 10.0f * (c.depth + 50.0f) / 500.0f;
            EXPECT_NEAR(hint->getPosition().x, lead, 1e-3f) << c.what;
            // Unlike a marker, a hint is not pulled 100 towards the camera: it stays at the
            // target's own z.
            EXPECT_NEAR(hint->getPosition().z, 100 - c.depth, 1e-3f) << c.what;
            EXPECT_NEAR(hint->getOwnWidth(), c.depth * 0.02f, 1e-4f) << c.what;
            // No frame runs between this call and the count, so the emptying has to happen inside
            // the setter.
            icons->setTargetingHints(false);
            EXPECT_EQ(hintCount(), 0) << "switching off empties the hints at once";
        }
        manager->remove("Target");
        manager->remove("Mine");
    }
}

TEST_F(TLIconManagerMarkersTest, AHintDrawnOnOneMachineLeavesTheTargetsSaveAsLogicLeftIt)
{
    TLAirUnit& mine = plane("Mine", 0, "Fighter", {0, 0, 150});
    iconHost.playerUnit = &mine;
    TLAirUnit& target = plane("Target", 1, "Bomber", {0, 0, -200});
    target.Speed = Ogre::Vector3(10, 0, 0);
    icons->setHintRangeSquared(200000);
    icons->setTargetingHints(true);
    // Taken before the first frame, so any field that drawing writes into the target would show as
    // a difference in the text.
    const std::string undrawn = QMCC::saveTreeToText(writtenUnitNode(target));
    frames(1);
    ASSERT_EQ(hintCount(), 1);
    // The aim point is worked out for the picture only. Storing it in the target would make its
    // save depend on which machine happened to draw a hint.
    EXPECT_FALSE(target.ShootPointValid);
    EXPECT_EQ(QMCC::saveTreeToText(writtenUnitNode(target)), undrawn);
}

TEST_F(TLIconManagerMarkersTest, TheProfileAndANetworkGamesRulesDecideWhetherHintsShow)
{
    NetGameDescription cooperative;
    cooperative.setGameType(NGT_COOPERATIVE);
    cooperative.setTargetingHints(true);
    NetGameDescription planner;
    planner.setGameType(NGT_PLANNER);
    planner.setTargetingHints(false);
    // The type is set through the raw data, and the assertion then confirms that the bits really
    // read back as 3.
    NetGameDescription typeThree;
    typeThree.data()[0] = std::uint8_t(typeThree.data()[0] | 3);
    ASSERT_EQ(typeThree.getGameType(), 3);
    // In a network game the rules decide instead of the profile: a cooperative game allows hints
    // at difficulty 2, and a planner game can forbid them at difficulty 0. Neither source turns
    // hints on unasked, as the last row shows.
    const struct
    {
        const char* what;
        bool profile;
        std::int32_t difficult;
        const NetGameDescription* rules;
        bool request;
        bool on;
    } cases[] = {
        {"no profile, asked", false, 2, nullptr, true, true},
        {"no profile, not asked", false, 0, nullptr, false, false},
        {"easy profile, asked", true, 0, nullptr, true, true},
        {"easy profile, not asked", true, 0, nullptr, false, false},
        {"difficult profile in single play", true, 2, nullptr, true, false},
        {"difficult profile, cooperative game with hints", true, 2, &cooperative, true, true},
        {"easy profile, planner game without hints", true, 0, &planner, true, false},
        {"difficult profile, game type 3", true, 2, &typeThree, true, true},
        {"network game, not asked", true, 0, &cooperative, false, false},
    };
    for (const auto& c : cases)
    {
        iconHost.hasProfile = c.profile;
        iconHost.difficulty = c.difficult;
        iconHost.netClient = c.rules != nullptr;
        uiHost.rules = c.rules;
        // The opposite request goes first, so the result cannot simply be left over from the
        // previous case.
        icons->setTargetingHints(!c.request);
        icons->setTargetingHints(c.request);
        EXPECT_EQ(icons->getTargetingHints(), c.on) << c.what;
    }
}

TEST_F(TLIconManagerMarkersTest, NinetyOneSetsAreMadeOnceAndGoWithTheManager)
{
    // The fixture's manager goes first and the ship is made before the census, so that only the
    // new manager's objects count as new.
    icons.reset();
    enemyShip("Far", {0, 0, -3900});
    const EngineCensus before(*world.scene);
    icons = std::make_unique<TLIconManager>();
    frames(1);
    ASSERT_NE(icons->getHintSet(), nullptr);
    const Ogre::SceneManager::MovableObjectMap& sets = world.scene->getMovableObjects("BillboardSet");
    // Nine rows of ten shapes make 90 marker sets, and the hint set is the last one.
    EXPECT_EQ(sets.size(), 91u);
    ASSERT_TRUE(world.scene->hasSceneNode("TLIconManager"));
    Ogre::SceneNode* node = world.scene->getSceneNode("TLIconManager");
    EXPECT_EQ(std::size_t(node->numAttachedObjects()), 91u);
    // Searching backwards from position 0 can match only at the start, so this tests the name's
    // prefix.
    EXPECT_EQ(icons->getHintSet()->getName().rfind("TargetObjects", 0), 0u);
    EXPECT_EQ(icons->getHintSet()->getPoolSize(), 150u);
    for (int row = 0; row < TLIconManager::MARKER_ROWS; ++row)
        for (int shape = 0; shape < TLIconManager::MARKER_SHAPES; ++shape)
        {
            const Ogre::BillboardSet* set = icons->getMarkerSet(row, shape);
            ASSERT_NE(set, nullptr);
            EXPECT_EQ(set->getName().rfind("FarMyObjectsByName", 0), 0u);
            EXPECT_EQ(set->getRenderQueueGroup(), 50);
            EXPECT_FALSE(set->getCastShadows());
            EXPECT_TRUE(set->isVisible());
            EXPECT_EQ(set->getParentSceneNode(), node);
        }
    frames(5);
    EXPECT_EQ(world.scene->getMovableObjects("BillboardSet").size(), 91u) << "none made during play";
    // Six frames have run by now. If the sets were not emptied each time, the single ship would
    // have left six markers.
    EXPECT_EQ(markers().size(), 1u) << "emptied at the start of every frame";

    icons->setMode(TLIconManager::IM_HIDE_ALL);
    EXPECT_TRUE(markers().empty()) << "mode 4 empties them at once";
    frames(1);
    EXPECT_TRUE(markers().empty());

    icons.reset();
    EXPECT_FALSE(world.scene->hasSceneNode("TLIconManager"));
    // An empty difference means that the sets and the node went with the manager.
    EXPECT_EQ(EngineCensus(*world.scene).newSince(before), "");
}

TEST_F(TLIconManagerMarkersTest, WithoutASceneNothingIsMadeOrDrawn)
{
    uiHost.scene = nullptr;
    icons = std::make_unique<TLIconManager>();
    // With Shift held a visible ship would get its marker whatever its size, so the missing scene
    // is the only reason for drawing nothing.
    iconHost.keysDown = {42};
    enemyShip("Far", {0, 0, -3900});
    frames(2);
    EXPECT_EQ(icons->getHintSet(), nullptr);
    EXPECT_EQ(icons->getMarkerSet(0, 0), nullptr);
    // Row 9 is one past the last row and gives null too, instead of reading outside the table.
    EXPECT_EQ(icons->getMarkerSet(9, 0), nullptr);
}

TEST_F(TLIconManagerMarkersTest, TheBomberMarkStaysOutOfTheBattleDigest)
{
    TLAirUnit& bomber = plane("Bomber", 1, "Bomber", {0, 0, -3900});
    loadBomb(bomber, 1);
    std::ostringstream undrawn;
    writeUnitDigest(undrawn, "Bomber", bomber);
    // Drawing the marker asks for the shape, which sets the flag on the unit. The digest must not
    // show that change, because it depends on what was drawn and not on the battle.
    frames(1);
    ASSERT_NE(bomber.Flags & TLUnit::UF_STRIKE_CLASSED, 0u);
    std::ostringstream drawn;
    writeUnitDigest(drawn, "Bomber", bomber);
    EXPECT_EQ(drawn.str(), undrawn.str());
}
}
