/*
 * Checks how a dive bomber's weapon rack is built, emptied, saved and loaded again. A helper makes
 * the aircraft through the unit manager and the AI's build step and then hangs the asked rack
 * variant, so a test starts from a loaded machine. Releases go through the unit's ammo, and the
 * tests compare the three records that must agree afterwards: the ammo count, the hung pieces with
 * their groups, and which part models are visible. The save tests write a unit to a node, load
 * that node into a second bomber and expect both to go on alike. Host, resource provider and side
 * modifications are shared by the whole process, so the fixture sets them up before a unit is
 * made.
 */
#include "OgreResourceProvider.h"
#include "QMCC.h"
#include "RackTestSupport.h"
#include "TLDynamicModelManager.h"
#include "TLGravityUnitController.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLUnitAmmo.h"
#include "TLUnitControllerManager.h"
#include "TLUnitSceneComponent.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace
{
// The shipped dive bomber with its rack file, bombs and drop tank, built as
// the AI builds it; its bombs fall as the shipped bomb template.
class SampleDivebomberRackTest : public PlaneFixture
{
protected:
    // The host gets its game parameters and the parent node before it is installed, because its
    // createUnit returns without making anything while the parent is null, and every release would
    // then come back empty. The arcade model and the gravity controller are registered for the
    // aircraft and its falling bombs. The rack rotation is shared by all aircraft, so it is
    // restarted here to keep one test from shifting the next.
    SampleDivebomberRackTest()
    {
        setResourceProvider(&archives);
        OgreExt::addCommonArchiveEx(QM_DATA_DIR "/arch0000/units", "FileSystem");
        OgreExt::addCommonArchiveEx(QM_UNIT_SAMPLES, "FileSystem");
        rackHost.gameParams =
            ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/params/GameParams.xml"));
        rackHost.parent = unitRoot;
        TLUnitHost::install(&rackHost);
        shipped = ObjectAttributeRef(QMCC::restoreObject(QM_DATA_DIR "/arch0000/units/OEModifications.xml"));
        TLAISupervisor::setSideModifications(0, shipped);
        models.registerModel(SharedRef<TLDynamicModel>(new TLPlaneArcadeDynamicModel()));
        controllers.registerController(SharedRef<TLUnitController>(new TLGravityUnitController()));
        TLPlaneUnitData::restartRackRotation();
    }
    // The order matters. The units and their manager belong to the base fixture and would outlive
    // this class's members, so they are let go first, while the rack host, models and controllers
    // still exist. Only then does the base's host go back in, and the resource provider is cleared
    // because it points at a member about to be destroyed.
    ~SampleDivebomberRackTest() override
    {
        kept.clear();
        manager.reset();
        TLUnitHost::install(&planeHost);
        setResourceProvider(nullptr);
    }

    // Builds one bomber at 1200 up, flying along X at 90, with the given rack variant. The name
    // must differ from that of other living units, since bombers stay alive until the fixture
    // ends.
    TLUnit& bomber(const std::string& name, std::int32_t variant)
    {
        const TLUnitRef unit = manager->instantiate(unitRoot, "SampleDivebomber", name, true);
        EXPECT_TRUE(unit);
        unit->Flags |= TLUnit::UF_IS_PLANE;
        unit->PlayerID = 0;
        unit->setMaxHealth(100.0f);
        unit->setPosition(Ogre::Vector3(0, 1200, 0));
        unit->Speed = Ogre::Vector3(90, 0, 0);
        // The caller only gets a plain reference, so this entry is what keeps the unit alive after
        // the local one goes.
        kept.push_back(unit);
        AINode* node = appendNewAINode(roots)->addChild(unit.get());
        TLAISupervisor::buildUnit(shipped, "Airplanes.SampleDivebomber.Prototype", node, true, std::string());
        TLPlaneUnitData* data = unit->getPlaneData();
        EXPECT_NE(nullptr, data);
        // EXPECT_NE above records a failure but does not stop the function, hence the second null
        // check before the rack is built.
        const bool built = data != nullptr && data->createWeaponRack(variant, ObjectAttributeRef());
        EXPECT_TRUE(built);
        return *unit;
    }
    // A part that does not exist, or that is no scene component, counts as hidden: the cast then
    // yields null. A test that needs the part to exist must check that separately.
    static bool isShown(const TLUnit& unit, const std::string& part)
    {
        const auto* scene = dynamic_cast<const TLUnitSceneComponent*>(unit.getComponent(part));
        return scene != nullptr && scene->mVisible;
    }

    RackTestHost rackHost;
    OgreResourceProvider archives;
    ObjectAttributeRef shipped;
    TLDynamicModelManager models;
    TLUnitControllerManager controllers;
};
}

