// Mission scripts change how the staged battle's units behave (links,
// movement, speeds, aim, fire, visibility, reloads, kamikaze dives, bombs)
// and place terrain objects on the sample island; Lua runs between frames
// as a mission script runs.

#include "StagedScriptFixture.h"
#include "TLSceneChecks.h"

#include "AINode.h"
#include "OgreExt/Math.h"
#include "StringUtils.h"
#include "TLAISupervisor.h"
#include "TLAirUnit.h"
#include "TLAirstripUnit.h"
#include "TLScriptFunctions.h"
#include "TLTerrainManager.h"
#include "TLTerrainPiece.h"
#include "TLUnitAmmo.h"
#include "TLPlaneUnitData.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TLUnitMeshComponent.h"

#include "OgreExt/CursorOverlay.h"

#include <OgreEntity.h>
#include <OgreOverlay.h>
#include <OgreRenderWindow.h>
#include <OgreHardwareBuffer.h>
#include <OgreMesh.h>
#include <OgreSubMesh.h>
#include <OgreSceneNode.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace
{
// Kept in ascending name order, because the expected strings are compared whole with what
// unitsWhere joins in this order. Units that a test adds later, such as a bunker or a carrier, are
// not in it.
const std::vector<std::string> UNITS = {"Bomber1",  "Bomber2",  "Cruiser1",    "Destroyer1",  "Destroyer2", "Destroyer3",
                                        "Divebomber1", "Divebomber2", "Fighter1", "Fighter2", "Fighter3", "Fighter4"};

// Adds lookups by unit name to the staged battle, so that each test can run a Lua call and then
// compare the native state it left behind. The helpers keep nothing between calls and read the
// live units each time.
class TacticLevelUnitBehaviourScriptTest : public StagedScriptFixture
{
protected:
    // The name must belong to a unit that exists, since the pointer is dereferenced without a
    // check. Tests that create units through Lua first assert that the script passed.
    TLUnit& unit(const std::string& name) const { return *units().getUnit(name); }
    TLScriptFunctions& facade() const { return *game.level->getScriptFunctions(); }
    // The sample units that pass the test, in name order.
    template <class Test>
    std::string unitsWhere(Test test) const
    {
        // A space goes only between names, so two matches give "Fighter1 Fighter2" with no
        // trailing blank, and no match gives "", which the tests use to say that no staged unit is
        // affected.
        std::string names;
        for (const std::string& name : UNITS)
            if (test(unit(name)))
                names += (names.empty() ? "" : " ") + name;
        return names;
    }
    // The entity's model vertices where its node puts them in the world.
    static std::vector<Ogre::Vector3> worldVertices(const Ogre::Entity& entity)
    {
        std::vector<Ogre::Vector3> points;
        // The full transform includes the parents' position, rotation and scale, so the points can
        // be compared directly with terrain heights in the world. The entity must be attached to a
        // scene node.
        const Ogre::Matrix4 world = entity.getParentSceneNode()->_getFullTransform();
        const Ogre::Mesh& mesh = *entity.getMesh();
        // The shared vertices are null when every submesh owns its data, which is why the loop
        // below skips null entries.
        std::vector<const Ogre::VertexData*> all = {mesh.sharedVertexData};
        // Submeshes that use the shared vertices are left out, as those are already in the list
        // and would be read twice.
        for (const Ogre::SubMesh* sub : mesh.getSubMeshes())
            if (!sub->useSharedVertices)
                all.push_back(sub->vertexData);
        for (const Ogre::VertexData* data : all)
        {
            if (data == nullptr)
                continue;
            const Ogre::VertexElement* position = data->vertexDeclaration->findElementBySemantic(Ogre::VES_POSITION);
            // A vertex declaration may spread its elements over several buffers, so the buffer is
            // taken from the source that holds the position.
            const Ogre::HardwareVertexBufferSharedPtr buffer = data->vertexBufferBinding->getBuffer(position->getSource());
            // The guard unlocks the buffer at the end of each pass, also when the loop is left
            // early.
            Ogre::HardwareBufferLockGuard lock(buffer, Ogre::HardwareBuffer::HBL_READ_ONLY);
            // The data may begin partway into a buffer, so the start is moved by whole vertices:
            // with a vertexStart of 10 and 32-byte vertices, reading begins at byte 320.
            auto* base = static_cast<unsigned char*>(lock.pData) + data->vertexStart * buffer->getVertexSize();
            for (size_t i = 0; i < data->vertexCount; ++i, base += buffer->getVertexSize())
            {
                float* xyz = nullptr;
                // Adds the position element's offset within the vertex to base. The step from
                // vertex to vertex stays the full vertex size, whatever else is stored beside the
                // position.
                position->baseVertexPointerToElement(base, &xyz);
                points.push_back(world * Ogre::Vector3(xyz[0], xyz[1], xyz[2]));
            }
        }
        return points;
    }
    // The first airstrip mounted on the named unit.
    TLAirstripUnit* deckOn(const std::string& ship) const
    {
        // An airstrip is a unit of its own in the manager's list, tied to its ship through the
        // parent chain. The search therefore compares the name of each unit's topmost parent, and
        // gives null when the ship is unknown or carries no airstrip.
        for (const auto& [name, held] : units().getUnits())
        {
            const TLUnit* top = held->getTopParent();
            if (top != nullptr && top->Name == ship)
                if (auto* strip = dynamic_cast<TLAirstripUnit*>(held.get()))
                    return strip;
        }
        return nullptr;
    }
    // The airstrip's parked planes by name, as it walks them.
    static std::string parkedOn(const TLAirstripUnit& strip)
    {
        // Unlike unitsWhere, this leaves a space after every name. The hangar test relies on that
        // twice: it counts spaces to count planes, and its Lua function builds text of the same
        // form for comparison.
        std::string names;
        for (const auto& [name, record] : strip.ControlledUnits)
            if (record->UnitState == 3)
                names += name + " ";
        return names;
    }
    // Null comes back for a missing part, for a part that is no mesh component and for a mesh
    // component without an entity, so one null check by the caller covers all three.
    static Ogre::Entity* entityOf(const TLUnit& unit, const std::string& part)
    {
        auto* mesh = dynamic_cast<TLUnitMeshComponent*>(unit.getComponent(part));
        return mesh != nullptr ? mesh->mEntity : nullptr;
    }
};
}

