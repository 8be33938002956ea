/*
 * Checks the parts of a unit: how they are linked into a tree and named, how they answer hit tests
 * and bounds, and how they drive smoke and scene nodes. The tests build units through one shared
 * scene helper, hang parts on them and then read the public fields and nodes that result. Parts
 * form a tree under the unit; lookups, removal, visibility and damage are followed through that
 * tree. Several tests step one unit through a table of cases, so the order of the rows matters
 * there.
 */
#include "ModelTestScene.h"
#include "OgreExt/Math.h"
#include "OgreExt/NodeBounds.h"
#include "OgreExt/ParticlePosition.h"
#include "TLUnitSceneComponent.h"

#include <OgreFrustum.h>
#include <OgreParticleSystem.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace
{
// Base of the tests below. It attaches parts and lists them in iteration order, while GoogleTest
// builds a new fixture, and so a new scene, for each test.
class TLUnitComponentTest : public ::testing::Test
{
protected:
    // A scene part (kind `kind`) named `name`, added to `parent` or the unit.
    TLUnitSceneComponent* add(TLUnit& unit, const std::string& name, TLUnitComponent* parent = nullptr,
                              std::int32_t kind = TLUnitComponent::PORT_R)
    {
        // The raw pointer is handed over on attaching: the removal test below counts the parts as
        // destroyed once the unit drops them, so callers must not delete what they get back.
        auto* part = new TLUnitSceneComponent(makeObjectAttribute(name));
        // The kind must be set before the part is attached, because tests read the scene node that
        // depends on it straight after this call.
        part->mPortKind = kind;
        if (parent != nullptr)
            parent->addSubComponent(part);
        else
            unit.addComponent(part);
        return part;
    }

    // Walks the unit's iterator and collects the names it meets. The cap of 50 makes an iterator
    // that misses its end fail the comparison instead of looping forever.
    static std::vector<std::string> visitOrder(const TLUnit& unit)
    {
        std::vector<std::string> names;
        for (auto it = unit.componentsBegin(); it != unit.componentsEnd() && names.size() < 50; ++it)
            names.push_back((*it)->mName);
        return names;
    }

    ModelTestScene world;
};
}

TEST_F(TLUnitComponentTest, iteratorVisitsParentsFirstAndSiblingsInOrder)
{
    struct Case
    {
        // Names the unit and marks the failure message, so it must differ from row to row.
        const char* label;
        // {name, index of the parent among the earlier entries or -1}
        std::vector<std::pair<std::string, int>> parts;
        // Names in the order the iterator should give them: a part, then its whole subtree, then
        // its next sibling.
        std::vector<std::string> order;
    };
    // In the nested row a1x has parent 1, which is a1, and b1 has parent 4, which is b. The walk
    // goes down a, a1, a1x, climbs back for a2, and reaches b and b1 last. The deep leaf row
    // checks that climbing from the third level with no siblings left ends the walk.
    const Case cases[] = {
        {"empty", {}, {}},
        {"flat", {{"a", -1}, {"b", -1}}, {"a", "b"}},
        {"nested", {{"a", -1}, {"a1", 0}, {"a1x", 1}, {"a2", 0}, {"b", -1}, {"b1", 4}},
         {"a", "a1", "a1x", "a2", "b", "b1"}},
        {"deep leaf last", {{"a", -1}, {"a1", 0}, {"a1x", 1}}, {"a", "a1", "a1x"}},
        {"siblings of one name", {{"a", -1}, {"w", 0}, {"w", 0}, {"w", -1}, {"w", -1}}, {"a", "w", "w", "w", "w"}},
    };
    for (const Case& c : cases)
    {
        auto unit = world.unit(std::string("iter_") + c.label);
        // Holds the parts by row index so that later entries can find their parent. An entry may
        // refer only to earlier ones, since made[part.second] is read before the entry itself is
        // pushed.
        std::vector<TLUnitComponent*> made;
        for (const auto& part : c.parts)
            made.push_back(add(*unit, part.first, part.second < 0 ? nullptr : made[part.second],
                               TLUnitComponent::PORT_MESH));
        EXPECT_EQ(c.order, visitOrder(*unit)) << c.label;
        // A unit without parts must have equal begin and end iterators, and a unit with parts must
        // not.
        EXPECT_EQ(c.parts.empty(), unit->componentsBegin() == unit->componentsEnd()) << c.label;
    }
}