TEST_F(SampleDivebomberRackTest, variantOneHangsTwoBombsOnEachPylonInTwoReleaseGroups)
{
    TLUnit& unit = bomber("Stuka", 1);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    EXPECT_EQ(2u, data.rackComponents.size());
    EXPECT_TRUE(data.hullHolder);
    // ASSERT rather than EXPECT, because the next lines index both groups and would read past the
    // end of a shorter list.
    ASSERT_EQ(2u, data.portGroups.at("sample_bomb").size());
    EXPECT_EQ(2u, data.portGroups.at("sample_bomb")[0].size());
    EXPECT_EQ(2u, data.portGroups.at("sample_bomb")[1].size());
    EXPECT_EQ(4, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ("sample_bomb", unit.getAmmo()->CurrentAvailableBomb);
    EXPECT_EQ(TLUnitAmmo::AK_BOMB, unit.getAmmo()->CurrentAmmoType);
    for (const auto& entry : data.pieces)
        EXPECT_TRUE(isShown(unit, entry.first)) << entry.first;
    // Four bombs of 250 make 1000. The line below does the same for the drag-like share of 0.4
    // each, 1.6 in all.
    EXPECT_FLOAT_EQ(4 * 250.0f, data.staticValues.ammoMass);
    EXPECT_FLOAT_EQ(4 * 0.4f, data.staticValues.weaponsEpr);
    // No aerodynamic part: the template's "InertiaMoments" (3, 6, 4) carry
    // the moments of the bombs of 250 kg at (1, -1.1, ±1.5) and
    // (-0.2, -1.1, ±1.5), each with its own twelfth.
    const float own = 0.083333336f;
    // Each bomb adds its mass times the squared distance from the axis, so for X the squares of
    // its Y and Z offsets count: 1.21 + 2.25. With the own share that gives 3 + 1000 * 3.5433,
    // about 3546.3. The front and rear pairs differ only in X, which is why Y and Z need two
    // terms; they come to about 2859.3 and 1817.3.
    const Ogre::Vector3 expected(3 + 4 * 250 * (1.21f + 2.25f + own),
                                 6 + 2 * 250 * (2.25f + 1 + own) + 2 * 250 * (2.25f + 0.04f + own),
                                 4 + 2 * 250 * (1 + 1.21f + own) + 2 * 250 * (0.04f + 1.21f + own));
    EXPECT_TRUE(data.staticValues.inertiaMoments.positionEquals(expected, 0.1f)) << data.staticValues.inertiaMoments;
}

TEST_F(SampleDivebomberRackTest, theLoadedBomberTurnsAtFiniteRates)
{
    TLUnit& unit = bomber("Stuka", 1);
    TLPlaneUnitData& data = *unit.getPlaneData();
    // Rolling, pitching and yawing: the damping divides by the moments.
    const Ogre::Vector3 start(0.3f, 0.2f, 0.1f);
    data.rigidBody.angularVelocity = start;
    // The model is stepped directly below, so the test first makes sure that it is the one the
    // bomber really flies on.
    TLDynamicModel* arcade = models.getModel("DMPlaneArcade").get();
    ASSERT_EQ(arcade, unit.getDynamicModel());
    for (int step = 0; step < 20; ++step)
        arcade->updateUnit(&unit, 0.03f);
    const Ogre::Vector3& omega = data.rigidBody.angularVelocity;
    for (int axis = 0; axis < 3; ++axis)
    {
        // The finite check cannot be dropped in favour of the next one: a NaN differs from every
        // number, so it would pass as a changed rate.
        EXPECT_TRUE(std::isfinite(omega[axis])) << axis;
        EXPECT_NE(start[axis], omega[axis]) << axis;
    }
}

TEST_F(SampleDivebomberRackTest, variantTwoHangsABombAndADropTankThatAddsFuel)
{
    TLUnit& unit = bomber("Stuka", 2);
    const TLPlaneUnitData& data = *unit.getPlaneData();
    // Two pieces hang but only one is ammunition. The tank takes a place on the rack, counts zero
    // as ammo and shows up as 250 of extra fuel instead.
    EXPECT_EQ(2u, data.pieces.size());
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ(0, unit.getAmmo()->getAmmoCount("sample_droptank_Fuel"));
    EXPECT_FLOAT_EQ(250.0f, data.extraFuel);
}

TEST_F(SampleDivebomberRackTest, bombsLeaveFromTheFullerGroupAtTheirPiecesAndTheirModelsGo)
{
    TLUnit& unit = bomber("Stuka", 1);
    // With the nose tilted, a piece's offset in the world differs from its offset on the aircraft.
    // A release that added the unturned offset would miss the expected place.
    unit.getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(-20), Ogre::Vector3::UNIT_Z));
    // The derived positions read below are cached by the scene nodes, so they are refreshed after
    // the turn.
    unit.getSceneNode()->_update(true, false);
    TLPlaneUnitData& data = *unit.getPlaneData();
    // A copy on purpose: releases shorten the live groups, and the indices in the expected order
    // refer to the full ones.
    const std::vector<std::vector<std::string>> groups = data.portGroups.at("sample_bomb");
    struct Expected
    {
        std::size_t group;
        std::size_t index;
    };
    // Both groups full: the first; then the other, now the fuller; then the first again.
    const Expected order[] = {{0, 0}, {1, 0}, {0, 1}};
    // The group sizes run from 2 and 2 through 1 and 2, then 1 and 1, to 0 and 1, which leaves the
    // single bomb counted at the end.
    for (const Expected& next : order)
    {
        const std::string piece = groups[next.group][next.index];
        SCOPED_TRACE(piece);
        // Taken before the drop, since the release hides this piece and strikes it from the list.
        const Ogre::Vector3 where = unit.getComponent(piece)->getSceneNode()->_getDerivedPosition();
        TLUnit* bomb = unit.getAmmo()->dropAmmo("sample_bomb");
        ASSERT_NE(nullptr, bomb);
        EXPECT_TRUE(bomb->getPosition().positionEquals(where, 1e-3f)) << bomb->getPosition() << where;
        EXPECT_FALSE(isShown(unit, piece));
        EXPECT_EQ(0u, data.pieces.count(piece));
    }
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
}

