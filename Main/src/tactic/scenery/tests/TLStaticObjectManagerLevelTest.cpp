/*
 * Puts the static object manager through the work of a whole level: restoring a section from its
 * children or its cache, saving it, carrying health into a later battle, blasts, and entries taken
 * from the map. A test sets the switches it needs on the level, the memory or the configuration,
 * and where a switch matters to the manager's making calls remake() after it. It then feeds a
 * section or an entry to the new manager. Results are read back as object names, records, cluster
 * states, names of cache files and log lines. The cache folder outlives remake(), so an earlier
 * restore in the same test decides what a later one finds.
 */
#include "StaticLevelTestSupport.h"

#include "ConfigValues.h"
#include "TLUnit.h"

#include "OgreExt/Math.h"

#include <OgreSphere.h>

#include <algorithm>
#include <filesystem>

namespace
{
// The places matter to the counts below: "hut" lies 100 from "a_house" along each axis and shares
// its cluster, while "b_house" is alone in another. Three objects therefore give two clusters.
class TLStaticObjectManagerLevelTest : public StaticLevelFixture
{
protected:
    // Two houses in different squares of the tree and a hut.
    static std::vector<Saved> three()
    {
        // The list is out of name order, so a result of "a_house", "b_house", "hut" shows the
        // order the manager keeps and not that of the children.
        return {{"b_house", "house", Ogre::Vector3(-5000, 0, 3000)},
                {"a_house", "house", Ogre::Vector3(4100, 0, -2500)},
                {"hut", "hut", Ogre::Vector3(4200, 0, -2600)}};
    }
    bool exists(const std::string& fileName) const { return std::filesystem::exists(cacheFolder() / fileName); }
};

// Tells the order in which objects died.
class DeathOrder : public TLStaticObjectListener
{
public:
    // The name is copied during the call, so the list stays good after the object itself is gone.
    void objectDied(TLStaticObject* object) override { names.push_back(object->getObjectName()); }
    std::vector<std::string> names;
};
}

// An empty UID gives the stem "tmp". The cache is written for it although fast mode keeps the
// objects just built and does not swap them for copies.
TEST_F(TLStaticObjectManagerLevelTest, aSectionWithoutUidIsCachedUnderTmpEvenInFastMode)
{
    setFastUpdate(true);
    remake();
    const ObjectAttributeRef saved = section(three(), "");
    statics->restoreFromObject(saved);
    EXPECT_EQ((cacheFolder() / "tmp").string(), statics->getCacheStem());
    EXPECT_TRUE(exists("tmp.sog"));
    int clusterFiles = 0;
    // The whole condition is added as 1 or 0. The size is checked before substr runs, so size() -
    // 4 cannot wrap for a short name.
    for (const std::string& name : cacheFiles())
        clusterFiles += name.rfind("tmp_", 0) == 0 && name.size() > 4 && name.substr(name.size() - 4) == ".svb";
    // One file belongs to the cluster of "b_house" and one to the cluster that "a_house" and "hut"
    // share.
    EXPECT_EQ(2, clusterFiles);
    // Fast mode keeps the objects it built; their first visit writes what is drawn.
    EXPECT_EQ((std::vector<std::string>{"a_house", "b_house", "hut"}), objectNames());
    // No cluster is built yet, since no update has visited them.
    statics->getRoot().forEachCluster([](TLStaticCluster& cluster) { EXPECT_FALSE(cluster.isBuilt()); });
}