// A part's full name is the path to its node in the unit's template, so the template tree and the
// part tree are built with the same names here.
TEST_F(TLUnitComponentTest, fullNamesFindThePortInTheTemplate)
{
    TLUnitManager& manager = world.makeManager();
    ObjectAttributeRef unitTemplate = makeObjectAttribute("ship_t");
    manager.getTemplateStore()->addChild(unitTemplate);
    // Builds the path Components, Hull, SubComponents, Mast. The full names below follow it
    // without the leading Components.
    const ObjectAttributeRef hull = getChildObject(getChildObject(unitTemplate, "Components", true), "Hull", true);
    const ObjectAttributeRef mast =
        getChildObject(getChildObject(hull, "SubComponents", true), "Mast", true);
    // The unit is created from the template before its parts are added, so each part can resolve
    // its name against that template.
    auto unit = world.unit("full_names", unitTemplate);
    TLUnitSceneComponent* top = add(*unit, "Hull");
    // Mast hangs under Hull, and its full name gains the SubComponents step between the two names,
    // as in the template.
    TLUnitSceneComponent* child = add(*unit, "Mast", top);
    EXPECT_EQ("Hull", top->mFullName);
    EXPECT_EQ("Hull.SubComponents.Mast", child->mFullName);
    // Compares addresses: the part must refer to the template's own node, not to an equal copy.
    EXPECT_EQ(hull.get(), top->getTemplateNode().get());
    EXPECT_EQ(mast.get(), child->getTemplateNode().get());
    EXPECT_EQ("ship_t", child->mTemplateName);
}

// Covers lookup by exact name at two depths, lookup by prefix, and removal together with the
// subtree.
TEST_F(TLUnitComponentTest, lookupsAndRemovalByName)
{
    auto unit = world.unit("lookups");
    TLUnitSceneComponent* hull = add(*unit, "Hull");
    add(*unit, "Gun1", hull);
    add(*unit, "Gun2", hull);
    add(*unit, "Gun3");
    // The unit's lookup goes below the top level and must give the same part as asking Hull
    // directly. The top-level lookup misses Gun1 but finds Gun3.
    EXPECT_EQ(hull->getSubComponent("Gun1"), unit->getComponent("Gun1"));
    EXPECT_EQ(nullptr, unit->getTopComponent("Gun1"));
    EXPECT_NE(nullptr, unit->getTopComponent("Gun3"));
    // Counts Gun1 and Gun2 under Hull as well as Gun3 at the top, so the prefix search covers
    // nested parts too.
    EXPECT_EQ(3u, unit->getComponentsByPrefix("Gun").size());
    EXPECT_EQ(4u, unit->getComponentsByPrefix("").size());

    struct Case
    {
        const char* name;
        // Names left after the removal, in iteration order. The rows share one unit, so each list
        // builds on the row before.
        std::vector<std::string> left;
    };
    // Removing an unknown name changes nothing. Removing Hull also takes Gun2, its last child,
    // which leaves the unit empty.
    const Case cases[] = {
        {"Unknown", {"Hull", "Gun1", "Gun2", "Gun3"}},
        {"Gun1", {"Hull", "Gun2", "Gun3"}},
        {"Gun3", {"Hull", "Gun2"}},
        {"Hull", {}},
    };
    // The counter is static and shared by all parts of the process, so the test compares the
    // difference rather than the total.
    const std::uint64_t destroyedBefore = TLUnitComponent::mDestructorCalled;
    for (const Case& c : cases)
    {
        unit->removeComponent(c.name, false);
        EXPECT_EQ(c.left, visitOrder(*unit)) << c.name;
    }
    // Gun1, Gun3, Hull and the Gun2 that went with it make four destructions.
    EXPECT_EQ(destroyedBefore + 4, TLUnitComponent::mDestructorCalled);
}

