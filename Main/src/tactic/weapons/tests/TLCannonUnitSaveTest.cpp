/*
 * Checks that a gun's state survives a save and a load. A gun is written to an attribute tree, a
 * second gun (or the same turret) is loaded from it, and resolveUnitLinks then turns saved unit
 * names back into pointers. That two-step order matters: after load the list of awaited guns is
 * still empty, and names that cannot be matched are dropped with a warning. A RecordingLogSink
 * placed around the calls under test counts those warnings. Other cases spoil a good tree and
 * expect defaults instead of a failed load.
 */
#include "CannonTestSupport.h"
#include "QMCC.h"
#include "TLCannonUnit.h"
#include "TreeValues.h"
#include "UnitSaveTestSupport.h"
#include "UnitTestScene.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
class TLCannonUnitSaveTest : public CannonFixture
{
protected:
    static ObjectAttributeRef written(TLCannonUnit& unit) { return writtenUnitNode(unit); }
    // Goes through text and back, so the result is a separate tree: a case can spoil its copy and
    // leave the source node as it was.
    static ObjectAttributeRef copied(const ObjectAttributeRef& node)
    {
        return ObjectAttributeRef(QMCC::parseText(QMCC::saveTreeToText(node)));
    }
    // A gun the battle's registry knows by name.
    TLCannonUnit& registered(const std::string& templateName)
    {
        TLCannonUnit& gun = makeGun(templateName, true);
        // Relies on makeGun having put the new gun at the end of owners; nothing may be added to
        // owners between these two calls.
        manager->add(owners.back());
        return gun;
    }
};
}

TEST_F(TLCannonUnitSaveTest, theAmmunitionListIsSavedEntryByEntryAndLoadedAlike)
{
    // The empty list is a case of its own: it must still write an "Ammos" node with no children,
    // and loading that node must clear what the gun held.
    const std::vector<std::vector<std::string>> lists = {{"A", "B"}, {}, {"only"}};
    for (const std::vector<std::string>& ammos : lists)
    {
        SCOPED_TRACE(ammos.size());
        TLCannonUnit& gun = makeGun("sv_ammo", true);
        gun.mAmmos = ammos;
        const ObjectAttributeRef node = written(gun);
        const ObjectAttributeRef saved = getChildObject(node, "Ammos", false);
        ASSERT_TRUE(saved);
        ASSERT_EQ(ammos.size(), saved->childCount());
        for (std::size_t i = 0; i < ammos.size(); ++i)
            EXPECT_EQ(ammos[i], readChildValue<StringAttribute>(saved, std::to_string(i), "", false, ""));
        TLCannonUnit& loaded = makeGun("sv_ammo", true);
        // Four stale entries are more than any of the saved lists has, so a load that appended, or
        // only overwrote by index, would leave some of them behind.
        loaded.mAmmos = {"X", "Y", "Z", "W"};
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(ammos, loaded.mAmmos);
    }
}

