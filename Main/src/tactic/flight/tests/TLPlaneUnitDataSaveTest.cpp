/*
 * Checks that flight data, saved from one aircraft into an attribute tree and restored onto
 * another, let the second fly on as the first would have. The fixture builds matching aircraft,
 * steps them by a fixed time and passes the saved tree through its text form, so values must
 * survive printing and parsing. The tests compare two aircraft bit by bit over a long run, see
 * which flight model takes over, feed in damaged entries and compare turn rates. Position,
 * orientation and Speed are not part of the flight data, so a side-by-side flight needs them
 * copied across before the restore.
 */
#include "OgreExt/EngineUtil.h"
#include "PlaneTestSupport.h"
#include "QMCC.h"
#include "TLDynamicModelManager.h"
#include "TLPlaneAdvancedDynamicModel.h"
#include "TLPlaneArcadeDynamicModel.h"
#include "TLPlaneFirstDynamicModel.h"
#include "TLPlaneUnitData.h"
#include "TreeValues.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

namespace
{
// Aircraft of one airframe of two lifting panels, flown by each of the
// three flight models, saved in a climbing turn and restored onto an
// aircraft built the same way, which then flies beside the saved one.
class TLPlaneUnitDataSaveTest : public PlaneFixture
{
protected:
    TLPlaneUnitDataSaveTest()
    {
        // Two samples for the profile that the panels name by ProfileID 1: from alpha 0 to 10, Cy
        // rises from 0 to 1 and Cx from 0.02 to 0.05. They must be in place before an aircraft is
        // built.
        setTreeNumber(planeHost.gameParams, "Polares.1.01.Alpha", 0.0);
        setTreeNumber(planeHost.gameParams, "Polares.1.01.Cx", 0.02);
        setTreeNumber(planeHost.gameParams, "Polares.1.01.Cy", 0.0);
        setTreeNumber(planeHost.gameParams, "Polares.1.02.Alpha", 10.0);
        setTreeNumber(planeHost.gameParams, "Polares.1.02.Cx", 0.05);
        setTreeNumber(planeHost.gameParams, "Polares.1.02.Cy", 1.0);
        // The element type is spelled out because the three pointers differ in type, and a bare
        // braced list in a range-for could not deduce a common one.
        for (TLDynamicModel* model : std::initializer_list<TLDynamicModel*>{
                 new TLPlaneArcadeDynamicModel(), new TLPlaneAdvancedDynamicModel(), new TLPlaneFirstDynamicModel()})
            models.registerModel(SharedRef<TLDynamicModel>(model));
        airframe("Saver", 1.0);
        const ObjectAttributeRef parts = getChildObject(planeTemplate("Saver", {}), "Components", true);
        // The panels sit 3 to either side along z, the right one 0.5 higher, so the airframe is
        // deliberately not symmetric.
        panel(parts, "Left", Ogre::Vector3(0, 0, -3));
        panel(parts, "Right", Ogre::Vector3(0, 0.5f, 3));
        UnitTestScene::makeMesh("save_panel.mesh");
    }
    static void panel(const ObjectAttributeRef& parts, const char* name, const Ogre::Vector3& place)
    {
        const ObjectAttributeRef part = getChildObject(parts, name, true);
        setTreeText(part, "Type", "mesh");
        setTreeText(part, "Mesh", "save_panel.mesh");
        setTreeInteger(part, "DynamicData.ProfileID", 1);
        setTreeNumber(part, "DynamicData.Mass", 400.0);
        setTreeNumber(part, "DynamicData.Area", 8.0);
        setTreeNumber(part, "DynamicData.IncidenceAngle", 0.05);
        setTreeVector(part, "DynamicData.ComponentCG", place);
        setTreeVector(part, "DynamicData.ComponentInertia", Ogre::Vector3(50, 60, 70));
    }
    // Built as a template's aircraft is: flight data, class values, the
    // model readied; at 1000 over the sea, flying level at 100.
    TLUnit& flier(const std::string& name, const std::string& modelName)
    {
        TLUnit& unit = aircraft("Saver", name);
        TLDynamicModel* model = models.getModel(modelName).get();
        // Attaching comes first because the lines below reach the flight data through
        // getPlaneData(). Speed and position are set after prepareUnit, so preparing the unit
        // cannot overwrite them.
        EXPECT_TRUE(model->attachUnit(&unit));
        setRoundArcadeValues(unit.getPlaneData()->staticValues);
        model->prepareUnit(&unit);
        unit.DynamicModel = model;
        unit.getPlaneData()->setLinSpeed(100.0f, "test");
        unit.getSceneNode()->setPosition(0, 1000, 0);
        return unit;
    }
    // A climbing turn at 0.7 throttle: banked and pitching up, its rates
    // dying away as the air damps them (the airframe has no control
    // surfaces to hold them); the first model is flown by its keys, roll
    // and pitch held.
    void climbingTurn(TLUnit& unit)
    {
        TLPlaneUnitData& data = *unit.getPlaneData();
        data.ailerons = 0.3f;
        data.elevators = -0.4f;
        data.rudders = 0.1f;
        data.rigidBody.throttle = 0.7f;
        data.rigidBody.angularVelocity = Ogre::Vector3(0.2f, 0.1f, 0.15f);
        // The keys belong to the host, not to the unit, so they act on whichever aircraft is
        // stepped. Calling this for a second aircraft assigns the same keys again and leaves the
        // first one's input unchanged.
        planeHost.keysDown = {200, 205};
    }
    // The model is asked of the unit at each call, so after a restore that switches models the
    // step runs the new one.
    static void step(TLUnit& unit) { unit.getDynamicModel()->updateUnit(&unit, 0.03f); }
    // What the tactical unit's own record brings back before the flight data.
    static void placeAs(TLUnit& loaded, const TLUnit& saved)
    {
        loaded.getSceneNode()->setPosition(saved.getSceneNode()->getPosition());
        loaded.getSceneNode()->setOrientation(saved.getSceneNode()->getOrientation());
        loaded.Speed = saved.Speed;
    }
    // Saves into a fresh node, prints it as text and parses that again. What restore gets is
    // therefore what a text file would give, and a float printed with too few digits would show up
    // as a difference.
    static ObjectAttributeRef written(TLPlaneUnitData& data)
    {
        const ObjectAttributeRef node = makeObjectAttribute("FlightData");
        data.save(node);
        return ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
    }
    // The saved fields as the node spells them, the flight model's entry
    // without the aircraft's own name.
    static std::string fields(TLPlaneUnitData& data) { return QMCC::saveTreeToText(written(data)); }