// The debug dump names the parts a battle never released: each part that
// lives counts once under its name, and a name stays while any part of it
// lives, whichever of its parts goes first.
TEST_F(TLUnitComponentTest, liveNamesCountEveryPartUntilItGoes)
{
    struct Step
    {
        const char* label;
        bool make;      // else the oldest part of that name goes
        const char* name;
        // Living parts of each name expected once the step is done.
        std::uint64_t turrets;
        std::uint64_t masts;
    };
    // Turrets go 1, 2, 2, 1, 2, 2, 1, 0 over the steps. The first turret leaves while the second
    // lives, and a third joins later, so the name must survive the loss of the part that
    // introduced it.
    const Step steps[] = {
        {"first turret", true, "LiveTurret", 1, 0},   {"second turret", true, "LiveTurret", 2, 0},
        {"a mast", true, "LiveMast", 2, 1},           {"first turret goes", false, "LiveTurret", 1, 1},
        {"third turret", true, "LiveTurret", 2, 1},   {"mast goes", false, "LiveMast", 2, 0},
        {"second turret goes", false, "LiveTurret", 1, 0}, {"last turret goes", false, "LiveTurret", 0, 0},
    };
    // These parts belong to no unit; the unique pointers own them, so erasing the front element
    // destroys the oldest part of that name at once.
    std::map<std::string, std::vector<std::unique_ptr<TLUnitSceneComponent>>> alive;
    for (const Step& step : steps)
    {
        auto& parts = alive[step.name];
        if (step.make)
            parts.push_back(std::make_unique<TLUnitSceneComponent>(makeObjectAttribute(step.name)));
        else
            parts.erase(parts.begin());
        EXPECT_EQ(step.turrets, TLUnitComponent::liveCount("LiveTurret")) << step.label;
        EXPECT_EQ(step.masts, TLUnitComponent::liveCount("LiveMast")) << step.label;
        std::vector<std::string> listed;
        // Parts with other names may be alive in the process, so the list is filtered to the two
        // names under test.
        for (const std::string& name : TLUnitComponent::getLiveNames())
            if (name == "LiveTurret" || name == "LiveMast")
                listed.push_back(name);
        // The live list repeats a name for every living part and puts LiveMast before LiveTurret.
        // After the third step it reads LiveMast, LiveTurret, LiveTurret.
        std::vector<std::string> expected(step.masts, "LiveMast");
        expected.insert(expected.end(), step.turrets, "LiveTurret");
        EXPECT_EQ(expected, listed) << step.label;
    }
}