// How near the camera stands decides which model a bomber shows, on one
// machine only: the bombs leave the same pieces alike with either.
TEST_F(SampleDivebomberRackTest, bombsLeaveTheirPiecesAlikeWhicheverModelTheCameraShows)
{
    // The shipped bomber has no far model of its own: its template is
    // given one once the first bomber has read it in.
    bomber("First", 1);
    const ObjectAttributeRef shippedTemplate = manager->getTemplate("SampleDivebomber");
    ASSERT_TRUE(shippedTemplate);
    getChildAttribute<StringAttribute>(getChildObject(shippedTemplate, "LOD4", true), "Mesh", true)
        ->setValue("sample_fighter.mesh");
    // Both are made after the template was changed; the first bomber served only to have the
    // template read in.
    TLUnit& nearBomber = bomber("Near", 1);
    TLUnit& farBomber = bomber("Far", 1);
    for (TLUnit* unit : {&nearBomber, &farBomber})
    {
        // The two share one pose, so any difference between their bombs can only come from the
        // model shown.
        unit->setPosition(Ogre::Vector3(300, 1200, -500));
        unit->getSceneNode()->setOrientation(Ogre::Quaternion(Ogre::Degree(-20), Ogre::Vector3::UNIT_Z)
                                             * Ogre::Quaternion(Ogre::Degree(35), Ogre::Vector3::UNIT_Y));
    }
    // The asserts below prove that the two bombers really show different models. Without them the
    // comparison could pass on two near ones.
    farBomber.setLODLevel(2);
    ASSERT_NE(nullptr, farBomber.mLOD4Node);
    ASSERT_EQ(farBomber.mLOD4Node, farBomber.CurrentLodNode) << "the far bomber shows its far model";
    ASSERT_EQ(nearBomber.mUnitNode, nearBomber.CurrentLodNode);
    const struct
    {
        const char* what;
        // The moves add up, as neither bomber is put back between releases.
        Ogre::Vector3 movedBy;
    } releases[] = {{"first", Ogre::Vector3::ZERO}, {"after a move of both", Ogre::Vector3(40, -5, 10)},
                    {"third", Ogre::Vector3(0, 0, 90)}};
    for (const auto& release : releases)
    {
        SCOPED_TRACE(release.what);
        nearBomber.translate(release.movedBy);
        farBomber.translate(release.movedBy);
        TLUnit* fromNear = nearBomber.getAmmo()->dropAmmo("sample_bomb");
        TLUnit* fromFar = farBomber.getAmmo()->dropAmmo("sample_bomb");
        ASSERT_NE(nullptr, fromNear);
        ASSERT_NE(nullptr, fromFar);
        // Compared exactly, without a tolerance. Machines in one battle may show different models,
        // and even a tiny difference at the release would grow as the bomb falls.
        EXPECT_EQ(fromNear->getPosition(), fromFar->getPosition());
        EXPECT_EQ(fromNear->getOrientation(), fromFar->getOrientation());
        // Equal positions alone would also hold if both bombs appeared at the aircraft's origin,
        // so that case is ruled out here.
        EXPECT_FALSE(fromNear->getPosition().positionEquals(nearBomber.getPosition(), 0.1f))
            << "a bomb leaves its pylon, not the bomber's centre";
    }
}