    TLDynamicModelManager models;
};

// Stricter than ==: 0.0 and -0.0 count as different, while two NaNs with the same bits count as
// equal.
bool sameBits(float a, float b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool sameBits(const Ogre::Vector3& a, const Ogre::Vector3& b) { return std::memcmp(a.ptr(), b.ptr(), sizeof a) == 0; }
bool sameBits(const Ogre::Quaternion& a, const Ogre::Quaternion& b)
{
    // The size counts four floats, which covers the whole quaternion as long as Ogre's Real is
    // float.
    return std::memcmp(a.ptr(), b.ptr(), sizeof(float) * 4) == 0;
}
}

TEST_F(TLPlaneUnitDataSaveTest, eachFlightModelFliesOnFromTheSavedStateAsTheUnsavedAircraft)
{
    for (const char* modelName : {"DMPlaneArcade", "DMPlaneAdvanced", "DMPlaneFirst"})
    {
        SCOPED_TRACE(modelName);
        TLUnit& saved = flier(std::string("saved ") + modelName, modelName);
        climbingTurn(saved);
        for (int i = 0; i < 15; ++i)
            step(saved);
        TLPlaneUnitData& flown = *saved.getPlaneData();
        // These fields are set after the steps and just before the save, so the node holds these
        // very values whatever the steps did to them.
        flown.methanolBoost = true;
        flown.methanolReserve = 0.37f;
        flown.turnCoupling = {0.125f, -1, true};
        flown.steeringPoint = {Ogre::Vector3(5, 6, 7), true, 11};
        flown.rememberedCockpit = 2;
        const ObjectAttributeRef node = written(flown);

        // Built and steered like the saved aircraft but not stepped, so its state still differs
        // from the flown one. The ASSERT_NE below makes sure of that; otherwise a restore that did
        // nothing could pass.
        TLUnit& loaded = flier(std::string("loaded ") + modelName, modelName);
        climbingTurn(loaded);
        // The built aircraft flies otherwise: the restore must carry it all.
        ASSERT_NE(fields(flown), fields(*loaded.getPlaneData()));
        placeAs(loaded, saved);
        loaded.getPlaneData()->restore(node);
        // Compared before any further flight, which tells a field lost in the restore apart from a
        // difference that only grows while flying.
        EXPECT_EQ(fields(flown), fields(*loaded.getPlaneData()));
        for (int i = 1; i <= 300; ++i)
        {
            step(saved);
            step(loaded);
            // Step 1 shows state that was missing from the start, step 300 a small difference that
            // has built up; with steps of 0.03 the run covers 9 in all. The steps between are
            // flown but not compared.
            if (i != 1 && i != 300)
                continue;
            SCOPED_TRACE(i);
            const TLPlaneUnitData& a = *saved.getPlaneData();
            const TLPlaneUnitData& b = *loaded.getPlaneData();
            EXPECT_TRUE(sameBits(saved.getSceneNode()->getPosition(), loaded.getSceneNode()->getPosition()))
                << saved.getSceneNode()->getPosition() << " / " << loaded.getSceneNode()->getPosition();
            EXPECT_TRUE(sameBits(saved.getSceneNode()->getOrientation(), loaded.getSceneNode()->getOrientation()));
            EXPECT_TRUE(sameBits(a.getLinSpeed(), b.getLinSpeed())) << a.getLinSpeed() << " / " << b.getLinSpeed();
            EXPECT_TRUE(sameBits(a.rigidBody.angularVelocity, b.rigidBody.angularVelocity));
        }
        // The run shows a turn, not a straight glide.
        EXPECT_NE(Ogre::Quaternion::IDENTITY, saved.getSceneNode()->getOrientation());
    }
}

TEST_F(TLPlaneUnitDataSaveTest, theSavedFlightModelFliesTheLoadedAircraftFromItsLastPoint)
{
    struct Case
    {
        // The model that wrote the node, the one the loaded aircraft was built with, and the one
        // expected to fly it after the restore.
        const char* saved;
        const char* built;
        const char* flown;
        int warnings;
    };
    // In the second and third rows the saved model replaces the built one without a warning. In
    // the last row the switch is refused: the arcade model stays and one warning is logged.
    const Case cases[] = {
        {"DMPlaneArcade", "DMPlaneArcade", "DMPlaneArcade", 0},
        {"DMPlaneArcade", "DMPlaneAdvanced", "DMPlaneArcade", 0},
        {"DMPlaneFirst", "DMPlaneAdvanced", "DMPlaneFirst", 0},
        // Built by the arcade model, the airframe's parts were never read.
        {"DMPlaneAdvanced", "DMPlaneArcade", "DMPlaneArcade", 1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.saved) + " onto " + c.built);
        // Both aircraft of a case share the number, and each case has its own, so names stay
        // distinct. That matters because a model looks up the last point by the unit's name.
        const std::string suffix = std::to_string(index++);
        TLUnit& saved = flier("saved" + suffix, c.saved);
        const ObjectAttributeRef node = written(*saved.getPlaneData());
        // Written straight into the node, so the expected point is known without having to steer
        // the saved aircraft to it.
        setTreeVector(node, "LastFlyToPoint", Ogre::Vector3(100, 200, 300));
        TLUnit& loaded = flier("loaded" + suffix, c.built);
        // Created after both aircraft are built, so messages from building them are not counted.
        RecordingLogSink log;
        loaded.getPlaneData()->restore(node);
        EXPECT_EQ(c.warnings, log.countContaining("TLPlaneUnitData::restore"));
        // Fatal, because the cast and the look-up below rely on the expected model. A failure ends
        // the whole test, not just this case.
        ASSERT_EQ(models.getModel(c.flown).get(), loaded.getDynamicModel());
        const auto* flown = static_cast<const TLPlaneDynamicModel*>(loaded.getDynamicModel());
        // Asked for under the loaded aircraft's name, so a point filed under the saved one's name
        // would not be found. In the refused case it must still reach the arcade model that flies
        // on.
        EXPECT_EQ(Ogre::Vector3(100, 200, 300), flown->getLastFlyToPoint(loaded.getName()));
        for (int i = 0; i < 20; ++i)
            step(loaded);
        EXPECT_TRUE(OgreExt::isFinite(loaded.getSceneNode()->getPosition())) << loaded.getSceneNode()->getPosition();
    }
}

