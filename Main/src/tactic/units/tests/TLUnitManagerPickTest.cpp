/*
 * Checks how a unit is found by a ray or under the cursor, and when the selection may be
 * commanded. Most tests run a table of cases that place ships, ask the manager and take the ships
 * away again, since a leftover ship would be hit by the next case. A ray must first meet a unit's
 * bounding sphere and then, where mesh parts are present, one of their bubbles; among several hits
 * the place on the screen decides. The fixture supplies the camera, the cursor and the local side,
 * which tests change to cut off one source at a time.
 */
#include "PickTestSupport.h"
#include "TLUnitSceneComponent.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using TLUnitManagerPickTest = PickFixture;

// A mesh part with one damageable bubble of radius 1 at `bubbleAt` in the
// unit's frame.
TLUnitSceneComponent* addPickPart(TLUnit& unit, std::int32_t kind, const Ogre::Vector3& bubbleAt)
{
    // The unit takes the part by plain pointer. Callers may go on changing the part through the
    // returned pointer while the unit stands.
    auto* part = new TLUnitSceneComponent(makeObjectAttribute("Part"));
    part->mPortKind = kind;
    part->mHitBubbles = {{1.0f, bubbleAt}};
    part->mDamageable = true;
    unit.addComponent(part);
    return part;
}

// A null pick gets a name too, so a failed comparison prints which unit was picked instead of an
// address.
std::string pickedName(const TLUnit* unit) { return unit != nullptr ? unit->getNameRef() : std::string("none"); }
}