TEST_F(TacticLevelUnitBehaviourScriptTest, linksAreListedFromKeyZeroAndEachRemovalEmptiesWhatItNames)
{
    // A to B is added twice on purpose: the list must hold B once, so C comes at key 1 and key 2
    // is nil. The D to E link is there to show that removing the links from A leaves other units'
    // links alone.
    script->run("tl_add_link_units ('A', 'B') tl_add_link_units ('A', 'B') tl_add_link_units ('A', 'C') "
                "local l = tl_get_link_units ('A') "
                "check (l[0] == 'B' and l[1] == 'C' and l[2] == nil, 'links ' .. tostring (l[0]) .. tostring (l[1])) "
                "check (tl_is_exist_link ('A', 'B') and not tl_is_exist_link ('B', 'A'), 'direction') "
                "tl_remove_link ('A', 'B') "
                "check (not tl_is_exist_link ('A', 'B') and tl_is_exist_link ('A', 'C'), 'remove one') "
                "tl_add_link_units ('D', 'E') tl_remove_all_links_from ('A') "
                "check (next (tl_get_link_units ('A')) == nil and tl_is_exist_link ('D', 'E'), 'remove from A') "
                "tl_remove_all_links () "
                "check (next (tl_get_link_units ('D')) == nil, 'remove all')");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The Lua checks see only the units they ask about. This looks at the whole native container,
    // which must hold nothing after the last removal.
    EXPECT_TRUE(units().LinkBetweenUnits.empty());
}