TEST_F(TLPlaneUnitDataSaveTest, unusableKeysKeepTheBuiltValueAndSaySo)
{
    TLUnit& saved = flier("saved", "DMPlaneArcade");
    // Only the saved aircraft gets the climbing turn. The aircraft built in the loop do not, so a
    // spoilt entry cannot hide behind values that already agree.
    climbingTurn(saved);
    for (int i = 0; i < 20; ++i)
        step(saved);
    const ObjectAttributeRef good = written(*saved.getPlaneData());
    struct Case
    {
        // Each case damages one entry through spoil; kept then compares the loaded aircraft with a
        // twin that was built the same way and never restored.
        const char* name;
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::function<bool(const TLUnit& built, const TLUnit& loaded)> kept;
        int warnings;
    };
    // Shared by the cases that spoil AngularVelocity: the whole vector has to stay as built, even
    // when only its Z is gone.
    const auto rates = [](const TLUnit& built, const TLUnit& loaded) {
        return built.getPlaneData()->rigidBody.angularVelocity == loaded.getPlaneData()->rigidBody.angularVelocity;
    };
    // A missing key is accepted silently, whereas a key that is present but unusable costs one
    // warning. The speed 1e300 is finite as a double but far beyond a float's largest value, about
    // 3.4e38, so it turns infinite once narrowed.
    const Case cases[] = {
        {"a missing key", [](const ObjectAttributeRef& n) { n->removeChild("AngularVelocity"); }, rates, 0},
        {"a vector as text",
         [](const ObjectAttributeRef& n) {
             n->removeChild("AngularVelocity");
             writeChildValue<StringAttribute>(n, "AngularVelocity", "fast");
         },
         rates, 1},
        {"a vector without its Z", [](const ObjectAttributeRef& n) {
             getChildObject(n, "AngularVelocity", false)->removeChild("Z");
         }, rates, 1},
        {"a speed of infinity",
         [](const ObjectAttributeRef& n) { writeChildValue<FloatAttribute>(n, "LinSpeed", 1e300); },
         [](const TLUnit& b, const TLUnit& l) { return b.getPlaneData()->getLinSpeed() == l.getPlaneData()->getLinSpeed(); },
         1},
        {"a throttle as a number of another kind",
         [](const ObjectAttributeRef& n) {
             // The integer 1 would be a plausible throttle, yet it has to be refused for its kind
             // alone and not converted.
             n->removeChild("Throttle");
             writeChildValue<IntegerAttribute>(n, "Throttle", 1);
         },
         [](const TLUnit& b, const TLUnit& l) {
             return b.getPlaneData()->rigidBody.throttle == l.getPlaneData()->rigidBody.throttle;
         },
         1},
        {"an unknown flight model",
         [](const ObjectAttributeRef& n) { writeChildValue<StringAttribute>(n, "DynamicModel", "DMPlaneRocket"); },
         [](const TLUnit& b, const TLUnit& l) { return b.getDynamicModel() == l.getDynamicModel(); }, 1},
        {"a last point of NaN",
         [](const ObjectAttributeRef& n) {
             // Only Y is spoilt, but the point is expected to be zero as a whole. A NaN that got
             // through would fail the comparison, since NaN equals nothing.
             writeChildValue<FloatAttribute>(getChildObject(n, "LastFlyToPoint", false), "Y", std::nan(""));
         },
         [](const TLUnit&, const TLUnit& l) {
             return static_cast<TLPlaneDynamicModel*>(l.getDynamicModel())->getLastFlyToPoint(l.getName())
                    == Ogre::Vector3::ZERO;
         },
         1},
    };
    int index = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh copy by way of text, because spoil changes the node it is given and a copied
        // reference would carry the damage into the next case.
        const ObjectAttributeRef node = ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(good)));
        c.spoil(node);
        TLUnit& loaded = flier("loaded " + std::to_string(index), "DMPlaneArcade");
        // The number is raised only here, so both aircraft of a case carry the same one.
        TLUnit& built = flier("built " + std::to_string(index++), "DMPlaneArcade");
        RecordingLogSink log;
        loaded.getPlaneData()->restore(node);
        EXPECT_TRUE(c.kept(built, loaded));
        EXPECT_EQ(c.warnings, log.countContaining("TLPlaneUnitData::restore")) << testing::PrintToString(log.lines);
        // The rest of the node is read all the same.
        EXPECT_EQ(saved.getPlaneData()->elevators, loaded.getPlaneData()->elevators);
        step(loaded);
    }
}