TEST_F(TLCannonUnitSaveTest, theGunsAwaitingItsCommandComeBackInOrderWhileTheyExist)
{
    // The numbers in waiting and resolved are indexes into barrels, in the order expected; removed
    // is the index of the barrel taken out of the registry after the save, or -1 for none.
    struct Case
    {
        const char* name;
        std::vector<int> waiting;
        int removed;
        std::vector<int> resolved;
        int warnings;
    };
    // In the last case barrels 0 and 1 are saved, 0 is then removed, and the load must end with
    // barrel 1 alone and one warning.
    const Case cases[] = {
        {"none", {}, -1, {}, 0},
        {"two in order", {1, 0}, -1, {1, 0}, 0},
        {"one gone", {0, 1}, 0, {1}, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TLCannonUnit& gun = registered("sv_wait");
        TLCannonUnit* barrels[] = {&registered("sv_wait"), &registered("sv_wait")};
        for (int index : c.waiting)
            gun.mAwaitingFireCannons.push_back(barrels[index]);
        const ObjectAttributeRef node = written(gun);
        const ObjectAttributeRef saved = getChildObject(node, "AwaitingFireCannons", false);
        ASSERT_TRUE(saved);
        ASSERT_EQ(c.waiting.size(), saved->childCount());
        for (std::size_t i = 0; i < c.waiting.size(); ++i)
            EXPECT_EQ(barrels[c.waiting[i]]->getName(),
                      readChildValue<StringAttribute>(saved, std::to_string(i), "", false, ""));

        TLCannonUnit& loaded = registered("sv_wait");
        // A stale entry that load has to throw away; the list stays empty until resolveUnitLinks
        // looks the saved names up.
        loaded.mAwaitingFireCannons = {&gun};
        ASSERT_TRUE(loaded.load(node));
        EXPECT_TRUE(loaded.mAwaitingFireCannons.empty());
        std::string goneName;
        if (c.removed >= 0)
        {
            // The name is copied before the removal because the warning is searched for by it
            // further down.
            goneName = barrels[c.removed]->getName();
            manager->remove(goneName);
        }
        RecordingLogSink log;
        ASSERT_TRUE(loaded.resolveUnitLinks());
        std::vector<TLUnit*> expected;
        for (int index : c.resolved)
            expected.push_back(barrels[index]);
        EXPECT_EQ(expected, loaded.mAwaitingFireCannons);
        EXPECT_EQ(c.warnings, goneName.empty() ? 0 : log.countContaining("'" + goneName + "'"));
        // The total is compared as well, so a message about anything but the removed gun also
        // fails the case.
        EXPECT_EQ(c.warnings, static_cast<int>(log.lines.size())) << testing::PrintToString(log.lines);
        // Resolved once: a second call finds no names left and keeps the list.
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_EQ(expected, loaded.mAwaitingFireCannons);
    }
}

// A turret fires through every barrel it found once, a dead one too; the
// load must give it the same barrels, not the live ones it would find anew.
// Saved names that are no barrel of it are dropped with a warning.
TEST_F(TLCannonUnitSaveTest, aTurretKeepsTheBarrelsItFoundEvenOneThatDiedSince)
{
    TLCannonUnit& turret = makeGun("sv_turret", false);
    TLCannonUnit* barrels[] = {&makeGun("sv_barrel", true), &makeGun("sv_barrel", true)};
    for (TLCannonUnit* barrel : barrels)
        turret.addSubUnit(barrel);
    const std::vector<TLCannonUnit*> found{barrels[0], barrels[1]};
    // This first call makes the turret look for its barrels and keep the result. It has to come
    // before setDead, or the dead barrel would not be among those found.
    ASSERT_EQ(found, turret.getGunBarrels());
    barrels[0]->setDead(true);
    const ObjectAttributeRef node = written(turret);

    // Made again for the load, the turret has not looked for its barrels yet.
    turret.mBarrels.clear();
    ASSERT_TRUE(turret.load(node));
    ASSERT_TRUE(turret.resolveUnitLinks());
    EXPECT_EQ(found, turret.getGunBarrels());

    const ObjectAttributeRef strange = copied(node);
    // Only entry 1 is replaced, so entry 0, the dead barrel, must come back alone while the living
    // barrel whose name was overwritten is not searched for anew.
    writeChildValue<StringAttribute>(getChildObject(strange, "Barrels", false), "1", "nowhere");
    RecordingLogSink log;
    ASSERT_TRUE(turret.load(strange));
    ASSERT_TRUE(turret.resolveUnitLinks());
    EXPECT_EQ(std::vector<TLCannonUnit*>{barrels[0]}, turret.getGunBarrels());
    EXPECT_EQ(1, log.countContaining("'nowhere'"));
}

TEST_F(TLCannonUnitSaveTest, theRifleIsReadAfterTheLoadOnlyIfItHadNotBeenBefore)
{
    TLUnitTemplateInfo& info = defineTemplate("sv_rifle", "cannon");
    // Differs from the 1500 that the rifle's Range of 6 gives, so the check after update shows
    // which of the two sources was used.
    info.FireRange = 1234.0f;
    const ObjectAttributeRef rifle = paramsEntry("Rifles", "sv_rifle");
    writeChildValue<FloatAttribute>(rifle, "ROF", 120.0);
    writeChildValue<IntegerAttribute>(rifle, "Range", 6);
    for (const bool readBefore : {false, true})
    {
        SCOPED_TRACE(readBefore);
        TLCannonUnit& gun = makeGun("sv_rifle", true);
        if (readBefore)
        {
            // Reading the parameters clears mNeedInitParams, and the cleared flag is saved too.
            // The loaded gun then skips the rifle in update and keeps the values set below.
            gun.loadClassParams();
            // Values the rifle would overwrite: the saved ones must stay.
            gun.mFireRange = 777.0f;
            gun.mRateOfFire = 33.0f;
            gun.mMaxFireDist = 654.0f;
        }
        const ObjectAttributeRef node = written(gun);
        TLCannonUnit& loaded = makeGun("sv_rifle", true);
        ASSERT_TRUE(loaded.load(node));
        EXPECT_EQ(!readBefore, loaded.mNeedInitParams);
        // The pending read happens here and not in load: a gun saved before its first read still
        // has the flag set after loading and takes 1500 and 120 from the rifle now.
        loaded.update();
        EXPECT_FALSE(loaded.mNeedInitParams);
        EXPECT_FLOAT_EQ(readBefore ? 777.0f : 1500.0f, loaded.mFireRange);
        EXPECT_FLOAT_EQ(readBefore ? 33.0f : 120.0f, loaded.mRateOfFire);
        if (readBefore)
        {
            EXPECT_FLOAT_EQ(654.0f, loaded.mMaxFireDist);
        }
    }
}

TEST_F(TLCannonUnitSaveTest, nonsenseInTheNodeLoadsTheDefaultsWithAWarning)
{
    TLCannonUnit& gun = registered("sv_bad");
    TLCannonUnit& other = registered("sv_bad");
    // The fields spoiled below start with real content, so an emptied list or a zero range cannot
    // simply be what was saved.
    gun.mAmmos = {"A", "B"};
    gun.mAwaitingFireCannons = {&other};
    gun.mFireRange = 900.0f;
    const ObjectAttributeRef good = written(gun);
    // Each case changes its own copy of the good tree with spoil, tests the loaded gun with
    // defaulted, and names in warned the quoted word that must occur in exactly one log line.
    struct Case
    {
        const char* name;
        std::function<void(const ObjectAttributeRef&)> spoil;
        std::function<bool(const TLCannonUnit&)> defaulted;
        const char* warned;
    };
    const Case cases[] = {
        {"ammunition as a number",
         [](const ObjectAttributeRef& n) {
             // The list is taken out first so that the number stands in its place under the same
             // name.
             n->removeChild("Ammos");
             writeChildValue<IntegerAttribute>(n, "Ammos", 3);
         },
         [](const TLCannonUnit& g) { return g.mAmmos.empty(); }, "'Ammos'"},
        {"an ammunition entry that is a number",
         [](const ObjectAttributeRef& n) {
             // One entry of the wrong type discards the whole list: entry 0 still reads "A", yet
             // mAmmos has to end empty.
             const ObjectAttributeRef list = getChildObject(n, "Ammos", false);
             list->removeChild("1");
             writeChildValue<FloatAttribute>(list, "1", 2.0);
         },
         [](const TLCannonUnit& g) { return g.mAmmos.empty(); }, "'Ammos'"},
        {"a range of NaN",
         [](const ObjectAttributeRef& n) { writeChildValue<FloatAttribute>(n, "FireRange", std::nan("")); },
         [](const TLCannonUnit& g) { return g.mFireRange == 0.0f; }, "'FireRange'"},
        {"a range of 1e38 squared",
         [](const ObjectAttributeRef& n) { writeChildValue<FloatAttribute>(n, "FireRange", 1e76); },
         [](const TLCannonUnit& g) { return g.mFireRange == 0.0f; }, "'FireRange'"},
        {"a waiting gun that is no unit",
         [](const ObjectAttributeRef& n) {
             writeChildValue<StringAttribute>(getChildObject(n, "AwaitingFireCannons", false), "0", "ghost");
         },
         [](const TLCannonUnit& g) { return g.mAwaitingFireCannons.empty(); }, "'ghost'"},
        {"waiting guns as text",
         [](const ObjectAttributeRef& n) {
             n->removeChild("AwaitingFireCannons");
             writeChildValue<StringAttribute>(n, "AwaitingFireCannons", "all of them");
         },
         [](const TLCannonUnit& g) { return g.mAwaitingFireCannons.empty(); }, "'AwaitingFireCannons'"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const ObjectAttributeRef node = copied(good);
        c.spoil(node);
        TLCannonUnit& loaded = registered("sv_bad");
        // Opened before load and kept through resolveUnitLinks, because a wrong type can be seen
        // while loading but an unknown unit name only when the links are resolved.
        RecordingLogSink log;
        ASSERT_TRUE(loaded.load(node));
        ASSERT_TRUE(loaded.resolveUnitLinks());
        EXPECT_TRUE(c.defaulted(loaded));
        EXPECT_EQ(1, log.countContaining(c.warned)) << testing::PrintToString(log.lines);
        // Runs the gun once on its defaulted values, since a load that succeeds is of little use
        // if the next update cannot cope with them.
        loaded.update();
    }
}
