/*
 * Writes an airfield to an attribute node, reads the node into a second airfield and compares the
 * two. Reading takes two steps in a fixed order: load() brings back the records, the waiting names
 * and the plain values, then resolveUnitLinks() turns names into aircraft pointers and settles the
 * take-off queue. Both airfields live in the same manager, so the saved names lead to the same
 * aircraft. The later tests cover nodes with gaps or bad values, and the landing rings, which are
 * laid again after loading.
 */
#include "AirfieldParkingTestSupport.h"
#include "UnitSaveTestSupport.h"

#include <OgreBillboardSet.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace
{
using RecordView = std::tuple<std::int32_t, std::int32_t, Ogre::Vector3>;

// The strips hold their records through pointers, which differ between any two strips. This view
// copies the values out so that whole maps can be compared; a field not listed here is not
// compared.
std::map<std::string, RecordView> recordsOf(const TLAirstripUnit& strip)
{
    std::map<std::string, RecordView> view;
    for (const auto& [name, record] : strip.ControlledUnits)
        view[name] = {record->UnitState, record->CurrentLandingRing, record->PosOnStrip};
    return view;
}

class TLAirstripUnitSaveTest : public AirfieldParkingFixture
{
protected:
    // An airfield holding an aircraft in every state but the approach: one
    // rolling out, one past ring 2, one parked and one queued for its run;
    // another waits for the catapult.
    TLAirstripUnit& busyField(const std::string& name)
    {
        TLAirstripUnit& strip = landField(name);
        // Makes the aircraft, notes its real name under the role and hands back its record, so
        // that the caller can set what the state needs.
        const auto held = [this, &strip](const char* role, std::int32_t state) -> TLAirstripPlaneRecord& {
            TLAirUnit& plane = typed(role, "F1M", Ogre::Vector3(0, 10, 0));
            names[role] = plane.Name;
            return hold(strip, plane, state);
        };
        held("Rolling", 2).PosOnStrip = Ogre::Vector3(-40, 0, 0);
        held("Ringed", 1).CurrentLandingRing = 2;
        held("Parked", 3);
        held("Queued", 4).PosOnStrip = strip.LandingPoint;
        // Has to come after the aircraft is made: before that, names["Queued"] would quietly add
        // an empty name.
        strip.TakeOffQueue = {names["Queued"]};
        // No aircraft is made for this name. It tests that waiting names come back as plain text.
        strip.CatapultUnits = {"Waiting"};
        strip.TimeFromLastTakeOff = 40;
        strip.FramesToCheck = 7;
        strip.AutotakeoffEnabled = true;
        strip.ScriptOnLandingUser = "onLanded";
        strip.CountHangars = 2;
        strip.StopPoint = Ogre::Vector3(5, 1, 2);
        return strip;
    }
    // Lets a table of cases use the names Saver and Loader again in the next row. An aircraft that
    // a row has already removed is asked for once more here.
    void removeAll()
    {
        for (const auto& [role, name] : names)
            manager->remove(name);
        manager->remove("Saver");
        manager->remove("Loader");
        manager->update(0.03f);
    }

    // The aircraft's names by their roles.
    std::map<std::string, std::string> names;
};
} // namespace