// The computer pilot steers by the turn rates in effect: those the last
// flight step derived from the speed, health and load of its moment, or
// those a manoeuvre set.  Derived again at the load from the restored
// speed they would differ; a loaded aircraft must turn as the saved one.
TEST_F(TLPlaneUnitDataSaveTest, theTurnRatesInEffectComeBackToTheBit)
{
    // fly runs after the flight steps, so rates set by a manoeuvre are not derived anew before the
    // save.
    struct Case
    {
        const char* name;
        std::function<void(TLPlaneUnitData&)> fly;
    };
    const Case cases[] = {
        {"derived by the flight step", [](TLPlaneUnitData&) {}},
        {"set by a manoeuvre",
         [](TLPlaneUnitData& data) { data.setRotationRates(Ogre::Vector3(0.9f, 0.4f, 0.7f), false, 0.0f); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLUnit& saved = flier(std::string("rates saved ") + c.name, "DMPlaneArcade");
        climbingTurn(saved);
        for (int i = 0; i < 15; ++i)
            step(saved);
        c.fly(*saved.getPlaneData());
        const ObjectAttributeRef node = written(*saved.getPlaneData());
        const TLPlaneUnitData::__static_values& flown = saved.getPlaneData()->staticValues;

        TLUnit& loaded = flier(std::string("rates loaded ") + c.name, "DMPlaneArcade");
        // A reference into the loaded aircraft's live data: it shows the built rates in the check
        // before the restore and the restored ones in the checks after it.
        const TLPlaneUnitData::__static_values& restored = loaded.getPlaneData()->staticValues;
        ASSERT_FALSE(sameBits(flown.handling, restored.handling)) << "the built rates already match: nothing to show";
        loaded.getPlaneData()->restore(node);
        EXPECT_TRUE(sameBits(flown.handling, restored.handling)) << flown.handling << " / " << restored.handling;
        // The base is compared separately from the rates in effect, because experience may scale
        // one against the other.
        EXPECT_TRUE(sameBits(flown.handlingBase, restored.handlingBase))
            << flown.handlingBase << " / " << restored.handlingBase;
        EXPECT_TRUE(sameBits(flown.cm, restored.cm)) << flown.cm << " / " << restored.cm;
        EXPECT_TRUE(sameBits(flown.cmRatio, restored.cmRatio)) << flown.cmRatio << " / " << restored.cmRatio;
    }
}