TEST_F(TLUnitManagerPickTest, whatARayCatches)
{
    struct Case
    {
        const char* label;
        std::function<void()> setUp;
        Ogre::Ray ray;
        std::uint32_t mask;
        bool filter;
        float extra;
        float percent;
        bool hit;
    };
    // The ray starts 100 above the ground plane and 6 beside the origin, so one percent of the
    // distance to a ship at the origin is a radius of 1.
    const Ogre::Ray down(Ogre::Vector3(6, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y);
    const auto shipAtOrigin = [this] { ship("U", 1, Ogre::Vector3::ZERO); };
    // The bubble's widened radius of 1.5 about x = 3 ends at x = 4.5: a ray at 4.4 hits and one at
    // 4.6 misses. An extra radius of 0.2 moves the edge to 4.7, and 4.6 hits again.
    const auto meshShip = [this] {
        TLUnitRef unit = ship("U", 1, Ogre::Vector3::ZERO);
        unit->BoundingRadius = 10.0f;
        addPickPart(*unit, TLUnitComponent::PORT_MESH, Ogre::Vector3(3, 0, 0));
    };
    // The sphere of radius 5 is missed at 6. An extra 1.5 makes it 6.5 and a hit; half a percent
    // of 100 makes it 5.5 and still a miss; two percent make it 7 and a hit. With the filter on,
    // mask 0xC0 admits ships and aircraft but not the unit made with UF_EDITABLE; with the filter
    // off the mask is ignored.
    const Case cases[] = {
        {"a ship for a pick", [this] { ship("U", 1, {6, 0, 0}); }, down, 0xC0, true, 0, 0,
         true},
        {"an aircraft for a pick", [this] { ship("U", 1, {6, 0, 0}, TLUnit::UF_IS_PLANE); },
         down, 0xC0, true, 0, 0, true},
        {"neither for a pick", [this] { ship("U", 1, {6, 0, 0}, TLUnit::UF_EDITABLE); }, down,
         0xC0, true, 0, 0, false},
        {"neither without a filter",
         [this] { ship("U", 1, {6, 0, 0}, TLUnit::UF_EDITABLE); }, down, 0xC0, false, 0, 0,
         true},
        // Radius 5 at 6 from the ray.
        {"beside the sphere", shipAtOrigin, down, 0xC0, true, 0, 0, false},
        {"the extra radius", shipAtOrigin, down, 0xC0, true, 1.5f, 0, true},
        {"half a percent of 100", shipAtOrigin, down, 0xC0, true, 0, 0.5f, false},
        {"two percent of 100", shipAtOrigin, down, 0xC0, true, 0, 2.0f, true},
        // The ray leaves a unit of radius 0 from 0.5 away: 55 percent of 0.5
        // would leave its origin outside, of 1 puts it inside.
        {"a distance below 1 counts as 1",
         [this] { ship("U", 1, {0.4f, 0.3f, 0})->BoundingRadius = 0.0f; },
         Ogre::Ray(Ogre::Vector3::ZERO, Ogre::Vector3::UNIT_Y), 0xC0, true, 0, 55.0f, true},
        {"the sphere behind the origin", shipAtOrigin, Ogre::Ray(Ogre::Vector3(0, 100, 0), Ogre::Vector3::UNIT_Y),
         0xC0, true, 0, 0, false},
        // The bubble (radius 1 at x = 3) counts 0.05 x 10 larger: 1.5.
        {"through the sphere but past every part", meshShip,
         Ogre::Ray(Ogre::Vector3(-6, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y), 0xC0, true, 0, 0, false},
        {"through a part's widened bubble", meshShip, Ogre::Ray(Ogre::Vector3(4.4f, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y),
         0xC0, true, 0, 0, true},
        {"just past a part's widened bubble", meshShip,
         Ogre::Ray(Ogre::Vector3(4.6f, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y), 0xC0, true, 0, 0, false},
        {"the extra radius widens the bubble too", meshShip,
         Ogre::Ray(Ogre::Vector3(4.6f, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y), 0xC0, true, 0.2f, 0, true},
        {"only mesh parts count",
         [this] {
             TLUnitRef unit = ship("U", 1, Ogre::Vector3::ZERO);
             unit->BoundingRadius = 10.0f;
             // The ray of this case goes straight through the bubble's centre, so the part's kind
             // is the sole reason for the miss.
             addPickPart(*unit, TLUnitComponent::PORT_R, Ogre::Vector3(3, 0, 0));
         },
         Ogre::Ray(Ogre::Vector3(3, 100, 0), Ogre::Vector3::NEGATIVE_UNIT_Y), 0xC0, true, 0, 0, false},
        // Turned a quarter to the left, the bubble at x = 3 lies at z = -3.
        {"the parts turn with the unit",
         [this] {
             TLUnitRef unit = ship("U", 1, Ogre::Vector3::ZERO);
             unit->BoundingRadius = 10.0f;
             // Without the turn the bubble would lie about 4.2 from this ray, well outside its
             // widened radius of 1.5, so a hit proves that the rotation is applied.
             unit->getSceneNode()->yaw(Ogre::Degree(90));
             addPickPart(*unit, TLUnitComponent::PORT_MESH, Ogre::Vector3(3, 0, 0));
         },
         Ogre::Ray(Ogre::Vector3(0, 100, -3), Ogre::Vector3::NEGATIVE_UNIT_Y), 0xC0, true, 0, 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Each case builds its unit under the same name, so the one before has to go first. In the
        // first round there is none.
        if (const TLUnitRef old = manager->getUnit("U"))
            manager->removeActiveUnit(old.get());
        c.setUp();
        // A new query for each case starts with an empty result, so the size below counts this
        // case's hits alone.
        TLRayQuery query;
        query.ray = c.ray;
        query.flagMask = c.mask;
        query.filterByMask = c.filter;
        query.extraRadius = c.extra;
        query.percent = c.percent;
        manager->getUnitsOnRay(query);
        EXPECT_EQ(c.hit ? 1u : 0u, query.result.size());
    }
}

TEST_F(TLUnitManagerPickTest, whichUnitUnderTheCursorMayBePicked)
{
    // A player of -1 stands for no player and switches the owner test off. Otherwise enemyOnly
    // chooses between foreign units and the player's own.
    struct Case
    {
        const char* label;
        Ogre::Vector3 position;
        std::int32_t owner;
        std::function<void(TLUnit&)> change;
        std::int32_t player;
        bool enemyOnly;
        bool excluded;
        bool picked;
    };
    // The camera is at (100, 100, 0), so this point lies straight beneath it, in the middle of the
    // screen.
    const Ogre::Vector3 BELOW(100, 0, 0);
    const auto nothing = [](TLUnit&) {};
    // Player 0 is the local side here. Hiding a unit from it blocks the pick unless the unit is
    // its own, as the last two cases show.
    const auto hidden = [](TLUnit& unit) { unit.setVisibleForPlayer(0, false); };
    // The eye is at height 100, so a ship at height 90 is exactly 10 away and refused, while one
    // at 89 is 11 away and taken: the minimum itself does not count.
    const Case cases[] = {
        {"a ship below", BELOW, 1, nothing, -1, false, false, true},
        {"exactly at the minimum distance", {100, 90, 0}, 1, nothing, -1, false, false, false},
        {"just past the minimum distance", {100, 89, 0}, 1, nothing, -1, false, false, true},
        {"dead", BELOW, 1, [](TLUnit& unit) { unit.setDead(true); }, -1, false, false, false},
        {"gone from the battle", BELOW, 1,
         [](TLUnit& unit) { unit.Flags |= TLUnit::UF_LEFT_BATTLE; }, -1, false, false, false},
        {"the excluded unit", BELOW, 1, nothing, -1, false, true, false},
        {"the player's own, enemies only", BELOW, 2, nothing, 2, true, false, false},
        {"another's, enemies only", BELOW, 1, nothing, 2, true, false, true},
        {"another's, own units only", BELOW, 1, nothing, 2, false, false, false},
        {"the player's own, own units only", BELOW, 2, nothing, 2, false, false, true},
        {"no player: anybody's, enemies only", BELOW, 2, nothing, -1, true, false, true},
        {"another side's unseen", BELOW, 1, hidden, -1, false, false, false},
        {"the local side's unseen", BELOW, 0, hidden, -1, false, false, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        TLUnitRef unit = ship(std::string("U_") + c.label, c.owner, c.position);
        // The change is made after the ship has been registered, as death or departure would come
        // in a battle.
        c.change(*unit);
        EXPECT_EQ(c.picked ? unit.get() : nullptr,
                  pickAt(0.5f, 0.5f, c.player, c.enemyOnly, c.excluded ? unit.get() : nullptr));
        // All cases but two use the same spot, so a unit left behind would be hit by the next
        // case's ray.
        manager->removeActiveUnit(unit.get());
    }
}

TEST_F(TLUnitManagerPickTest, ofSeveralHitsTheOneShownNearestTheCursorWins)
{
    // The cursor at (0.55, 0.5) points at (110, 0, 0); the ray passes
    // (105, 50, 0) on its way.  "Far" shows exactly under the cursor, "Near"
    // at 0.52 and "Nearer" at 0.55 (both nearer the camera).
    struct Case
    {
        const char* label;
        std::vector<std::pair<const char*, Ogre::Vector3>> ships;
        const char* picked;
    };
    // A ship s to the side of the eye and d below it shows at 0.5 + s / (2 x d). "Far" at x = 114
    // shows at 0.57 and "Nearer" at 5 / 100, which is 0.55, right under the cursor. Swapping the
    // order of the first two ships proves that the order of registration plays no part.
    const Case cases[] = {
        {"nearer on the screen, farther from the eye", {{"Far", {110, 0, 0}}, {"Near", {102, 50, 0}}}, "Far"},
        {"the same the other way round", {{"Near", {102, 50, 0}}, {"Far", {110, 0, 0}}}, "Far"},
        {"the later of two", {{"Far", {114, 0, 0}}, {"Nearer", {105, 50, 0}}}, "Nearer"},
        // 11 from the eye in the camera's own plane: it shows nowhere on the
        // screen, so only a single hit is taken without that test.
        {"a single hit", {{"Beside", {111, 100, 0}}}, "Beside"},
        {"beside the eye with another hit", {{"Beside", {111, 100, 0}}, {"Far", {110, 0, 0}}}, "Far"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        std::vector<TLUnitRef> placed;
        for (const auto& [name, position] : c.ships)
        {
            placed.push_back(ship(name, 1, position));
            // The ship level with the eye is 11 away from it, so the usual sphere of radius 5
            // would miss the ray. With 12 the sphere holds the eye itself and is hit.
            if (position.y == 100.0f)
                placed.back()->BoundingRadius = 12.0f;
        }
        EXPECT_EQ(c.picked, pickedName(pickAt(0.55f, 0.5f)));
        for (const TLUnitRef& unit : placed)
            manager->removeActiveUnit(unit.get());
    }
}

TEST_F(TLUnitManagerPickTest, aRayThroughTheSpherePastEveryMeshPartPicksNothing)
{
    TLUnitRef unit = ship("Hull", 1, {100, 0, 0});
    unit->BoundingRadius = 20.0f;
    // At x = 15 the bubble, widened by 0.05 x 20 to a radius of 2, reaches from 13 to 17 and stays
    // clear of the ray through the unit's centre.
    TLUnitSceneComponent* part = addPickPart(*unit, TLUnitComponent::PORT_MESH, Ogre::Vector3(15, 0, 0));
    EXPECT_EQ(nullptr, pickAt(0.5f, 0.5f));
    // The bubble is moved on the living part, and the next pick follows at once: bubbles are read
    // at each pick.
    part->mHitBubbles[0].centre = Ogre::Vector3::ZERO;
    EXPECT_EQ(unit.get(), pickAt(0.5f, 0.5f));
}

TEST_F(TLUnitManagerPickTest, withoutAWorldPointCameraOrCursorNothingIsPicked)
{
    TLUnitRef unit = ship("Below", 1, {100, 0, 0});
    moveCursor(0.5f, 0.5f);
    // This first pick succeeds, so the refusals that follow are due to the one thing changed
    // before each of them.
    EXPECT_EQ(unit.get(), manager->getUnitUnderCursor(-1, nullptr, 0.0f, false));
    moveCursor(0.9f, 0.9f);
    EXPECT_EQ(nullptr, manager->getUnitUnderCursor(-1, nullptr, 0.0f, false));
    moveCursor(0.5f, 0.5f);
    // Each switch is turned back before the next is set, so that no refusal hides behind an
    // earlier one.
    pick.zeroPick = true;
    EXPECT_EQ(nullptr, manager->getUnitUnderCursor(-1, nullptr, 0.0f, false));
    pick.zeroPick = false;
    pick.refusePick = true;
    EXPECT_EQ(nullptr, manager->getUnitUnderCursor(-1, nullptr, 0.0f, false));
    pick.refusePick = false;
    pick.camera = nullptr;
    EXPECT_EQ(nullptr, pickAt(0.5f, 0.5f));
    pick.camera = camera;
    cursor.reset();
    EXPECT_EQ(nullptr, manager->getUnitUnderCursor(-1, nullptr, 0.0f, false));
    // The camera is back and the unit still stands, so the refusal just before came from the
    // missing cursor.
    EXPECT_EQ(unit.get(), pickAt(0.5f, 0.5f));
}

TEST_F(TLUnitManagerPickTest, theSelectionMayBeCommandedAsThePanelAndTheBarAllow)
{
    using Panel = TLUnitInterfaceView::ActionPanel;
    TLUnitRef own = ship("Own", 0, {100, 0, 0});
    TLUnitRef foreign = ship("Foreign", 1, {120, 0, 0});
    TLUnitRef foreignToo = ship("ForeignToo", 1, {140, 0, 0});
    pick.mySide = 0;
    struct Case
    {
        const char* label;
        bool debug;
        bool view;
        Panel panel;
        std::vector<const char*> selected;
        TLUnit* bar;
        bool allowed;
    };
    // The debug switch allows even an empty selection, which is otherwise refused. Ownership
    // matters with the plain panel alone: there one own unit among the selected is enough, and so
    // is an own unit in the bar. With another panel, or without a view, foreign units may be
    // commanded.
    const Case cases[] = {
        {"the debug switch", true, true, Panel::PLAIN, {}, nullptr, true},
        {"an empty selection", false, false, Panel::NONE, {}, nullptr, false},
        {"own units, plain panel", false, true, Panel::PLAIN, {"Own"}, nullptr, true},
        {"foreign units, plain panel", false, true, Panel::PLAIN, {"Foreign"}, nullptr, false},
        {"mixed units, plain panel", false, true, Panel::PLAIN, {"Foreign", "Own"}, nullptr, true},
        {"foreign units, the bar's unit own", false, true, Panel::PLAIN, {"Foreign"}, own.get(), true},
        {"foreign units, the bar's unit foreign", false, true, Panel::PLAIN, {"Foreign"}, foreignToo.get(), false},
        {"a panel with an airfield's group", false, true, Panel::WITH_AIRSTRIP_GROUP, {"Foreign"}, nullptr, true},
        {"a view without a panel", false, true, Panel::NONE, {"Foreign"}, nullptr, true},
        {"no view", false, false, Panel::NONE, {"Foreign"}, nullptr, true},
    };
    FakeInterfaceView view;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // The selection outlives a case, so it is cleared first; the cases with no names depend on
        // that.
        manager->unselectAll(0);
        for (const char* name : c.selected)
            manager->selectUnitByName(0, name);
        pick.debugControl = c.debug;
        view.panel = c.panel;
        view.barUnit = c.bar;
        TLUnitInterfaceView::install(c.view ? &view : nullptr);
        EXPECT_EQ(c.allowed, manager->canCommandSelection());
    }
    // The bar asked for is the local player's.
    pick.myPlayer = 0;
    // A value that is no player's number, so that the 0 found below must come from the call. The
    // last case left a foreign unit selected and the debug switch off, which makes the answer
    // depend on the bar.
    view.askedBar = -100;
    TLUnitInterfaceView::install(&view);
    view.panel = Panel::PLAIN;
    manager->canCommandSelection();
    EXPECT_EQ(0, view.askedBar);
}