// Hit bubbles are spheres given relative to the unit. The distance, sphere and hit point queries
// take world positions, while intersectsRayLocal takes a ray in the unit's own frame.
TEST_F(TLUnitComponentTest, hitTestsOverFixedBubbles)
{
    auto unit = world.unit("hits");
    TLUnitSceneComponent* bare = add(*unit, "Bare");
    // Without bubbles the radius is -1 and the distance a million, so callers must treat both as
    // "no bubble" and not as measurements.
    EXPECT_FLOAT_EQ(-1.0f, bare->getBubbleRadius());
    EXPECT_FLOAT_EQ(1000000.0f, bare->distanceToBubbles(Ogre::Vector3(5, 0, 0)));
    EXPECT_FALSE(bare->touchesTerrain());

    TLUnitSceneComponent* part = add(*unit, "Part");
    // Each bubble is a radius followed by its centre. Their order matters below, where the last
    // one tested leaves its values behind.
    part->mHitBubbles = {{2.0f, Ogre::Vector3(10, 0, 0)}, {1.0f, Ogre::Vector3(0, 0, -20)}};
    unit->setPosition(Ogre::Vector3(100, 0, 0));
    // The radius is the farthest reach from the unit's origin: 20 + 1 = 21 beats 10 + 2 = 12.
    // Moving the unit to x = 100 does not change it.
    EXPECT_FLOAT_EQ(21.0f, part->getBubbleRadius());
    // The first bubble now stands at (110, 0, 0), so the distance is 5 - 2 = 3. The other one is
    // 25 - 1 = 24 away, and the smaller value wins.
    EXPECT_FLOAT_EQ(3.0f, part->distanceToBubbles(Ogre::Vector3(115, 0, 0)));

    struct RayCase
    {
        const char* label;
        Ogre::Vector3 origin;
        float extra;
        // Percent of the distance along the ray that is added to the bubble's radius. For a ray 3
        // beside the centre, 1 % of 50 gives 2 + 0.5 and misses, while 3 % gives 2 + 1.5 and hits.
        float spread;
        bool damageable;
        bool hit;
    };
    // Rays along +y pass the bubble at (10, 0, 0) radius 2 sideways at x = origin.x.
    const RayCase rays[] = {
        {"through the centre", {10, -50, 0}, 0, 0, true, true},
        {"not damageable", {10, -50, 0}, 0, 0, false, false},
        {"beside", {13, -50, 0}, 0, 0, true, false},
        {"widened by the extra radius", {13, -50, 0}, 1.5f, 0, true, true},
        {"spread of 1 % over 50", {13, -50, 0}, 0, 1.0f, true, false},
        {"spread of 3 % over 50", {13, -50, 0}, 0, 3.0f, true, true},
        {"negative spread widens nothing", {13, -50, 0}, 0, -3.0f, true, false},
        {"behind the origin", {10, 50, 0}, 0, 0, true, false},
    };
    for (const RayCase& c : rays)
    {
        // Set for every row, because the second row switches it off and the rows share one part.
        part->mDamageable = c.damageable;
        EXPECT_EQ(c.hit, part->intersectsRayLocal(Ogre::Ray(c.origin, Ogre::Vector3::UNIT_Y), c.extra, c.spread,
                                                  false))
            << c.label;
    }
    // For a part without bubbles the last argument decides: with false, a ray passing 1 beside the
    // origin still hits; with true, the same ray does not.
    bare->mDamageable = true;
    EXPECT_TRUE(bare->intersectsRayLocal(Ogre::Ray({1, -5, 0}, Ogre::Vector3::UNIT_Y), 0, 0, false));
    EXPECT_FALSE(bare->intersectsRayLocal(Ogre::Ray({1, -5, 0}, Ogre::Vector3::UNIT_Y), 0, 0, true));

    // The last bubble tested leaves its gap and separation.
    EXPECT_FALSE(part->intersectsSphere(Ogre::Sphere(Ogre::Vector3(200, 0, 0), 1.0f), 0.5f, false));
    // The far sphere misses both bubbles, so the second one at (100, 0, -20) is tested last. Its
    // gap is the distance less 1 for the bubble, 1 for the sphere and 0.5 extra, together 2.5.
    EXPECT_FLOAT_EQ(Ogre::Vector3(100, 0, -20).distance(Ogre::Vector3(200, 0, 0)) - 2.5f, part->mLastGap);
    // The separation points from the sphere's centre to the bubble's: 100 - 200 = -100 along x.
    EXPECT_EQ(Ogre::Vector3(-100, 0, -20), part->mLastSeparation);
    EXPECT_TRUE(part->intersectsSphere(Ogre::Sphere(Ogre::Vector3(113, 0, 0), 1.0f), 0.5f, false));
    // The centres are 3 apart and the reach is 2 + 1 + 0.5, so the gap is -0.5. That this value
    // remains shows that the first hit ends the search before the second bubble.
    EXPECT_FLOAT_EQ(-0.5f, part->mLastGap);

    // The first bubble the ray meets, else a sphere of 2 at the unit.
    EXPECT_EQ(Ogre::Vector3(110, 0, 0), part->hitPointOnRay(Ogre::Ray({110, -50, 0}, Ogre::Vector3::UNIT_Y)));
    // A miss is reported as the zero vector. A hit gives the bubble's centre, as (110, 0, 0)
    // above, and not the point where the ray enters it.
    EXPECT_EQ(Ogre::Vector3::ZERO, part->hitPointOnRay(Ogre::Ray({150, -50, 0}, Ogre::Vector3::UNIT_Y)));
    EXPECT_EQ(Ogre::Vector3(100, 0, 0), bare->hitPointOnRay(Ogre::Ray({101, -50, 0}, Ogre::Vector3::UNIT_Y)));
    EXPECT_EQ(Ogre::Vector3::ZERO, bare->hitPointOnRay(Ogre::Ray({103, -50, 0}, Ogre::Vector3::UNIT_Y)));
}

// A bomb under its aircraft or a plane on a deck hangs from a node that turns
// with its carrier: the parts must turn with it.
TEST_F(TLUnitComponentTest, bubblesTurnWithTheNodeTheUnitHangsFrom)
{
    auto unit = world.unit("carried");
    TLUnitSceneComponent* part = add(*unit, "Part");
    part->mHitBubbles = {{1.0f, Ogre::Vector3(10, 0, 0)}};
    Ogre::SceneNode* node = unit->getSceneNode();
    Ogre::SceneNode* carrier = node->getParentSceneNode()->createChildSceneNode();
    // Ogre refuses to add a node that still has a parent, so the unit's node must be detached
    // before the carrier takes it.
    node->getParentSceneNode()->removeChild(node);
    carrier->addChild(node);
    // Only the carrier turns; the unit's own orientation is left alone. The bubble must therefore
    // be placed with the orientation derived through the node tree.
    carrier->setOrientation(Ogre::Quaternion(Ogre::Degree(90), Ogre::Vector3::UNIT_Y));
    // A quarter turn about the vertical carries +x to -z.
    EXPECT_NEAR(-1.0f, part->distanceToBubbles(Ogre::Vector3(0, 0, -10)), 1.0e-4f);
    // The bubble's unturned place is now empty: about 14.14 - 1 = 13.14 away. A part that ignored
    // the carrier would give -1 here.
    EXPECT_NEAR(Ogre::Vector3(0, 0, -10).distance(Ogre::Vector3(10, 0, 0)) - 1.0f,
                part->distanceToBubbles(Ogre::Vector3(10, 0, 0)), 1.0e-4f);
}