// Each case restores a section whose child differs from what the cache of "L1" holds, so the names
// that come out tell which source was used.
TEST_F(TLStaticObjectManagerLevelTest, whereTheObjectsOfASectionComeFrom)
{
    // The cache of level "L1" holds the three objects.
    statics->restoreFromObject(section(three(), "L1"));
    // The cases below mean nothing without this file, so the test stops here if it is absent.
    ASSERT_TRUE(exists("L1.sog"));
    // One object with a name unknown to the cache: "c_house" in the result means the children were
    // built, the three old names mean the cache was read.
    const std::vector<Saved> other = {{"c_house", "house", Ogre::Vector3(100, 0, 100)}};
    struct Case
    {
        const char* name;
        bool editor;
        bool fast;
        const char* uid;
        std::vector<std::string> objects;
        // True when the list of cache file names must differ after the restore.
        bool newFiles;
    };
    // The order of the cases counts, because they share one cache folder. "L1" has to keep its
    // three objects through the first four cases, and "L2" and "L3" must not exist before their
    // own case.
    const Case cases[] = {
        {"a cached level is read from its cache", false, false, "L1", {"a_house", "b_house", "hut"}, false},
        {"fast mode builds the children", false, true, "L1", {"c_house"}, false},
        {"a level without its cache builds and caches", false, false, "L2", {"c_house"}, true},
        {"the editor always builds and never caches", true, false, "L1", {"c_house"}, false},
        {"the editor caches no new level either", true, false, "L3", {"c_house"}, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Both switches are set before remake(), so the manager is made under them.
        level.editor = c.editor;
        setFastUpdate(c.fast);
        remake();
        // Taken after remake() and before the restore, so a difference can come from the restore
        // alone.
        const std::vector<std::string> before = cacheFiles();
        const ObjectAttributeRef saved = section(other, c.uid);
        statics->restoreFromObject(saved);
        EXPECT_EQ(c.objects, objectNames());
        // The restore takes the UID off the section it is given, whichever source the objects come
        // from.
        EXPECT_FALSE(saved->getChild("UID"));
        EXPECT_EQ(c.newFiles, cacheFiles() != before);
        // The manager goes before the next case changes the switches it was made under.
        statics.reset();
    }
}

// Within one section the first child of a name wins: the result is the house at the origin and not
// the hut at x = 50. addObject does the opposite and lets the later object win.
TEST_F(TLStaticObjectManagerLevelTest, twoChildrenOfOneNameGiveOneObject)
{
    statics->restoreFromObject(
        section({{"twin", "house", Ogre::Vector3(0, 0, 0)}, {"twin", "hut", Ogre::Vector3(50, 0, 0)}}, "T"));
    // The map must hold "twin" here, because the next line uses the pointer without a check.
    ASSERT_EQ(std::vector<std::string>{"twin"}, objectNames());
    EXPECT_EQ("house", statics->getObject("twin")->getPrototypeName());
}

// The editor's objects serve as the measure, since it builds and neither reads nor writes a cache.
// The same section then goes through the cache, and both records and vertices must come back
// equal.
TEST_F(TLStaticObjectManagerLevelTest, objectsReadBackEqualTheBuiltOnesAndClustersWaitForMemory)
{
    // The editor keeps the objects as their prototypes built them.
    level.editor = true;
    remake();
    statics->restoreFromObject(section(three(), "E"));
    // Copied out as plain values, because the next remake() replaces the manager they were read
    // from.
    const std::vector<std::string> built = records();
    const std::vector<std::vector<float>> builtVertices = clusterVertices();
    ASSERT_EQ(3u, built.size());

    level.editor = false;
    // Exactly the minimum counts as too little: clusters load only when more than this is free.
    // The next step adds 1 and they do load.
    memory.available = TLStaticObjectManager::MIN_FREE_MEMORY;
    remake();
    statics->restoreFromObject(section(three(), "N"));
    EXPECT_EQ(built, records());
    // The objects are complete while both clusters are still unloaded, so records can be compared
    // before any vertex is in memory.
    EXPECT_EQ((std::vector<int>{TLStaticCluster::STATE_UNLOADED, TLStaticCluster::STATE_UNLOADED}), clusterStates());
    for (const std::vector<float>& vertices : clusterVertices())
        EXPECT_TRUE(vertices.empty());

    memory.available = TLStaticObjectManager::MIN_FREE_MEMORY + 1;
    // Loading is asked for again on the same manager, which shows that a refusal for lack of
    // memory is not final.
    statics->loadAllClusters();
    EXPECT_EQ((std::vector<int>{TLStaticCluster::STATE_LOADED, TLStaticCluster::STATE_LOADED}), clusterStates());
    EXPECT_EQ(builtVertices, clusterVertices());
    // Filling the clusters must leave the objects' own records as they were.
    EXPECT_EQ(built, records());
}

// A normal restore without a ready cache builds the objects, writes them and then puts the copies
// read back in their place. Whoever listens to the built objects has to hear that they leave, or
// it would keep pointers to objects no longer filed.
TEST_F(TLStaticObjectManagerLevelTest, objectsReplacedByTheirCachedCopiesLeaveTheMapAndTellTheirListeners)
{
    level.listensToBuildings = true;
    struct Case
    {
        const char* name;
        bool fast;
        // Names of the objects that told the level they leave, in sorted order.
        std::vector<std::string> left;
    };
    const Case cases[] = {
        {"the cache's copies replace the objects built", false, {"a_house", "b_house", "hut"}},
        {"fast mode keeps the objects it built", true, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        setFastUpdate(c.fast);
        remake();
        // The level outlives the managers, so both of its lists are emptied to keep one case's
        // entries out of the next.
        level.buildings.clear();
        level.leftBuildings().clear();
        statics->restoreFromObject(section(three(), ""));
        std::vector<std::string> left = level.leftBuildings();
        // Sorted because the order of leaving is not part of what is checked.
        std::sort(left.begin(), left.end());
        EXPECT_EQ(c.left, left);
        // The level was told of every object that stands now, last.
        ASSERT_EQ(3u + c.left.size(), level.buildings.size());
        // With the cache there are 3 + 3 = 6 reports, in fast mode 3 + 0 = 3, and the last three
        // must be the objects now in the map. The pointers are compared as addresses and not
        // followed, since the earlier ones belong to replaced objects.
        const std::vector<TLStaticObject*> filed(level.buildings.end() - 3, level.buildings.end());
        for (const std::string& name : objectNames())
            EXPECT_NE(filed.end(), std::find(filed.begin(), filed.end(), statics->getObject(name))) << name;
    }
}

// Filing directly through addObject replaces what stands under the name, so the hut remains. The
// house tells its listeners once, and the level hears of both objects.
TEST_F(TLStaticObjectManagerLevelTest, anObjectFiledAgainUnderItsNameLeavesTheMapAndTellsItsListeners)
{
    level.listensToBuildings = true;
    statics->addObject(TLStaticObject::create(mapEntry("twin", "house", Ogre::Vector3(0, 0, 0)), false));
    statics->addObject(TLStaticObject::create(mapEntry("twin", "hut", Ogre::Vector3(50, 0, 0)), false));
    EXPECT_EQ(std::vector<std::string>{"twin"}, level.leftBuildings());
    ASSERT_EQ(2u, level.buildings.size());
    EXPECT_EQ(level.buildings.back(), statics->getObject("twin"));
    EXPECT_EQ("hut", statics->getObject("twin")->getPrototypeName());
}

// A cache for "H" is written first, while houses are still allowed. The later restore of "H" thus
// shows that even a cache that exists is passed over.
TEST_F(TLStaticObjectManagerLevelTest, withoutHousesNothingIsBuiltCachedOrRead)
{
    statics->restoreFromObject(section(three(), "H"));
    setHaveHouses(false);
    remake();
    statics->restoreFromObject(section(three(), "H"));
    statics->restoreFromObject(section(three(), "H2"));
    // The path does not exist, yet no log line may name it: the manager returns before it tries to
    // open the file.
    statics->restoreObjectsFromCache((cacheFolder() / "missing.sog").string());
    EXPECT_TRUE(objectNames().empty());
    EXPECT_FALSE(exists("H2.sog"));
    EXPECT_EQ(0, world.log.countContaining("missing.sog"));
    EXPECT_FALSE(statics->createStaticObject("house", Ogre::Vector3::ZERO));
    // Entries of prototypes are still taken, for nothing.
    EXPECT_FALSE(statics->takeMapObject(mapEntry("m", "house", Ogre::Vector3::ZERO)));
    EXPECT_TRUE(objectNames().empty());
}

// Both calls answer false when the manager took the entry and true when the caller has to deal
// with it. "house" and "hut" are prototypes here, "Frigate" is not.
TEST_F(TLStaticObjectManagerLevelTest, mapEntriesAndTemplatesOfPrototypesAreTaken)
{
    const ObjectAttributeRef entry = mapEntry("e1", "house", Ogre::Vector3(10, 0, 20));
    EXPECT_FALSE(statics->takeMapObject(entry));
    const TLStaticObject* made = statics->getObject("e1");
    ASSERT_NE(nullptr, made);
    // The same entry again is also answered as taken, but the first object stays: the pointer is
    // unchanged and the map still holds one. Unlike addObject, this path does not replace.
    EXPECT_FALSE(statics->takeMapObject(entry));
    EXPECT_EQ(made, statics->getObject("e1"));
    EXPECT_EQ(1u, statics->getObjects().size());

    EXPECT_TRUE(statics->takeMapObject(mapEntry("e2", "Frigate", Ogre::Vector3::ZERO)));
    // An entry that names no prototype is left to the caller too.
    EXPECT_TRUE(statics->takeMapObject(makeObjectAttribute("noPrototype")));
    EXPECT_EQ(1u, statics->getObjects().size());

    // A template is matched by its own name, where a map entry is matched by its "Prototype"
    // child.
    EXPECT_FALSE(statics->takeTemplate(makeObjectAttribute("hut")));
    EXPECT_TRUE(statics->takeTemplate(makeObjectAttribute("Frigate")));
    ASSERT_EQ(2u, statics->getObjects().size());
    // Counted by prototype, because the test does not fix the name the new object gets.
    EXPECT_EQ(1, std::count_if(statics->getObjects().begin(), statics->getObjects().end(),
                               [](const auto& entry) { return entry.second->getPrototypeName() == "hut"; }));
}

// "Tank" is no static prototype, so the entry goes to the level's unit maker if "LoadUnitsFromMap"
// is true and is dropped if it is false. Neither way yields a static object.
TEST_F(TLStaticObjectManagerLevelTest, anEntryOfAUnitTemplateBecomesAUnitOfPlayerZeroWhenUnitsComeFromTheMap)
{
    std::vector<std::pair<std::string, std::int32_t>> asked;
    TLUnitRef made;
    // The maker notes what it was asked for and keeps a reference in "made", so the bare pointer
    // it returns stays valid while the test looks at the unit.
    level.savedUnitMaker = [&](const std::string& name, const std::string& templateName, std::int32_t player) {
        asked.push_back({templateName, player});
        made = unit(name.empty() ? "madeUnit" : name);
        return made.get();
    };
    ObjectAttributeRef entry(QMCC::parseText(treeText("tank1", "<string name=\"Prototype\" value=\"Tank\"/>" +
                                                                    vector("Position", Ogre::Vector3(7, 8, 9)))));
    for (bool on : {true, false})
    {
        SCOPED_TRACE(on);
        host.config->createChild(ATTR_BOOLEAN, "LoadUnitsFromMap");
        host.config->getChild("LoadUnitsFromMap")->fromString(on ? "true" : "false");
        asked.clear();
        made = TLUnitRef();
        // The result is empty in both passes, also when a unit was made, because the call returns
        // static objects alone.
        EXPECT_FALSE(statics->createObjectFromNode(entry, false));
        if (!on)
        {
            // With the switch off the maker is not called at all, so there is no unit to look at.
            EXPECT_TRUE(asked.empty());
            continue;
        }
        ASSERT_EQ(1u, asked.size());
        EXPECT_EQ("Tank", asked[0].first);
        EXPECT_EQ(0, asked[0].second);
        EXPECT_TRUE(level.savedUnitsHeldByAI[""]);
        ASSERT_TRUE(made);
        // The expected value is 2500 * 2500, as the field holds a square.
        EXPECT_EQ(6250000.0f, made->VisibilityRangeSq);
        EXPECT_EQ(Ogre::Vector3(7, 8, 9), made->getSceneNode()->getPosition());
    }
    EXPECT_TRUE(statics->getObjects().empty());
}

// Two objects made on the same spot get names of their own. Removing one must leave the other in
// the cluster they share.
TEST_F(TLStaticObjectManagerLevelTest, theEditorMakesAndRemovesObjectsWithTheirLogLines)
{
    const TLStaticObjectRef first = statics->createStaticObject("house", Ogre::Vector3(300, 0, 300));
    const TLStaticObjectRef second = statics->createStaticObject("house", Ogre::Vector3(300, 0, 300));
    ASSERT_TRUE(first);
    ASSERT_TRUE(second);
    EXPECT_NE(first->getObjectName(), second->getObjectName());
    // The geometry is there as soon as createStaticObject returns, with no update between.
    EXPECT_FALSE(first->getList(0).empty());
    EXPECT_EQ(first.get(), statics->getObject(first->getObjectName()));

    std::vector<std::pair<std::string, int>> lines;
    // Takes over the log for as long as it lives and puts the former sink back when its block
    // ends, also when an assertion leaves early.
    struct Sink : LogSink
    {
        explicit Sink(std::vector<std::pair<std::string, int>>& out) : lines(out) { setLogSink(this); }
        ~Sink() override { setLogSink(previous); }
        void write(const std::string& line, int level) override { lines.push_back({line, level}); }
        std::vector<std::pair<std::string, int>>& lines;
        // Set before the constructor's body runs, so it holds the former sink and not this one.
        LogSink* previous = getLogSink();
    };
    {
        Sink sink(lines);
        // An unknown name is passed over without a log line.
        statics->removeObject("noSuchObject");
        EXPECT_TRUE(lines.empty());
        const std::string name = first->getObjectName();
        // Fetched before the removal. "first" still holds the object, so its address can be looked
        // for in the cluster afterwards.
        TLStaticCluster* cluster = first->getCluster();
        statics->removeObject(name);
        EXPECT_EQ(nullptr, statics->getObject(name));
        EXPECT_EQ(1, std::count(cluster->getObjects().begin(), cluster->getObjects().end(), second.get()));
        EXPECT_EQ(0, std::count(cluster->getObjects().begin(), cluster->getObjects().end(), first.get()));
        ASSERT_EQ(2u, lines.size());
        EXPECT_EQ(std::make_pair("Removing static object \"" + name + "\"", 3), lines[0]);
        EXPECT_EQ(std::make_pair(std::string("End Removing static object"), 3), lines[1]);
    }
}

// Saving twice without a change gives the same objects under different UIDs. The text of a section
// that was saved, restored and saved again has to match the first.
TEST_F(TLStaticObjectManagerLevelTest, saveGivesANewUidEachTimeAndRoundTrips)
{
    statics->restoreFromObject(section(three(), "S"));
    const ObjectAttributeRef one = statics->save();
    const ObjectAttributeRef two = statics->save();
    const std::string uid1 = getStringValue(one->getChild("UID"), std::string());
    const std::string uid2 = getStringValue(two->getChild("UID"), std::string());
    EXPECT_FALSE(uid1.empty());
    EXPECT_NE(uid1, uid2);
    // Three objects and the UID.
    EXPECT_EQ(4u, one->childCount());

    remake();
    statics->restoreFromObject(two);
    // From here on the name "three" means this section and hides the fixture's three(), so
    // sections have to be made from the list before this line.
    const ObjectAttributeRef three = statics->save();
    // The UIDs differ by design and are taken off both sides before the texts are compared.
    one->removeChild("UID");
    three->removeChild("UID");
    EXPECT_EQ(QMCC::saveTreeToText(one), QMCC::saveTreeToText(three));
}

// Damage is power * (1 - d * d / (r * r)), with d measured on the ground. Half way, 50 of 100,
// that is 40 * (1 - 0.25) = 30, so health falls from 100 to 70. Height does not count: 500 above
// the house still costs the full 40, and from the radius outward nothing is lost.
TEST_F(TLStaticObjectManagerLevelTest, aBlastDamagesByTheSquaredDistanceOnTheGround)
{
    struct Case
    {
        const char* name;
        Ogre::Vector3 centre;
        float radius;
        float health;
    };
    // The house's box is centred on its place: its sphere's centre lies on the ground.
    const Case cases[] = {
        {"at the centre, 500 above", Ogre::Vector3(1000, 500, 1000), 100.0f, 100.0f - 40.0f},
        {"half way", Ogre::Vector3(1050, 0, 1000), 100.0f, 100.0f - 40.0f * 0.75f},
        {"at the radius", Ogre::Vector3(1100, 0, 1000), 100.0f, 100.0f},
        {"beyond", Ogre::Vector3(1101, 0, 1000), 100.0f, 100.0f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new manager for each case gives a house with full health.
        remake();
        TLStaticObjectRef house = statics->createStaticObject("house", Ogre::Vector3(1000, 0, 1000));
        ASSERT_TRUE(house);
        // The distances in the table start from this centre, so it is made sure of first.
        ASSERT_EQ(Ogre::Vector3(1000, 0, 1000), house->getBoundingSphere().getCenter());
        statics->explodeInSphere(Ogre::Sphere(c.centre, c.radius), 40.0f);
        EXPECT_FLOAT_EQ(c.health, house->getHealth());
    }
}

// Deaths must not follow the order in which the tree's leaves were first asked for, nor the order
// of adding. The two passes ask for the leaves in opposite order and expect the same result.
TEST_F(TLStaticObjectManagerLevelTest, deathsOfABlastComeInNameOrderWhateverTheTreeAskedBefore)
{
    for (const Ogre::Vector3& askedFirst : {Ogre::Vector3(-1000, 0, 0), Ogre::Vector3(1000, 0, 0)})
    {
        remake();
        // "zz" is added first, so the order of adding is the reverse of the one expected.
        statics->takeMapObject(mapEntry("zz", "house", Ogre::Vector3(-1000, 0, 0)));
        statics->takeMapObject(mapEntry("aa", "house", Ogre::Vector3(1000, 0, 0)));
        DeathOrder order;
        for (const char* name : {"aa", "zz"})
            statics->getObject(name)->addListener(&order);
        statics->getRoot().findLeaf(askedFirst);
        statics->getRoot().findLeaf(-askedFirst);
        // Both houses stand 1000 from the centre of a blast of radius 1500 and take 1.0e6 * (1 -
        // 4/9), about 555556, far more than their 100.
        statics->explodeInSphere(Ogre::Sphere(Ogre::Vector3::ZERO, 1500.0f), 1.0e6f);
        EXPECT_EQ((std::vector<std::string>{"aa", "zz"}), order.names);
    }
}

TEST_F(TLStaticObjectManagerLevelTest, destroyAllKillsEveryObjectInNameOrder)
{
    statics->restoreFromObject(section(three(), "D"));
    DeathOrder order;
    for (const auto& entry : statics->getObjects())
        entry.second->addListener(&order);
    statics->destroyAllStaticObjects();
    EXPECT_EQ((std::vector<std::string>{"a_house", "b_house", "hut"}), order.names);
}

// Saving units also writes a "StaticObjects" section into the same file, and restoring that file
// brings the objects back through the unit manager.
TEST_F(TLStaticObjectManagerLevelTest, aLayoutFileKeepsTheStaticObjectsBesideTheUnits)
{
    statics->restoreFromObject(section(three(), "Layout"));
    const std::string file = (cacheFolder() / "layout.svg").string();
    {
        struct Everything : LogSink
        {
            void write(const std::string& line, int) override { all.push_back(line); }
            std::vector<std::string> all;
        } sink;
        // Must be replaced before the block ends, because the log holds a bare pointer to this
        // local sink.
        setLogSink(&sink);
        ASSERT_TRUE(manager->saveUnits(file));
        setLogSink(&world.log);
        EXPECT_EQ(1, std::count_if(sink.all.begin(), sink.all.end(), [](const std::string& line) {
                      // Compares the beginning of the line alone, as what follows "saved in" is
                      // left open.
                      return line.rfind("0 river (s) and 3 static object (s) saved in ", 0) == 0;
                  }));
    }
    const AttributeRef saved = QMCC::restoreObject(file);
    ASSERT_TRUE(saved && saved->typeCode() == ATTR_OBJECT);
    const ObjectAttributeRef layout(saved);
    ASSERT_TRUE(getChildObject(layout, "StaticObjects", false));
    // Saving leaves the objects in place.
    EXPECT_FALSE(statics->getObjects().empty());

    remake();
    // Leaves a shared entity behind, so the count of 0 after the restore shows that the restore
    // drops such entities.
    statics->getSharedEntity("lod4");
    manager->restore(file);
    EXPECT_EQ((std::vector<std::string>{"a_house", "b_house", "hut"}), objectNames());
    EXPECT_EQ(0u, statics->getSharedEntityCount());
    // The unit loader must know the section's name and not warn of it.
    EXPECT_EQ(0, world.log.countContaining("'StaticObjects'"));
}

// The health is saved in one battle and put into a second one of the same layout. A ruin must come
// back as a ruin without repeating what its death set off the first time: no explosion, script
// call, counted loss or random draw.
TEST_F(TLStaticObjectManagerLevelTest, aBattleSaveKeepsTheHealthOfEveryObjectAndARuinComesBackQuietly)
{
    makeExplosions();
    statics->restoreFromObject(section(three(), "Battle"));
    // Leaves 100 - 60 = 40, a damaged object that still lives. The next line takes more than
    // "b_house" has and makes it a ruin.
    statics->getObject("a_house")->applyDamage(60.0f);
    statics->getObject("b_house")->applyDamage(1000.0f);
    const ObjectAttributeRef saved = makeObjectAttribute("StaticObjects");
    statics->saveHealth(saved);
    std::ostringstream digest;
    statics->writeDigest(digest);
    // The untouched hut is saved as well, with its full health.
    EXPECT_EQ(3u, saved->childCount());

    // A fresh battle of the same layout.
    makeExplosions();
    remake();
    statics->restoreFromObject(section(three(), "Battle"));
    DeathOrder deaths;
    for (const auto& entry : statics->getObjects())
        entry.second->addListener(&deaths);
    // The script counts its own calls in a global, which the test reads before and after a real
    // death.
    ASSERT_EQ(0, level.script->doString("scripted = 0 function onRuin(name, house) scripted = scripted + 1 end"));
    statics->setDestroyScript("onRuin");
    const std::size_t losses = level.losses.size();
    // The position in the random sequence. A single draw during the restore would move it and put
    // later results out of step.
    const std::uint16_t draws = OgreExt::Math::GetRandomPos();
    statics->restoreHealth(saved);
    std::ostringstream again;
    statics->writeDigest(again);
    EXPECT_EQ(digest.str(), again.str());
    // Listeners are the exception to the quiet: they do hear of the ruin, so that whatever holds
    // the object can react.
    EXPECT_EQ(std::vector<std::string>{"b_house"}, deaths.names);
    EXPECT_TRUE(explosionNames().empty());
    EXPECT_EQ(draws, OgreExt::Math::GetRandomPos());
    // The battle that saved it told its script and counted its loss.
    EXPECT_EQ(0.0, level.script->getGlobal("scripted").getNumber());
    EXPECT_EQ(losses, level.losses.size());
    TLStaticObject& ruin = *statics->getObject("b_house");
    // The restore sets the state, and the list of the ruin is chosen when the object is next
    // visited.
    statics->update();
    visit(ruin, 0.0f);
    EXPECT_EQ(TLStaticObject::DEAD_LIST, ruin.getCurrentBaseList());
    // A death in this battle is told and counted.
    statics->getObject("hut")->applyDamage(1.0e6f);
    // Still 1 and not 2, since the ruin restored before was not told to the script.
    EXPECT_EQ(1.0, level.script->getGlobal("scripted").getNumber());
    EXPECT_EQ(losses + 1, level.losses.size());

    // An empty section leaves every object whole; an unknown name warns and the rest loads.
    remake();
    statics->restoreFromObject(section(three(), "Battle"));
    statics->restoreHealth(makeObjectAttribute("StaticObjects"));
    for (const auto& entry : statics->getObjects())
        EXPECT_EQ(100.0f, entry.second->getHealth()) << entry.first;
    saved->createChild(ATTR_FLOAT, "gone")->fromString("5");
    // The count so far is kept, because the log may already hold such lines.
    const int warnings = world.log.countContaining("'gone'");
    statics->restoreHealth(saved);
    EXPECT_EQ(warnings + 1, world.log.countContaining("'gone'"));
    // The entry for "a_house" is applied although another name in the section is unknown.
    EXPECT_EQ(40.0f, statics->getObject("a_house")->getHealth());
}

// The setting that switches houses off is overruled in network play, both for a restored section
// and for a single object made later.
TEST_F(TLStaticObjectManagerLevelTest, aNetworkBattleBuildsItsHousesWhateverOneMachineSays)
{
    setHaveHouses(false);
    level.networkPlay = true;
    remake();
    statics->restoreFromObject(section(three(), "Net"));
    EXPECT_EQ((std::vector<std::string>{"a_house", "b_house", "hut"}), objectNames());
    EXPECT_TRUE(statics->createStaticObject("hut", Ogre::Vector3(10, 0, 10)));
}

// The same falloff as in explodeInSphere, reached through the unit manager. A blast with power 0
// leaves the house at 100.
TEST_F(TLStaticObjectManagerLevelTest, aBombsBlastReachesTheBuildingsUnlessItHasNoPower)
{
    const TLStaticObjectRef house = statics->createStaticObject("house", Ogre::Vector3(2000, 0, 2000));
    ASSERT_TRUE(house);
    manager->makeGlobalBombExplosion(Ogre::Vector3(2000, 0, 2000), 50.0f, 0.0f, 30.0f, false, nullptr, 0);
    EXPECT_EQ(100.0f, house->getHealth());
    // The centre is 25 away with a radius of 50, so a quarter of the power is lost: 40 * 0.75 = 30
    // and health 70.
    manager->makeGlobalBombExplosion(Ogre::Vector3(2000, 0, 2025), 50.0f, 40.0f, 30.0f, false, nullptr, 0);
    EXPECT_FLOAT_EQ(100.0f - 40.0f * 0.75f, house->getHealth());
    // An aircraft's blast leaves buildings alone.
    manager->makeGlobalBombExplosion(Ogre::Vector3(2000, 0, 2000), -1.0f, 40.0f, 30.0f, false, nullptr, 0);
    // The health is still 70 after a blast right on the house, because its radius was negative.
    EXPECT_FLOAT_EQ(100.0f - 40.0f * 0.75f, house->getHealth());
}