TEST_F(TLAirstripUnitSaveTest, theRecordsTheWaitingNameAndTheQueueComeBackAsSaved)
{
    TLAirstripUnit& saved = busyField("Saver");
    const ObjectAttributeRef node = writtenUnitNode(saved);
    const ObjectAttributeRef queue = getChildObject(node, "TakeOffQueue", false);
    ASSERT_TRUE(queue);
    EXPECT_EQ(names["Queued"], readChildValue<StringAttribute>(queue, "0", std::string(), false, "test"));
    EXPECT_EQ(5.0f, readChildValue<FloatAttribute>(node, "StopPointX", 0.0f, false, "test"));

    TLAirstripUnit& loaded = landField("Loader");
    // Filled beforehand to show that loading replaces the old queue: only the saved name may be
    // left after the links are resolved.
    loaded.TakeOffQueue = {"Parked"};
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(recordsOf(saved), recordsOf(loaded));
    EXPECT_EQ(saved.CatapultUnits, loaded.CatapultUnits);
    EXPECT_EQ(40, loaded.TimeFromLastTakeOff);
    EXPECT_EQ(7, loaded.FramesToCheck);
    EXPECT_TRUE(loaded.AutotakeoffEnabled);
    EXPECT_EQ("onLanded", loaded.ScriptOnLandingUser);
    EXPECT_EQ(2, loaded.CountHangars);
    EXPECT_EQ(Ogre::Vector3(5, 1, 2), loaded.StopPoint);
    EXPECT_EQ(TLAirstripUnit::AS_LAND, loaded.AirStripType);

    ASSERT_TRUE(loaded.resolveUnitLinks());
    EXPECT_EQ(std::vector<std::string>{names["Queued"]}, loaded.TakeOffQueue);
    ASSERT_EQ(1u, loaded.PlaneUnits.count(names["Ringed"]));
    // The pointer must be the manager's own unit, found again by its name, as a pointer cannot be
    // saved.
    EXPECT_EQ(manager->getUnit(names["Ringed"]).get(), loaded.PlaneUnits.at(names["Ringed"]));
    EXPECT_EQ(4u, loaded.PlaneUnits.size());
    // The names kept from load() are needed only until the links are resolved, and are released
    // then.
    EXPECT_EQ(nullptr, loaded.LoadedTakeOffNames);
}

TEST_F(TLAirstripUnitSaveTest, whatTheNodeLacksOrNamesInVainLeavesTheAirfieldWithoutIt)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> removedKeys;
        const char* removedUnit;
        std::size_t records;
        std::size_t waiting;
        bool queued;
    };
    // In the last row the four records stay although one aircraft is gone; only the queue, which
    // needs a living unit, comes back empty.
    const Case cases[] = {
        {"everything there", {}, nullptr, 4, 1, true},
        {"no collections", {"ControlledUnits", "CatapultUnits", "TakeOffQueue"}, nullptr, 0, 0, false},
        {"the queued aircraft gone before the links", {}, "Queued", 4, 1, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const ObjectAttributeRef node = writtenUnitNode(busyField("Saver"));
        for (const char* key : c.removedKeys)
            node->removeChild(key);
        // Removed after the node is written, so the node still names an aircraft that can no
        // longer be found.
        if (c.removedUnit != nullptr)
            manager->remove(names[c.removedUnit]);
        TLAirstripUnit& loaded = landField("Loader");
        ASSERT_TRUE(loaded.load(node));
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_EQ(c.records, loaded.ControlledUnits.size());
        EXPECT_EQ(c.waiting, loaded.CatapultUnits.size());
        EXPECT_EQ(c.queued ? std::vector<std::string>{names["Queued"]} : std::vector<std::string>{},
                  loaded.TakeOffQueue);
        removeAll();
    }
}

TEST_F(TLAirstripUnitSaveTest, aNodeWithoutTheUnitsRecordOrWithValuesNoAirfieldHoldsIsReadSafely)
{
    TLAirstripUnit& loaded = landField("Loader");
    // A refused node must leave the airfield usable, since the same one loads a proper node
    // further down.
    EXPECT_FALSE(loaded.load(makeObjectAttribute("Empty")));
    EXPECT_FALSE(loaded.load(ObjectAttributeRef()));

    const ObjectAttributeRef node = writtenUnitNode(busyField("Saver"));
    // Values out of range are replaced, not kept: type 77 becomes AS_UNKNOWN, while 4000 frames
    // and a state of -3 both become 0. The node as a whole is still accepted.
    writeChildValue<IntegerAttribute>(node, "AirStripType", 77);
    writeChildValue<IntegerAttribute>(node, "FramesToCheck", 4000);
    const ObjectAttributeRef records = getChildObject(node, "ControlledUnits", false);
    writeChildValue<IntegerAttribute>(getChildObject(records, names["Parked"], false), "UnitState", -3);
    // A text among the records is passed over, so the count stays at the four real ones.
    writeChildValue<StringAttribute>(records, "Stray", "not a record");
    ASSERT_TRUE(loaded.load(node));
    EXPECT_EQ(TLAirstripUnit::AS_UNKNOWN, loaded.AirStripType);
    EXPECT_EQ(0, loaded.FramesToCheck);
    ASSERT_EQ(1u, loaded.ControlledUnits.count(names["Parked"]));
    EXPECT_EQ(0, loaded.ControlledUnits.at(names["Parked"])->UnitState);
    EXPECT_EQ(0u, loaded.ControlledUnits.count("Stray"));
    EXPECT_EQ(4u, loaded.ControlledUnits.size());
}