TEST_F(TLUnitComponentTest, screenRectangleSkipsBubblesBehindTheCamera)
{
    auto unit = world.unit("screen");
    TLUnitSceneComponent* part = add(*unit, "Part");
    part->mHitBubbles = {{1.0f, Ogre::Vector3(0, 0, 0)}};
    // A camera at the origin looking down -z with a square 90-degree view:
    // at distance 100 the screen's edges lie 100 to each side.
    Ogre::Frustum frustum;
    frustum.setFOVy(Ogre::Degree(90));
    frustum.setAspectRatio(1.0f);
    frustum.setNearClipDistance(1.0f);
    const OgreExt::ScreenProjection projection(frustum.getProjectionMatrix(), Ogre::Matrix4::IDENTITY);
    // Screen coordinates run from -1 to 1, so this is the upper right quarter. A point at (50, 50,
    // -100) lands on (0.5, 0.5), inside it.
    const OgreExt::ScreenRect upperRight = OgreExt::ScreenRect::fromCorners(0, 0, 1, 1);
    struct Case
    {
        const char* label;
        Ogre::Vector3 unitAt;
        float radius;
        bool inside;
    };
    // At distance 100 an x of 104 projects to 1.04 and 106 to 1.06. A radius of 10 keeps the first
    // and loses the second, so its margin lies between 0.04 and 0.06. A zero radius still gets
    // 0.012, enough for 1.01.
    const Case cases[] = {
        {"inside, in front", {50, 50, -100}, 1.0f, true},
        {"behind the camera", {50, 50, 100}, 1.0f, false},
        {"just off the right edge, kept by the radius", {104, 50, -100}, 10.0f, true},
        {"off the edge beyond the radius", {106, 50, -100}, 10.0f, false},
        {"tiny bubble still reaches 0.012", {101, 50, -100}, 0.0f, true},
    };
    for (const Case& c : cases)
    {
        // The bubble sits at the unit's origin, so moving the unit puts the bubble's centre
        // exactly at the row's position.
        unit->setPosition(c.unitAt);
        part->mHitBubbles[0].radius = c.radius;
        EXPECT_EQ(c.inside, part->overlapsScreenRect(projection, Ogre::Vector3::UNIT_X, upperRight, 0, true))
            << c.label;
    }
}

// Follows one wing down through its smoke stages and back up, then shows that a part of a unit
// without the plane flag gets no smoke.
TEST_F(TLUnitComponentTest, damageSmokeOfAircraftParts)
{
    auto plane = world.unit("plane");
    plane->Flags |= TLUnit::UF_IS_PLANE;
    TLUnitSceneComponent* wing = add(*plane, "Wing");
    wing->mDamageable = true;
    struct Case
    {
        double health;
        const char* smoke;
        // Expected state of the whole aircraft, not of the wing.
        bool fire;
    };
    // Smoke begins at 90, not at 91. At 15 the last smoke burns without fire, and at 14 the fire
    // starts. The final row must stay last: healing to 95 removes the smoke but leaves the fire
    // flag set.
    const Case cases[] = {
        {91, "", false},
        {90, "component_smoke1_plane", false},
        {60, "component_smoke2_plane", false},
        {30, "component_smoke3_plane", false},
        {15, "component_smoke4_plane", false},
        {14, "component_smoke4_plane", true},
        {95, "", true},
    };
    for (const Case& c : cases)
    {
        // A damaged part pulls the unit's health down with it, so the unit is restored before each
        // row to keep the rows apart.
        plane->setHealth(100.0f);
        wing->setHealth(c.health);
        EXPECT_EQ(c.smoke, wing->mDamagedSmokeTemplate) << c.health;
        // The particle system and the template name must come and go together.
        EXPECT_EQ(std::string(c.smoke).empty(), wing->mDamagedFlame == nullptr) << c.health;
        EXPECT_EQ(c.fire, plane->IsFireOnBoard) << c.health;
    }
    EXPECT_EQ(0u, plane->UnitEffects.size()) << "the smoke left with the healing";

    auto ship = world.unit("ship");
    TLUnitSceneComponent* deck = add(*ship, "Deck");
    deck->mDamageable = true;
    deck->setHealth(10.0);
    EXPECT_EQ(nullptr, deck->mDamagedFlame);
    EXPECT_FLOAT_EQ(10.0f, ship->getHealth()) << "the part's health lowers the unit's";
}