TEST_F(TacticLevelUnitBehaviourScriptTest, noMoveReachesTheNamedSideTypeOrUnit)
{
    const std::string fighter = unit("Fighter1").TemplateName;
    struct Case
    {
        std::string call;
        const char* stopped;
    };
    // Player -1 reaches both sides, and leaving out the type reaches every type. The two fighter
    // cases differ only in the player, so they show that the side narrows the set within one
    // template.
    const Case cases[] = {
        {"tl_set_fool_no_move_for_units (-1, true, '" + fighter + "')", "Fighter1 Fighter2"},
        {"tl_set_fool_no_move_for_units (1, true, '" + fighter + "')", "Fighter3 Fighter4"},
        {"tl_set_fool_no_move_for_units (-1, true)",
         "Bomber1 Bomber2 Cruiser1 Destroyer1 Destroyer2 Destroyer3 Divebomber1 Divebomber2 Fighter1 Fighter2 "
         "Fighter3 Fighter4"},
        {"tl_set_fool_no_move_for_unit ('Destroyer1', true)", "Destroyer1"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        // The flag is first cleared for everybody, because it outlasts the call. Without that, the
        // second case would still find Fighter1 and Fighter2 stopped by the first.
        script->run("tl_set_fool_no_move_for_units (-1, false) " + c.call);
        EXPECT_EQ(c.stopped, unitsWhere([](const TLUnit& u) { return u.FoolCannotMove; }));
    }
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(5));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, speedsFollowTheModeAndAnUnknownModeOnlyLogs)
{
    TLUnit& first = unit("Destroyer1");
    TLUnit& second = unit("Destroyer2");
    // One call carries several names separated by '|', and both ships are checked to show that the
    // list is split. The mode is given in upper case here and in lower case below, and both must
    // work.
    script->run("tl_change_units_speed ('Destroyer1|Destroyer2', 'MAX')");
    EXPECT_FLOAT_EQ(first.getMaxSpeed(), first.getSpeed());
    EXPECT_FLOAT_EQ(second.getMaxSpeed(), second.getSpeed());
    script->run("tl_change_units_speed ('Destroyer1|Destroyer2', 'min')");
    EXPECT_FLOAT_EQ(first.getMinSpeed(), first.getSpeed());
    EXPECT_FLOAT_EQ(second.getMinSpeed(), second.getSpeed());
    // In this mode the number becomes the speed itself, not a share of the maximum.
    script->run("tl_change_units_speed ('Destroyer1', 'set', 0.1)");
    EXPECT_FLOAT_EQ(0.1f, first.getSpeed());
    // 'speed' is no known mode, so the 5 must be ignored: the ship keeps the 0.1 set just before,
    // and the log is the only trace of the call.
    script->run("tl_change_units_speed ('Destroyer1', 'speed', 5)");
    EXPECT_FLOAT_EQ(0.1f, first.getSpeed());
    EXPECT_NE(std::string::npos, game.installation.log().find("aMode == modeof_unknown"));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitBehaviourScriptTest, aimFireVisibilityAndReloadReachThePlayerTheyName)
{
    const std::string fighter = unit("Fighter1").TemplateName;
    script->run("tl_set_fool_koef_for_units (1, 0.5)");
    // Comparing floats with == is exact here, since 0.5 has an exact binary form and passes from
    // Lua's number to a float unchanged.
    EXPECT_EQ("Destroyer2 Destroyer3 Divebomber1 Divebomber2 Fighter3 Fighter4",
              unitsWhere([](const TLUnit& u) { return u.FoolKoef == 0.5f; }));
    script->run("tl_set_units_can_fire (0, false)");
    EXPECT_EQ("Bomber1 Bomber2 Cruiser1 Destroyer1 Fighter1 Fighter2",
              unitsWhere([](const TLUnit& u) { return !u.canFire(); }));
    // The first call gives fire back to player 0's units, which would otherwise still be listed.
    // The second may then stop ground units only, and as the staged list has none of them, the
    // result must be empty.
    script->run("tl_set_units_can_fire (-1, true) tl_set_ground_units_fire (-1, false)");
    EXPECT_EQ("", unitsWhere([](const TLUnit& u) { return !u.canFire(); }));
    script->run("tl_set_autoreload_guns_for_units (1, '" + fighter + "', true)");
    EXPECT_EQ("Fighter3 Fighter4", unitsWhere([](const TLUnit& u) { return u.AutoReloadGuns; }));

    script->run("tl_set_visible_units (1, false)");
    // A unit counts as hidden only when both flags have changed: it is inactive and can no longer
    // be selected. Hiding that changed just one of them would fail the list below.
    const auto hidden = [](const TLUnit& u) {
        return (u.Flags & TLUnit::UF_INACTIVE) != 0 && (u.Flags & TLUnit::UF_SELECTABLE) == 0;
    };
    EXPECT_EQ("Destroyer2 Destroyer3 Divebomber1 Divebomber2 Fighter3 Fighter4", unitsWhere(hidden));
    // Frames run while the side is hidden and again after it returns, so that the battle's update
    // meets the units in both states.
    EXPECT_TRUE(frames(3));
    script->run("tl_set_visible_units (1, true)");
    EXPECT_EQ("", unitsWhere(hidden));
    EXPECT_TRUE(frames(3));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitBehaviourScriptTest, planesAnswerForTheirDivesAndBombs)
{
    auto* bomber = dynamic_cast<TLAirUnit*>(&unit("Bomber1"));
    ASSERT_NE(nullptr, bomber);
    // The drop call takes the rack first and the bay second, so (false, true) must leave the rack
    // off and the bay on. kinds and on_rack are Lua globals rather than locals so that the C++
    // side can read them afterwards.
    script->run("tl_set_air_kamikadze ('Fighter1', true) "
                "check (tl_get_air_kamikadze ('Fighter1') == true, 'fighter') "
                "check (tl_get_air_kamikadze ('Destroyer1') == false, 'not a plane') "
                "tl_set_self_damaging (true) tl_set_player_damage_multiplier (0.5) "
                "set_drop_bomb_from ('Bomber1', false, true) "
                "kinds = get_diff_bombs_count ('Bomber1') on_rack = is_bomb_on_rack ('Bomber1')");
    EXPECT_TRUE(units().SelfDamaging);
    EXPECT_EQ(0.5f, units().PlayerDamageMultiplier);
    EXPECT_FALSE(bomber->DropBombFromRack);
    EXPECT_TRUE(bomber->DropBombFromBay);
    const TLUnitAmmo* ammo = bomber->findAmmo();
    // The expected number comes from the bomber's own ammunition instead of a constant, so the
    // test follows the sample data. A plane without ammunition counts as zero kinds.
    const int kinds = ammo != nullptr ? static_cast<int>(ammo->availableBombs.size()) : 0;
    EXPECT_EQ(kinds, script->global("kinds").getNumber());
    // A bomb is on the rack when the plane's data has a port group for the bomb currently
    // selected. Missing ammunition or plane data makes the answer false, and the order of the
    // tests keeps null pointers from being read.
    const bool onRack = ammo != nullptr && bomber->getPlaneData() != nullptr &&
                        bomber->getPlaneData()->portGroups.count(ammo->CurrentAvailableBomb) != 0;
    EXPECT_EQ(onRack, script->global("on_rack").getBoolean());
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(5));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, terrainObjectsStandOnTheIslandOrFollowItsRelief)
{
    // Type 1 sets the bunker on the ground: height 0 is passed, but its y must equal the terrain
    // height at its x and z. An unknown piece gives nil and leaves no unit behind. Asking again
    // for 'Bunker1' at -50, 70 gives back the unit at its first place.
    script->run("placed = tl_create_terrain_object ('sample_bunker', 'Bunker1', 'isle', 1, 10, 0, 20) "
                "check (placed ~= nil, 'no bunker') "
                "local p = placed:get_position () "
                "check (math.abs (p.y - tl_get_height_at (p.x, p.z)) < 0.01, "
                "  'bunker at ' .. p.y .. ', ground ' .. tl_get_height_at (p.x, p.z)) "
                "check (tl_create_terrain_object ('sample_bunker', 'Nowhere', 'no_isle', 1, 0, 0, 0) == nil, "
                "  'unknown piece') "
                "check (tl_get_unit ('Nowhere') == nil, 'a unit without a piece') "
                "again = tl_create_terrain_object ('sample_bunker', 'Bunker1', 'isle', 1, -50, 0, 70) "
                "local q = again:get_position () "
                "check (q.x == p.x and q.y == p.y and q.z == p.z, 'the existing unit moved')");
    EXPECT_FALSE(facade().isUnitBoundsFixed());
    // Type 0 makes the object follow the relief. Two are placed on different ground so that their
    // meshes can be compared.
    script->run("tl_create_terrain_object ('sample_bunker', 'Draped1', 'isle', 0, 10, 0, 20) "
                "tl_create_terrain_object ('sample_bunker', 'Draped2', 'isle', 0, -40, 0, 60)");
    EXPECT_FALSE(facade().isUnitBoundsFixed());
    // This must stop the test on failure, since the lookups below dereference units that exist
    // only if the script created them.
    ASSERT_TRUE(script->passed()) << script->failures();
    const Ogre::Entity* first = entityOf(unit("Draped1"), "Hull");
    const Ogre::Entity* second = entityOf(unit("Draped2"), "Hull");
    const Ogre::Entity* placed = entityOf(unit("Bunker1"), "Hull");
    ASSERT_TRUE(first != nullptr && second != nullptr && placed != nullptr);
    // Each draped object needs a mesh of its own, because its vertices are shaped to the ground
    // beneath it. The bunker standing on the island keeps the model's shared mesh.
    EXPECT_NE(first->getMesh(), second->getMesh());
    EXPECT_EQ("sample_destroyer.mesh", placed->getMesh()->getName());
    const TLTerrainPiece* isle = theTLTerrainManager->findPiece("isle");
    ASSERT_NE(nullptr, isle);
    for (const Ogre::Entity* draped : {first, second})
    {
        EXPECT_FALSE(draped->getCastShadows());
        EXPECT_EQ(44, draped->getRenderQueueGroup());
        int probed = 0;
        for (const Ogre::Vector3& vertex : worldVertices(*draped))
        {
            // A vertex right on a sample's edge may read either sample.
            Ogre::Matrix4 toWorld;
            isle->getWorldTransform(&toWorld);
            // Terrain samples meet at whole numbers in the piece's own space, so the vertex is
            // brought back into that space before its distance to an edge is measured.
            const Ogre::Vector3 local = toWorld.inverse() * vertex;
            // Rounding could put such a vertex on either side of the edge and so read another
            // height. A local x of 12.004 is skipped, while 12.3 is probed if z is clear of an
            // edge too.
            if (std::abs(local.x - std::round(local.x)) < 0.01f || std::abs(local.z - std::round(local.z)) < 0.01f)
                continue;
            bool found = false;
            const float ground = isle->getHeightAt(vertex, found);
            ASSERT_TRUE(found) << vertex;
            // Every probed vertex lies half a local unit above the ground, whatever height it had
            // in the model. The lift grows with the piece's vertical scale: at a scale of 2 it is
            // 1.0 in the world.
            EXPECT_NEAR(ground + 0.5f * isle->getSceneNode()->_getDerivedScale().y, vertex.y, 0.01f) << vertex;
            ++probed;
        }
        // Guards against an empty proof: if nearly all vertices were skipped as lying on edges,
        // the loop would pass without having compared anything.
        EXPECT_GE(probed, 4);
    }
    EXPECT_TRUE(frames(5));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, aHiddenSideLeavesTheSeaBareUntilItIsShownAgain)
{
    // The ship's position is read once and the camera is aimed at it once, so the ship has to stay
    // there while the pictures before, during and after hiding are compared.
    game.level->sendSetPause(true);
    // The cursor is drawn over the scene and could cover the very point whose colour is read.
    OgreExt::CursorOverlay::getSingletonPtr()->getOverlay()->hide();
    Ogre::Camera& camera = *game.level->getCamera();
    const Ogre::Vector3 ship = unit("Destroyer2").getPosition();
    lookDownOn(camera, ship, 400.0f);
    // A frame is drawn before each reading, so the colour reflects the flags the script has just
    // changed. The check is an EXPECT because a fatal assertion cannot be used in a lambda that
    // returns a value.
    const auto seen = [&] {
        EXPECT_TRUE(game.frame());
        return Frame(game.window()).at(camera, ship);
    };
    const Ogre::ColourValue shown = seen();
    // If the ship were out of view from the start, finding the sea colour after hiding it would
    // prove nothing.
    ASSERT_FALSE(shows(shown, SEA_COLOUR)) << "the destroyer is not in the picture";
    // The environment variable lets whoever runs the test choose where the picture is kept.
    // Without it the file goes into the test's own installation.
    const char* before = std::getenv("QM_SHOWN_SIDE_PICTURE");
    game.window().writeContentsToFile(before != nullptr ? before : game.installation.path("shown_side.png").string());

    script->run("tl_set_visible_units (1, false)");
    EXPECT_TRUE(shows(seen(), SEA_COLOUR));
    const char* wanted = std::getenv("QM_HIDDEN_SIDE_PICTURE");
    game.window().writeContentsToFile(wanted != nullptr ? wanted
                                                        : game.installation.path("hidden_side.png").string());
    // Player 0's units stay: only the named side goes.
    EXPECT_EQ(0u, unit("Destroyer1").Flags & TLUnit::UF_INACTIVE);

    script->run("tl_set_visible_units (1, true)");
    // Compared with the colour read at the start and not merely with "no longer sea", so the ship
    // itself must be back in the picture.
    EXPECT_TRUE(shows(seen(), shown));
    EXPECT_TRUE(script->passed()) << script->failures();
}