TEST_F(TLAirstripUnitSaveTest, ringsSavedInSightComeBackHiddenUntilThePilotsCameraIsChosenAgain)
{
    TLAirstripUnit& saved = landField("Saver");
    saved.LandingRingsVisible = true;
    const ObjectAttributeRef node = writtenUnitNode(saved);
    TLAirstripUnit& loaded = landField("Loader");
    parking.localUnit = &typed("Pilot", "F1M", Ogre::Vector3(0, 300, 0));
    // The pilot's camera is already on when the airfield is loaded, so the first update sees no
    // change of camera and leaves the rings hidden although the flag is set.
    parking.activeCamera = "CCPlane";
    ASSERT_TRUE(loaded.load(node));
    EXPECT_TRUE(loaded.LandingRingsVisible);

    loaded.update();
    ASSERT_NE(nullptr, loaded.RingBillboards);
    EXPECT_FALSE(loaded.RingBillboards->isVisible());
    // Leaving the pilot's camera clears the loaded flag; choosing it again then shows the rings in
    // the usual way.
    parking.activeCamera = "CCGodView";
    loaded.update();
    EXPECT_FALSE(loaded.LandingRingsVisible);
    parking.activeCamera = "CCPlane";
    loaded.update();
    EXPECT_TRUE(loaded.RingBillboards->isVisible());
    parking.localUnit = nullptr;
}

// The rings are not saved but laid from the strip's points: the loaded
// airfield has them before its first step, where the saved battle's
// aircraft on the approach had them, and its first step adds their
// markers, hidden, without laying them twice.
TEST_F(TLAirstripUnitSaveTest, theLoadedAirfieldHasItsRingsBeforeItsFirstStepAndTheirMarkersAfter)
{
    TLAirstripUnit& saved = landField("Saver");
    // Moved and laid anew, so the saved rings fit this point and the loaded airfield can match
    // them only by using the saved one.
    saved.LandingPoint = Ogre::Vector3(-120, 0, 4);
    saved.layStandardRings();
    // Without rings the comparison below would pass while checking nothing.
    ASSERT_GE(saved.LandingRings.size(), 2u);
    const ObjectAttributeRef node = writtenUnitNode(saved);
    TLAirstripUnit& loaded = landField("Loader");
    ASSERT_TRUE(loaded.load(node));
    // Run before and after the first update; equal counts the second time show that the rings were
    // not laid twice.
    const auto expectSavedRings = [&saved, &loaded] {
        ASSERT_EQ(saved.LandingRings.size(), loaded.LandingRings.size());
        for (std::size_t i = 0; i < saved.LandingRings.size(); ++i)
        {
            EXPECT_EQ(saved.LandingRings[i].Centre, loaded.LandingRings[i].Centre) << i;
            EXPECT_EQ(saved.LandingRings[i].Radius, loaded.LandingRings[i].Radius) << i;
        }
    };
    expectSavedRings();
    loaded.update();
    expectSavedRings();
    // Either both airfields have markers or neither has, so the details are compared only when
    // they exist.
    ASSERT_EQ(saved.RingBillboards != nullptr, loaded.RingBillboards != nullptr);
    if (loaded.RingBillboards != nullptr)
    {
        EXPECT_EQ(saved.RingBillboards->getNumBillboards(), loaded.RingBillboards->getNumBillboards());
        EXPECT_FALSE(loaded.RingBillboards->isVisible());
    }
}