// A wreck sheds all its effects at once; a part must not keep the smoke it
// had as its own afterwards, or its destruction detaches a freed system.
TEST_F(TLUnitComponentTest, aSmokeTakenWithAllEffectsIsForgottenByItsPart)
{
    auto plane = world.unit("wreck");
    plane->Flags |= TLUnit::UF_IS_PLANE;
    TLUnitSceneComponent* wing = add(*plane, "Wing");
    wing->mDamageable = true;
    wing->setHealth(50.0);
    // Without smoke to begin with, the checks after the breakup would pass for nothing, so the
    // test stops here.
    ASSERT_NE(nullptr, wing->mDamagedFlame);
    plane->breakApart(true);
    EXPECT_EQ(0u, plane->UnitEffects.size());
    EXPECT_EQ(nullptr, wing->mDamagedFlame);
    EXPECT_EQ("", wing->mDamagedSmokeTemplate);
}

TEST_F(TLUnitComponentTest, aFifthPartNeverSmokes)
{
    auto plane = world.unit("five");
    plane->Flags |= TLUnit::UF_IS_PLANE;
    std::vector<TLUnitSceneComponent*> parts;
    for (int i = 0; i < 5; ++i)
    {
        parts.push_back(add(*plane, "P" + std::to_string(i)));
        parts.back()->mDamageable = true;
    }
    // Four parts smoke and are healed again. The count of smoking parts does not fall with the
    // healing, so the fifth part finds it at 4 and is refused although nothing smokes any more.
    for (int i = 0; i < 4; ++i)
        parts[i]->setHealth(50.0);
    for (int i = 0; i < 4; ++i)
        parts[i]->setHealth(100.0);
    parts[4]->setHealth(50.0);
    EXPECT_EQ(nullptr, parts[4]->mDamagedFlame);
    EXPECT_EQ(4, plane->DamageSmokeCount);
    // A part that smoked may change its smoke still.
    parts[0]->setHealth(50.0);
    // The first part lost its smoke when it was healed, and with the count at 4 it cannot start a
    // new one.
    EXPECT_EQ(nullptr, parts[0]->mDamagedFlame) << "healed parts count as new ones";
}

// Choosing the bubble for the smoke takes a number from the synchronised random table, so the
// count of draws must be exact.
TEST_F(TLUnitComponentTest, smokeOnBubblesDrawsOnceFromTheSynchronisedStream)
{
    auto plane = world.unit("draws");
    plane->Flags |= TLUnit::UF_IS_PLANE;
    TLUnitSceneComponent* withBubbles = add(*plane, "A");
    withBubbles->mHitBubbles = {{1.0f, Ogre::Vector3(5, 0, 0)}, {1.0f, Ogre::Vector3(-5, 0, 0)}};
    TLUnitSceneComponent* without = add(*plane, "B");
    withBubbles->mDamageable = without->mDamageable = true;

    const std::uint16_t start = OgreExt::Math::GetRandomPos();
    without->setHealth(50.0);
    // With no bubbles there is nothing to choose, and the table position must not move.
    EXPECT_EQ(start, OgreExt::Math::GetRandomPos());
    withBubbles->setHealth(50.0);
    // The sum is cast back because the position is 16 bits wide: after 65535 comes 0, where the
    // plain int sum would be 65536.
    EXPECT_EQ(static_cast<std::uint16_t>(start + 1), OgreExt::Math::GetRandomPos());
    ASSERT_NE(nullptr, withBubbles->mDamagedFlame);
    const Ogre::Vector3 place = OgreExt::ParticlePosition::systemPosition(withBubbles->mDamagedFlame);
    // Either bubble's centre is accepted, since the draw decides between them. The part without
    // bubbles smokes at the origin.
    EXPECT_TRUE(place == Ogre::Vector3(5, 0, 0) || place == Ogre::Vector3(-5, 0, 0));
    EXPECT_EQ(Ogre::Vector3::ZERO, OgreExt::ParticlePosition::systemPosition(without->mDamagedFlame));
}

