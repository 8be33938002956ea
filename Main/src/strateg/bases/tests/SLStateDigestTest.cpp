/*
 * Checks that the state digest is equal for worlds built alike and differs after a single change
 * to one of them. Each DigestWorld builds a sample world with one base, runs the base's script to
 * give it forces, and hands the managers to compute() through its sources. The last test pins the
 * text hash and its hexadecimal form to fixed values.
 */
#include "CargoHold.h"
#include "SLBaseSampleWorld.h"
#include "SLMen.h"
#include "SLStateDigest.h"
#include "SLUnit.h"
#include "SLUnitManager.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
// The USA's home base with its starting forces, as a campaign gives them.
struct DigestWorld : SLBaseSampleWorld
{
    DigestWorld() : home(base("PearlHarbor", 0))
    {
        // Has to run before firstFormation() and firstUnit(), which take the front of a list
        // without testing whether it is empty.
        lua().doString("base:create_forces()");
        sources.ai = ai.get();
        sources.units = units.get();
        sources.formations = formations.get();
        sources.bases = bases.get();
    }
    SLFormation& firstFormation() { return *home.getFormations().getTargetsAs<SLFormation>().front(); }
    SLUnit& firstUnit() { return *get(firstFormation().getAllUnits().front()); }

    SLBase& home;
    SLStateSources sources;
};
}

TEST(SLStateDigest, equalWorldsGiveEqualDigestsAndEveryKindOfChangeAnother)
{
    DigestWorld world;
    DigestWorld twin;
    // The course and fuel cases reach into the first formation, so the test stops here when there
    // is none.
    ASSERT_FALSE(world.home.getFormations().empty());
    const std::uint64_t before = SLStateDigest::compute(world.sources);
    EXPECT_EQ(before, SLStateDigest::compute(twin.sources)) << "two worlds made alike";
    EXPECT_EQ(before, SLStateDigest::compute(world.sources)) << "taking the digest changes nothing";

    struct Case
    {
        const char* change;
        std::function<void(DigestWorld&)> apply;
    };
    const Case cases[] = {
        {"a formation's course", [](DigestWorld& w) { w.firstFormation().setCourse(1.25f); }},
        {"a unit's fuel", [](DigestWorld& w) { w.firstUnit().setFuel(w.firstUnit().getFuel() * 0.5f); }},
        {"a base's store", [](DigestWorld& w) { w.home.getCargoStore(1)->add("Resources", "Oil", 1.0); }},
        {"a base's men", [](DigestWorld& w) { w.home.getMen().addMen(3, 1, 1, 1.0f); }},
        {"the minute count", [](DigestWorld& w) { w.ai->setUpdateCount(w.ai->getUpdateCount() + 1); }},
    };
    for (const Case& c : cases)
    {
        // A new world for each case keeps the changes apart: its digest differs from the first one
        // by this change alone.
        DigestWorld changed;
        c.apply(changed);
        EXPECT_NE(before, SLStateDigest::compute(changed.sources)) << c.change;
    }
}

TEST(SLStateDigest, theHashIsSixtyFourBitFnv1aPrintedInSixteenDigits)
{
    // Reference values of 64-bit FNV-1a.
    EXPECT_EQ(0xcbf29ce484222325ull, SLStateDigest::hashText(""));
    EXPECT_EQ(0xaf63dc4c8601ec8cull, SLStateDigest::hashText("a"));
    EXPECT_EQ("af63dc4c8601ec8c", SLStateDigest::toHex(0xaf63dc4c8601ec8cull));
    // Leading zeros are kept, so a small hash prints at full width too.
    EXPECT_EQ("0000000000000001", SLStateDigest::toHex(1));
}