TEST_F(SampleDivebomberRackTest, aVolleyReleasesOneBombFromEachGroupInOneCall)
{
    TLUnit& unit = bomber("Stuka", 1);
    TLPlaneUnitData& data = *unit.getPlaneData();
    data.salvo = true;
    // One call empties one place in each group and still returns a single unit, so the count falls
    // from 4 to 2 and then to 0. The last call finds nothing left and returns null.
    ASSERT_NE(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
    EXPECT_EQ(2, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[0].size());
    EXPECT_EQ(1u, data.portGroups.at("sample_bomb")[1].size());
    ASSERT_NE(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
    EXPECT_EQ(0, unit.getAmmo()->getAmmoCount("sample_bomb"));
    EXPECT_TRUE(data.pieces.empty());
    EXPECT_EQ(nullptr, unit.getAmmo()->dropAmmo("sample_bomb"));
}

TEST_F(SampleDivebomberRackTest, aVolleyOfATypeOnNoRackStillReleasesOnePiece)
{
    // Variant 3 hangs nothing: the bombs are carried inside.
    TLUnit& unit = bomber("Stuka", 3);
    TLPlaneUnitData& data = *unit.getPlaneData();
    ASSERT_TRUE(data.pieces.empty());
    // Ammo added this way raises the count without hanging a piece, so there are no groups for the
    // volley to draw from.
    unit.getAmmo()->addAmmos({{"sample_bomb", 2}});
    data.salvo = true;
    TLUnit* bomb = unit.getAmmo()->dropAmmo("sample_bomb");
    ASSERT_NE(nullptr, bomb);
    EXPECT_EQ(1, unit.getAmmo()->getAmmoCount("sample_bomb"));
    // With no piece to leave from, the bomb starts at the aircraft's own position.
    EXPECT_TRUE(bomb->getPosition().positionEquals(unit.getPosition(), 1e-3f));
}

TEST_F(SampleDivebomberRackTest, aBomberLoadedAfterTwoReleasesHangsWhatWasLeftAndReleasesOnAsTheSavedOne)
{
    struct Case
    {
        const char* name;
        std::int32_t savedVariant;
        std::int32_t builtVariant;
        int released;
    };
    // The columns are the variant saved, the variant the loading bomber was built with, and the
    // bombs dropped before saving. The second row makes the load replace a rack; the third leaves
    // no bomb, as variant 2 carries just one.
    const Case cases[] = {
        {"two of four released", 1, 1, 2},
        {"built with another variant", 1, 2, 2},
        {"the tank's variant, its bomb released", 2, 1, 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Bombers of earlier cases are still alive, so each case needs names of its own.
        const std::string suffix = std::to_string(index++);
        TLUnit& saved = bomber("Saved" + suffix, c.savedVariant);
        for (int i = 0; i < c.released; ++i)
            ASSERT_NE(nullptr, saved.getAmmo()->dropAmmo("sample_bomb"));
        const ObjectAttributeRef node = writtenUnitNode(saved);
        TLUnit& loaded = bomber("Loaded" + suffix, c.builtVariant);
        // The piece names from before the load are kept, because those the load takes off are gone
        // from the list afterwards and could not be checked as hidden.
        std::set<std::string> built;
        for (const auto& entry : loaded.getPlaneData()->pieces)
            built.insert(entry.first);
        // The rotation is shared by all aircraft. A load that moved it would change the racks of
        // bombers built later.
        const std::int32_t rotation = TLPlaneUnitData::getRackRotation();
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(rotation, TLPlaneUnitData::getRackRotation());
        // References, not copies: the last check of the loop reads both again after one more
        // release.
        const TLPlaneUnitData& was = *saved.getPlaneData();
        const TLPlaneUnitData& is = *loaded.getPlaneData();
        EXPECT_EQ(was.rackVariant, is.rackVariant);
        EXPECT_EQ(was.countHungPieces(), is.countHungPieces());
        EXPECT_EQ(was.pieces.size(), is.pieces.size());
        // What is left hangs in sight; what went is hidden, as a release hides it.
        for (const std::string& piece : built)
            EXPECT_EQ(is.pieces.count(piece) != 0, isShown(loaded, piece)) << piece;
        // A load can hang pieces that were not there when the bomber was built, so the loop above
        // does not cover them all.
        for (const auto& entry : is.pieces)
            EXPECT_TRUE(isShown(loaded, entry.first)) << entry.first;
        EXPECT_EQ(saved.getAmmo()->availableBombs, loaded.getAmmo()->availableBombs);
        EXPECT_EQ(saved.getAmmo()->CurrentAvailableBomb, loaded.getAmmo()->CurrentAvailableBomb);
        EXPECT_EQ(was.staticValues.ammoMass, is.staticValues.ammoMass);
        EXPECT_EQ(was.staticValues.totalMass, is.staticValues.totalMass);
        EXPECT_EQ(was.staticValues.inertiaMoments, is.staticValues.inertiaMoments);
        // The next bomb leaves from the same station of both.
        TLUnit* fromSaved = saved.getAmmo()->dropAmmo("sample_bomb");
        TLUnit* fromLoaded = loaded.getAmmo()->dropAmmo("sample_bomb");
        // In the third case both must return null. Comparing the nulls first keeps the positions
        // from being read through a missing bomb.
        ASSERT_EQ(fromSaved == nullptr, fromLoaded == nullptr);
        if (fromSaved != nullptr)
        {
            EXPECT_TRUE(fromSaved->getPosition().positionEquals(fromLoaded->getPosition(), 1e-4f))
                << fromSaved->getPosition() << " / " << fromLoaded->getPosition();
        }
        EXPECT_EQ(was.countHungPieces(), is.countHungPieces());
    }
}

TEST_F(SampleDivebomberRackTest, aSavedRackNoRackMatchesIsSkippedWithOneWarning)
{
    struct Case
    {
        const char* name;
        const char* type;
        std::vector<std::int32_t> counts;
        // A bad count leaves its group full while good ones still apply. For 3 and 1 the first
        // group keeps 2 and the second is cut to 1, making 3; for -1 and 0 it is 2 and 0. A third
        // group is ignored, so 1 and 1 remain. An unknown type leaves the 4 saved bombs alone.
        std::size_t hung;
    };
    // Variant 1 hangs two groups of two bombs.
    const Case cases[] = {
        {"more bombs than the group holds", "sample_bomb", {3, 1}, 3},
        {"fewer than none", "sample_bomb", {-1, 0}, 2},
        {"a group the rack has not", "sample_bomb", {1, 1, 1}, 2},
        {"a type the rack has not", "sample_mine", {1}, 4},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string suffix = std::to_string(index++);
        TLUnit& saved = bomber("Saved" + suffix, 1);
        const ObjectAttributeRef node = writtenUnitNode(saved);
        const ObjectAttributeRef pieces =
            getChildObject(getChildObject(getChildObject(node, "FlightData", false), "Rack", false), "Pieces", false);
        ASSERT_TRUE(pieces);
        // The saved node already holds the bomb's entry, so only a foreign type needs a new one.
        if (std::string(c.type) != "sample_bomb")
            pieces->createChild(ATTR_OBJECT, c.type);
        const ObjectAttributeRef groups = getChildObject(pieces, c.type, false);
        for (std::size_t i = 0; i < c.counts.size(); ++i)
            writeChildValue<IntegerAttribute>(groups, std::to_string(i), c.counts[i]);
        TLUnit& loaded = bomber("Loaded" + suffix, 1);
        // Created after both bombers are built, so that only lines written during the load are
        // counted. The load must still succeed: a bad entry costs one warning, not the aircraft.
        RecordingLogSink log;
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(1, log.countContaining("TLPlaneUnitData::restoreRack")) << testing::PrintToString(log.lines);
        EXPECT_EQ(c.hung, loaded.getPlaneData()->pieces.size());
    }
}

namespace
{
struct PartRecord
{
    std::string name;
    double health;
    // Health is compared exactly, since a saved value has to come back unchanged.
    bool operator==(const PartRecord& other) const { return name == other.name && health == other.health; }
};

// Lets a failed comparison print names and health instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const PartRecord& part) { return out << part.name << '=' << part.health; }

// Keeps the unit's own component order, so comparing two results also checks that the parts come
// in the same sequence.
std::vector<PartRecord> partsOf(const TLUnit& unit)
{
    std::vector<PartRecord> parts;
    for (auto part = unit.componentsBegin(); part != unit.componentsEnd(); ++part)
        parts.push_back({(*part)->mName, (*part)->mHealth});
    return parts;
}

std::set<std::string> hungPieces(const TLPlaneUnitData& data)
{
    std::set<std::string> names;
    for (const auto& entry : data.pieces)
        names.insert(entry.first);
    return names;
}
}

// The rack's holders and pieces are named from the battle's running count,
// so a bomber made again for a load names them anew; the loaded one must
// still know each of them by its saved name and give it its saved health.
TEST_F(SampleDivebomberRackTest, theRacksPartsComeBackUnderTheirSavedNamesWithTheirHealth)
{
    TLUnit& saved = bomber("Saved", 1);
    ASSERT_NE(nullptr, saved.getAmmo()->dropAmmo("sample_bomb"));
    TLPlaneUnitData& was = *saved.getPlaneData();
    ASSERT_FALSE(was.pieces.empty());
    // The piece and the holder get different values, so health given to the wrong part shows up in
    // the comparison.
    saved.getComponent(was.pieces.begin()->first)->restoreHealth(7.0);
    saved.getComponent(*was.rackComponents.begin())->restoreHealth(31.0);
    const ObjectAttributeRef node = writtenUnitNode(saved);

    TLUnit& loaded = bomber("Loaded", 1);
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(partsOf(saved), partsOf(loaded));
    const TLPlaneUnitData& is = *loaded.getPlaneData();
    EXPECT_EQ(hungPieces(was), hungPieces(is));
    EXPECT_EQ(was.rackComponents, is.rackComponents);
    EXPECT_EQ(was.hullPieces, is.hullPieces);
    EXPECT_EQ(was.holderComponents, is.holderComponents);
    // The groups hold piece names in release order, so their equality covers both the names and
    // the order of the next drops.
    EXPECT_EQ(was.portGroups, is.portGroups);
    // The next bomb leaves the same piece of both.
    ASSERT_NE(nullptr, saved.getAmmo()->dropAmmo("sample_bomb"));
    ASSERT_NE(nullptr, loaded.getAmmo()->dropAmmo("sample_bomb"));
    EXPECT_EQ(hungPieces(was), hungPieces(is));
}