// A part's kind decides whether it shares the unit's node or gets its own, and which node that one
// hangs from.
TEST_F(TLUnitComponentTest, sceneNodesOfPartsAndPorts)
{
    auto unit = world.unit("nodes");
    TLUnitSceneComponent* plain = add(*unit, "Plain", nullptr, TLUnitComponent::PORT_MESH);
    // On this unit a mesh part shares the unit's node, so moving or detaching that node would
    // affect the whole unit.
    EXPECT_FALSE(plain->mOwnNode);
    EXPECT_EQ(unit->mUnitNode, plain->getSceneNode());

    TLUnitSceneComponent* port = add(*unit, "Turret", nullptr, TLUnitComponent::PORT_P);
    ASSERT_TRUE(port->mOwnNode);
    // Node names are built from the unit's name and the chain of parts, which keeps equal part
    // names on different units apart.
    EXPECT_EQ("nodes/Turret", port->getSceneNode()->getName());
    EXPECT_EQ(unit->mUnitNode, port->getSceneNode()->getParent());
    const Ogre::AxisAlignedBox box = OgreExt::NodeBounds::getFixedAABB(port->getSceneNode());
    EXPECT_EQ(Ogre::Vector3(-80), box.getMinimum());
    EXPECT_EQ(Ogre::Vector3(80), box.getMaximum());

    TLUnitSceneComponent* barrel = add(*unit, "Barrel", port, TLUnitComponent::PORT_R);
    EXPECT_EQ("nodes/Turret/Barrel", barrel->getSceneNode()->getName());

    TLUnitSceneComponent* effect = add(*unit, "Funnel", port, TLUnitComponent::PORT_EFFECT);
    // An effect part hangs from the unit's root node even though its parent in the part tree is
    // the turret.
    EXPECT_EQ(unit->mRootUnitNode, effect->getSceneNode()->getParent());

    // Hiding detaches nodes without destroying them; the pointers stay usable, and showing the
    // port again puts each node back under its former parent.
    port->setVisible(false);
    EXPECT_EQ(nullptr, port->getSceneNode()->getParent());
    EXPECT_EQ(nullptr, barrel->getSceneNode()->getParent()) << "children are hidden one by one";
    EXPECT_FALSE(barrel->mVisible);
    port->setVisible(true);
    EXPECT_EQ(unit->mUnitNode, port->getSceneNode()->getParent());
    EXPECT_TRUE(barrel->mVisible);
    EXPECT_EQ(port->getSceneNode(), barrel->getSceneNode()->getParent());
}

TEST_F(TLUnitComponentTest, terrainObjectsKeepTheirMeshesBoxes)
{
    auto unit = world.unit("rock");
    // The flag is static, so it affects parts made anywhere while it is set. It must be on before
    // the part is added and off again before other units are built.
    TLUnitSceneComponent::setCreatingTerrainObject(true);
    TLUnitSceneComponent* port = add(*unit, "Cliff", nullptr, TLUnitComponent::PORT_P);
    unit->computeBoundingRadius();
    TLUnitSceneComponent::setCreatingTerrainObject(false);
    // A null fixed box means none was imposed, unlike the 80 box of an ordinary port. The radius
    // still gets its default of 25.
    EXPECT_TRUE(OgreExt::NodeBounds::getFixedAABB(port->getSceneNode()).isNull());
    EXPECT_TRUE(OgreExt::NodeBounds::getFixedAABB(unit->mRootUnitNode).isNull());
    EXPECT_FLOAT_EQ(25.0f, unit->BoundingRadius);
}

TEST_F(TLUnitComponentTest, aircraftPlainPartsGetNodesOfTheirOwn)
{
    TLUnitManager& manager = world.makeManager();
    // The manager's current kind must be set before the parts are added: a mesh part that shared
    // the unit's node in the earlier test now gets its own.
    manager.setCurrentKind(TLUnitManager::KIND_AIR);
    auto plane = world.unit("air_nodes");
    TLUnitSceneComponent* body = add(*plane, "Body", nullptr, TLUnitComponent::PORT_MESH);
    EXPECT_TRUE(body->mOwnNode);
    EXPECT_EQ("air_nodes/Body", body->getSceneNode()->getName());
}

TEST_F(TLUnitComponentTest, invisiblePortStartsOffTheTree)
{
    auto unit = world.unit("hidden");
    // The part is built by hand because add() makes its own attribute, while Visible has to be in
    // place before the part is created.
    ObjectAttributeRef port = makeObjectAttribute("Flag");
    ModelTestScene::setBool(port, "Visible", false);
    auto* part = new TLUnitSceneComponent(port);
    part->mPortKind = TLUnitComponent::PORT_P;
    unit->addComponent(part);
    EXPECT_EQ(nullptr, part->getSceneNode()->getParent());
    part->setVisible(true);
    EXPECT_EQ(unit->mUnitNode, part->getSceneNode()->getParent());
}