TEST_F(TacticLevelUnitBehaviourScriptTest, hostileArgumentsAreLoggedAndTheBattleGoesOn)
{
    // Killed before the script runs, so that the speed and kamikaze calls below name a unit that
    // is already dead.
    TLUnit& dead = unit("Destroyer3");
    dead.setHealthWithComponents(0.0f);
    dead.makeMeDead(false, "killed by the test", -1, 0);
    const float speed = unit("Destroyer1").getSpeed();
    // 1e39 fits Lua's number but exceeds the float range of about 3.4e38, so it would become
    // infinite. 0/0 gives NaN and -1/0 minus infinity. The players and types of 1e300 lie outside
    // any integer range, and the long strings test the splitting and lookup of names.
    script->run("tl_change_units_speed (string.rep ('|', 100000) .. 'Destroyer3', 'max') "
                "tl_change_units_speed ('Destroyer1', 'set', 1e39) "
                "tl_set_fool_koef_for_units (-1, 0/0) tl_set_player_damage_multiplier (-1/0) "
                "tl_set_fool_no_move_for_units (1e300, true, 'All') tl_set_autoreload_guns_for_units (-1e300, '', true) "
                "tl_set_air_kamikadze ('Destroyer3', true) tl_set_fool_no_move_for_unit (string.rep ('x', 100000), true) "
                "check (tl_create_terrain_object ('sample_bunker', 'Far', 'isle', 1, 0/0, 0, 0) == nil, 'NaN') "
                "check (tl_create_terrain_object ('no_template', 'None', 'isle', 0, 0, 0, 0) == nil, 'template') "
                "check (tl_create_terrain_object ('sample_bunker', 'Huge', 'isle', 1e300, 1, 0, 1) ~= nil, 'type') "
                "tl_up_plane (1e300, string.rep ('x', 100000)) tl_up_plane (0/0) tl_up_plane (-1e300, 'Fighter1') "
                "tl_take_off (string.rep ('|', 100000), 'Destroyer1') tl_take_off ('Destroyer1', 'Destroyer1') "
                "check (tl_get_count_scout_on_ship (string.rep ('x', 100000)) == 0, 'count') "
                "check (next (tl_get_units_in_hangar ('')) == nil, 'an empty name')");
    EXPECT_TRUE(script->passed()) << script->failures();
    // The refused values must leave the old ones in place: the speed read before the script, and a
    // koef of 1.
    EXPECT_FLOAT_EQ(speed, unit("Destroyer1").getSpeed());
    EXPECT_EQ(1.0f, unit("Destroyer1").FoolKoef);
    EXPECT_FALSE(facade().isUnitBoundsFixed());
    const std::string log = game.installation.log();
    // Each refused number must name its own call in the log, so the lines are searched one by one
    // and a missing line is printed by itself.
    for (const char* line : {"changeSpeedForUnits: the speed is no finite number",
                             "setFoolKoefForUnits: the koef is no finite number",
                             "setPlayerDamageMultiplier: the multiplier is no finite number",
                             "createTerrainObject for sample_bunker: unit 'Far': a position that is no finite"})
        EXPECT_NE(std::string::npos, log.find(line)) << line;
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, aCarriersHangarListsCountsAndLaunchesItsParkedPlanes)
{
    AINode* node = appendNewAINode(game.level->getPlayerData(0).aiRoots);
    ASSERT_NE(nullptr, TLAISupervisor::createDefaultUnitModification("Carrier9", "SampleCarrier", 0, node,
                                                                     Ogre::Vector3(1500, 0, -3000), false, "", ""));
    ASSERT_TRUE(frames(2));
    TLAirstripUnit* deck = deckOn("Carrier9");
    ASSERT_NE(nullptr, deck);
    std::map<std::string, std::int32_t> fighters{{"SampleFighter", 2}};
    // The map gives a count for each template, so this one entry parks two fighters, which are
    // named by the game and not by the test.
    deck->addAirplanesToMe(fighters, -1);
    // The sample data has no scout's model: a dive bomber of the battle's
    // template is the third plane, parked by name.
    TLUnit* third = TLAISupervisor::createDefaultUnitModification("Divebomber9", unit("Divebomber1").TemplateName, 0,
                                                                  node, Ogre::Vector3::ZERO, false, "", "");
    ASSERT_NE(nullptr, third);
    deck->addAirplane(third);
    const std::string parked = parkedOn(*deck);
    // Each name ends in a space, so three spaces mean three parked planes. The later counts of 3
    // and 2 start from here.
    ASSERT_EQ(3, std::count(parked.begin(), parked.end(), ' ')) << parked;

    // Unlike the link list, this list starts at key 1, so # and the loop cover all of it. Both the
    // ship's and the deck's name give the hangar's planes, but the count answers only for the
    // ship. It includes every parked plane: two fighters and a dive bomber make 3.
    script->run("local function names (list) "
                "  local text = '' for i = 1, #list do text = text .. list[i]:get_name () .. ' ' end "
                "  return text end "
                "local list = tl_get_units_in_hangar ('Carrier9') "
                "check (list[0] == nil, 'the list starts at key 1') "
                "on_ship = names (list) on_deck = names (tl_get_units_in_hangar ('" + deck->Name + "')) "
                "count = tl_get_count_scout_on_ship ('Carrier9') "
                "check (next (tl_get_units_in_hangar ('Destroyer1')) == nil, 'a ship without an airstrip') "
                "check (next (tl_get_units_in_hangar ('Nobody')) == nil, 'no such unit') "
                "check (tl_get_count_scout_on_ship ('" + deck->Name + "') == 0, 'the deck is no ship') "
                "check (tl_get_count_scout_on_ship ('Destroyer1') == 0 and tl_get_count_scout_on_ship ('Nobody') == 0, "
                "  'nothing parked') "
                // Nothing leaves for a plane parked elsewhere or a strip that is not there.
                "tl_take_off ('Carrier9', 'Fighter1') tl_take_off ('Nobody', 'Divebomber9') tl_take_off ('Destroyer1', 'Divebomber9') "
                "check (tl_get_count_scout_on_ship ('Carrier9') == 3, 'a launch of nothing parked') "
                "tl_take_off ('Carrier9', 'Divebomber9') "
                "after = names (tl_get_units_in_hangar ('Carrier9')) "
                "count_after = tl_get_count_scout_on_ship ('Carrier9')");
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_EQ(parked, script->global("on_ship").getString());
    EXPECT_EQ(parked, script->global("on_deck").getString());
    EXPECT_EQ(3, script->global("count").getNumber());
    // The bomber's record passes to the take-off; the fighters stay parked.
    EXPECT_EQ(4, deck->ControlledUnits.at("Divebomber9")->UnitState);
    EXPECT_EQ(2, script->global("count_after").getNumber());
    EXPECT_EQ(parkedOn(*deck), script->global("after").getString());
    EXPECT_EQ(std::string::npos, parkedOn(*deck).find("Divebomber9"));
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, aWaitingPlaneGoesUpOnlyForItsOwnPlayer)
{
    const auto waits = [this](const std::string& name) {
        return compareNoCase(unit(name).UntiStatusString, "JustStay");
    };
    for (const char* name : {"Fighter1", "Fighter3"})
        unit(name).setStatusString("JustStay");
    // The cases below treat player 0 as the local side and player 1 as the enemy, which holds only
    // if this is so.
    ASSERT_EQ(0, game.level->getMyPlayerNum());
    struct Case
    {
        const char* call;
        const char* waiting;   // the fighters still waiting after it
        // How many numbers the call takes from the synchronised random sequence. Naming a plane
        // takes none, while leaving the choice open takes one, even when nobody waits.
        int draws;
    };
    const Case cases[] = {
        {"tl_up_plane (1, 'Fighter1')", "Fighter1 Fighter3", 0},   // not player 1's
        {"tl_up_plane (0, 'Fighter2')", "Fighter1 Fighter3", 0},   // not waiting
        {"tl_up_plane (0, 'Fighter1')", "Fighter3", 0},
        {"tl_up_plane (-1)", "Fighter3", 1},
        {"tl_up_plane (0, '')", "Fighter3", 1},                    // nobody of mine waits
        {"tl_up_plane (1)", "", 1},                               // the enemy's waiting fighter
    };
    // The cases build on each other and must keep their order: Fighter1 leaves in the third, so
    // the next two find none of player 0's planes waiting, and Fighter3 remains for the last.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call);
        const std::uint16_t before = OgreExt::Math::GetRandomPos();
        script->run(c.call);
        // The cast keeps the difference right when the 16-bit position wraps: from 65535 to 0 the
        // subtraction gives -65535, which becomes 1.
        EXPECT_EQ(c.draws, static_cast<std::uint16_t>(OgreExt::Math::GetRandomPos() - before));
        std::string waiting;
        for (const char* name : {"Fighter1", "Fighter2", "Fighter3", "Fighter4"})
            if (waits(name))
                waiting += (waiting.empty() ? "" : " ") + std::string(name);
        EXPECT_EQ(c.waiting, waiting);
    }
    // Of two of mine waiting, the synchronised draw picks which goes up.
    for (const char* name : {"Fighter1", "Fighter2"})
        unit(name).setStatusString("JustStay");
    // The draw is read ahead and the position then set back, so the script call gets the same
    // number. A draw of 0.3 sends up Fighter1, one of 0.7 sends up Fighter2.
    const std::uint16_t place = OgreExt::Math::GetRandomPos();
    const bool second = OgreExt::Math::UnitRandom() >= 0.5f;
    OgreExt::Math::SetRandomPos(place);
    script->run("tl_up_plane (0)");
    EXPECT_EQ(second, waits("Fighter1"));
    EXPECT_NE(second, waits("Fighter2"));
    // The fighter that was not drawn is still waiting, so its status is reset before the closing
    // frames run.
    unit(second ? "Fighter1" : "Fighter2").setStatusString("default");
    // Sent up, a plane is off its wheels.
    for (const char* name : {"Fighter1", "Fighter3"})
    {
        const auto* plane = dynamic_cast<const TLAirUnit*>(&unit(name));
        ASSERT_NE(nullptr, plane);
        EXPECT_EQ(0, plane->AirMode) << name;
    }
    EXPECT_TRUE(script->passed()) << script->failures();
    EXPECT_TRUE(frames(10));
}

TEST_F(TacticLevelUnitBehaviourScriptTest, groundFireStopsTheGroundUnitsAlone)
{
    script->run("check (tl_create_terrain_object ('sample_bunker', 'Bunker2', 'isle', 1, 10, 0, 20) ~= nil, 'bunker')");
    ASSERT_TRUE(script->passed()) << script->failures();
    // Both conditions are checked first, so that the bunker's silence after the call can only come
    // from the call.
    ASSERT_TRUE(unit("Bunker2").isGround());
    ASSERT_TRUE(unit("Bunker2").canFire());
    script->run("tl_set_ground_units_fire (-1, false)");
    EXPECT_FALSE(unit("Bunker2").canFire());
    // The bunker is not in the staged list, so an empty result here means that no ship or plane
    // lost its fire along with it.
    EXPECT_EQ("", unitsWhere([](const TLUnit& u) { return !u.canFire(); }));
    script->run("tl_set_ground_units_fire (-1, true)");
    EXPECT_TRUE(unit("Bunker2").canFire());
    EXPECT_TRUE(frames(3));
}