TEST_F(TLUnitComponentTest, unitEffects)
{
    auto unit = world.unit("fx");
    // Baseline for the node count; attaching one effect adds one holder node, and detaching must
    // return to this number.
    const std::size_t nodes = world.scene->nodeCount();
    Ogre::ParticleSystem* first = unit->attachParticleSystem("spark", "Sparks", Ogre::Vector3::ZERO,
                                                             Ogre::Quaternion::IDENTITY);
    ASSERT_NE(nullptr, first);
    // A second attach under the same name returns the running system and creates no new one.
    EXPECT_EQ(first, unit->attachParticleSystem("spark", "Sparks", Ogre::Vector3::ZERO, Ogre::Quaternion::IDENTITY));
    EXPECT_EQ(1u, world.particleCount());
    Ogre::SceneNode* holder = first->getParentSceneNode();
    EXPECT_EQ(0u, holder->getName().find("sn_for_sfx_"));
    EXPECT_EQ(unit->mRootUnitNode, holder->getParent());
    EXPECT_EQ(Ogre::Vector3(200), OgreExt::NodeBounds::getFixedAABB(holder).getMaximum());
    EXPECT_EQ(nodes + 1, world.scene->nodeCount());

    // An unknown template gives null. The return to the baseline count further down shows that the
    // failed attach leaves no node behind.
    EXPECT_EQ(nullptr, unit->attachParticleSystem("other", "NoSuchEffect", Ogre::Vector3::ZERO,
                                                  Ogre::Quaternion::IDENTITY));

    EXPECT_FALSE(unit->detachParticleSystem(nullptr, "nothing"));
    // Passing the system itself is enough to detach it, and its holder node goes with it.
    EXPECT_TRUE(unit->detachParticleSystem(first, std::string()));
    EXPECT_EQ(0u, world.particleCount());
    EXPECT_EQ(nodes, world.scene->nodeCount());

    // With particles switched off in the configuration, attaching gives null and records no
    // effect, so callers must cope with a null system.
    ModelTestScene::setBool(getChildObject(world.host.config, "TLevel", true), "ParticleSystemsEnabled", false);
    EXPECT_EQ(nullptr, unit->attachParticleSystemAuto("Sparks"));
    EXPECT_TRUE(unit->UnitEffects.empty());
}

TEST_F(TLUnitComponentTest, boundingRadiusFromPlainPartsOnly)
{
    auto bare = world.unit("bounds_bare");
    TLUnitSceneComponent* port = add(*bare, "Port", nullptr, TLUnitComponent::PORT_P);
    port->mHitBubbles = {{50.0f, Ogre::Vector3::ZERO}};
    // The port's bubble of 50 is ignored. With no mesh part to measure, the radius falls back to
    // 25.
    EXPECT_FLOAT_EQ(25.0f, bare->computeBoundingRadius());
    EXPECT_EQ(Ogre::Vector3(25), bare->BoundingBox.getMaximum());
    EXPECT_EQ(Ogre::Vector3(19), OgreExt::NodeBounds::getFixedAABB(bare->mRootUnitNode).getMaximum());

    auto ship = world.unit("bounds_ship");
    TLUnitSceneComponent* hull = add(*ship, "Hull", nullptr, TLUnitComponent::PORT_MESH);
    hull->mHitBubbles = {{5.0f, Ogre::Vector3(30, 0, 0)}, {3.0f, Ogre::Vector3(0, 0, -10)}};
    TLUnitSceneComponent* turret = add(*ship, "Turret", hull, TLUnitComponent::PORT_P);
    turret->mHitBubbles = {{100.0f, Ogre::Vector3::ZERO}};
    // The hull reaches 30 + 5 = 35, more than 10 + 3 = 13 from its second bubble. The turret's 100
    // does not count, because it is a port.
    EXPECT_FLOAT_EQ(35.0f, ship->computeBoundingRadius());
    EXPECT_EQ(Ogre::Vector3(-35), ship->BoundingBox.getMinimum());
    // The node's fixed box is larger than the unit's own: 55 against 35. The two must not be used
    // for each other.
    EXPECT_EQ(Ogre::Vector3(55), OgreExt::NodeBounds::getFixedAABB(ship->mUnitNode).getMaximum());
}
