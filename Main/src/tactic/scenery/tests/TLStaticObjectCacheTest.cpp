/*
 * Feeds the readers of the two kinds of cache file, the level's object cache and a cluster's
 * geometry file, with small, damaged and oversized contents. Records are put together as bytes
 * with u32 and counted, or taken from a real level by cacheTwoHuts, then compressed to disk by put
 * and read by the manager or the cluster. A file that ends too soon must give back what was whole
 * and log its name once. An unknown material is handled apart, through exception number 7 or the
 * debug material.
 */
#include "StaticLevelTestSupport.h"

#include "ByteBuffer.h"
#include "OgreExt/Exception.h"

#include <OgreMaterialManager.h>
#include <OgreTechnique.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <sstream>

namespace
{
std::string u32(std::uint32_t value)
{
    std::string bytes(4, '\0');
    // The bytes keep the machine's own order, so on a little-endian machine 2 becomes 02 00 00 00.
    std::memcpy(&bytes[0], &value, 4);
    return bytes;
}

std::string counted(const std::string& text)
{
    std::ostringstream out;
    // Using the program's own writer keeps the records built here in step with its string format.
    writeCountedString(out, text);
    return out.str();
}

int thrownNumber(const std::function<void()>& action)
{
    try
    {
        action();
    }
    catch (const Ogre::Exception& exception)
    {
        // Only Ogre exceptions are turned into a number; others pass through. With no exception
        // the result is 0, so a test that expects 7 also fails when nothing is thrown.
        return OgreExt::exceptionNumber(exception);
    }
    return 0;
}

class TLStaticObjectCacheTest : public StaticLevelFixture
{
protected:
    std::string path(const std::string& name) const { return (cacheFolder() / name).string(); }
    void put(const std::string& file, const std::string& data)
    {
        std::string error;
        // A failed ASSERT leaves only this function, so the calling test runs on with the file not
        // written.
        ASSERT_TRUE(GzipFile::write(file, data, error)) << error;
    }
    // A cached level of two huts in two clusters: the object cache's and
    // one cluster file's bytes, inflated.
    void cacheTwoHuts(std::string& objects, std::string& cluster, std::string& clusterFile)
    {
        // The huts stand 3100 apart in x, which puts them into different clusters. Their names
        // have equal length, which a later test relies on to halve the file.
        statics->restoreFromObject(section({{"h1", "hut", Ogre::Vector3(100, 0, 100)},
                                            {"h2", "hut", Ogre::Vector3(-3000, 0, 100)}},
                                           "cut"));
        objects = inflated(path("cut.sog"));
        // Each visit overwrites the name, so the file of the cluster visited last is the one
        // returned.
        statics->getRoot().forEachCluster([&](TLStaticCluster& each) { clusterFile = each.getFileName(); });
        cluster = inflated(clusterFile);
    }
    static void ensureDebugMaterial()
    {
        Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
        // Ogre refuses a second material of the same name, hence the check. The technique's name
        // serves as a mark by which a test can recognise this material's copy.
        if (!materials.getByName("DEBUG/TestMap"))
            materials.create("DEBUG/TestMap", Ogre::RGN_DEFAULT)->getTechnique(0)->setName("debugLook");
    }
};
}

TEST_F(TLStaticObjectCacheTest, emptyThingsAreWrittenInTheirShortestForm)
{
    // A cluster without material: the end mark alone, read back as nothing.
    TLStaticCluster* cluster = statics->findCluster(Ogre::Vector3(10, 0, 10));
    cluster->saveGeometry();
    EXPECT_EQ(u32(0), inflated(cluster->getFileName()));
    cluster->restoreGeometry();
    EXPECT_TRUE(cluster->getRenderables().empty());

    // An index list of count 0: its material and the count.
    std::ostringstream list;
    TLSOIndexInfo(TestMeshes::material(TestMeshes::RED), {}).write(list);
    EXPECT_EQ(counted(TestMeshes::RED) + u32(0), list.str());

    // An empty prototype name: the count 1 and the NUL.
    TLStaticObjectRef house = statics->createStaticObject("house", Ogre::Vector3::ZERO);
    ASSERT_TRUE(house);
    std::ostringstream record;
    house->writeToCache(record);
    const std::string name = counted(house->getObjectName());
    const std::string full = record.str();
    const std::string prototypeField = counted("house");
    // A record begins with the object's name and then the prototype's. The new one keeps the first
    // field, puts an empty string in place of "house" and takes over the rest unchanged.
    std::string nameless = name + counted("") + full.substr(name.size() + prototypeField.size());
    statics->removeObject(house->getObjectName());
    house = TLStaticObjectRef();
    std::istringstream in(nameless);
    TLStaticObject copy(in);
    std::ostringstream again;
    copy.writeToCache(again);
    // The explicit length 5 is needed because the literal contains NULs; without it the string
    // would end after the first byte.
    EXPECT_EQ(name + std::string("\x01\0\0\0\0", 5), again.str().substr(0, name.size() + 5));
}

TEST_F(TLStaticObjectCacheTest, aCacheOfNoObjectsLeavesTheLevelEmptyAndEveryClusterUnloaded)
{
    statics->findCluster(Ogre::Vector3(10, 0, 10));
    // Two clusters exist beforehand, so that the check on their states has something to look at
    // although the cache names no object.
    statics->findCluster(Ogre::Vector3(-9000, 0, 10));
    put(path("empty.sog"), u32(0));
    statics->restoreObjectsFromCache(path("empty.sog"));
    EXPECT_TRUE(statics->getObjects().empty());
    EXPECT_EQ((std::vector<int>{TLStaticCluster::STATE_UNLOADED, TLStaticCluster::STATE_UNLOADED}), clusterStates());
}

TEST_F(TLStaticObjectCacheTest, anUnknownMaterialIsTheDebugMapUnderItsNameOrFatalWithoutIt)
{
    // The count 2 is followed by eight bytes of 1, which read as two indices of 0x01010101 in
    // either byte order.
    const std::string record = counted("Nowhere/Material") + u32(2) + std::string(8, '\x01');
    Ogre::MaterialManager& materials = Ogre::MaterialManager::getSingleton();
    // The material may be left from an earlier test, and the first half needs it absent.
    if (materials.getByName("DEBUG/TestMap"))
        materials.remove("DEBUG/TestMap", Ogre::RGN_DEFAULT);
    {
        std::istringstream in(record);
        bool ok = false;
        EXPECT_EQ(7, thrownNumber([&] { delete TLSOIndexInfo::read(in, ok); }));
    }
    ensureDebugMaterial();
    // The failed read above may have logged the same text, so the count is taken here and only the
    // increase is checked.
    const int missing = world.log.countContaining("Can't find material: Nowhere/Material");
    std::istringstream in(record);
    bool ok = false;
    std::unique_ptr<TLSOIndexInfo> info(TLSOIndexInfo::read(in, ok));
    ASSERT_TRUE(ok);
    ASSERT_TRUE(info->getMaterial());
    EXPECT_EQ("Nowhere/Material", info->getMaterial()->getName());
    // The material carries the missing name but the debug map's technique, which shows that it was
    // copied from there.
    EXPECT_EQ("debugLook", info->getMaterial()->getTechnique(0)->getName());
    EXPECT_EQ((std::vector<std::int32_t>{0x01010101, 0x01010101}), info->getIndices());
    EXPECT_EQ(missing + 1, world.log.countContaining("Can't find material: Nowhere/Material"));
}

TEST_F(TLStaticObjectCacheTest, aClusterFileOfAnUnknownMaterialThrowsSeven)
{
    TLStaticCluster* cluster = statics->findCluster(Ogre::Vector3(10, 0, 10));
    put(cluster->getFileName(), counted("Nowhere/Else") + u32(0) + u32(0));
    EXPECT_EQ(7, thrownNumber([&] { cluster->restoreGeometry(); }));
}

TEST_F(TLStaticObjectCacheTest, cachesCutAtEveryByteReadWhatTheyHoldAndNameTheFile)
{
    std::string objects, cluster, clusterFile;
    cacheTwoHuts(objects, cluster, clusterFile);
    ASSERT_GT(objects.size(), 8u);
    ASSERT_GT(cluster.size(), 8u);
    // The whole file is never tried: every length from 0 to one byte short must lose at least the
    // last hut.
    for (std::size_t cut = 0; cut < objects.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        put(path("short.sog"), objects.substr(0, cut));
        // A new level for each length keeps objects from the previous round out of the count.
        remake();
        const int errors = world.log.countContaining("short.sog");
        statics->restoreObjectsFromCache(path("short.sog"));
        EXPECT_LT(statics->getObjects().size(), 2u);
        EXPECT_EQ(errors + 1, world.log.countContaining("short.sog"));
    }
    remake();
    TLStaticCluster* target = statics->findCluster(Ogre::Vector3(100, 0, 100));
    for (std::size_t cut = 0; cut < cluster.size(); ++cut)
    {
        SCOPED_TRACE(cut);
        // The bytes may come from the other hut's cluster; they are stored under the target's own
        // file name, which the log must then mention.
        put(target->getFileName(), cluster.substr(0, cut));
        const int errors = world.log.countContaining(target->getFileName());
        target->restoreGeometry();
        EXPECT_EQ(errors + 1, world.log.countContaining(target->getFileName()));
    }
}

TEST_F(TLStaticObjectCacheTest, hugeCountsAndLengthsStopAtTheEndOfTheFile)
{
    std::string objects, cluster, clusterFile;
    cacheTwoHuts(objects, cluster, clusterFile);
    // After the 4-byte count come two records of equal length, so half of the rest is one record.
    const std::string oneRecord = objects.substr(4, (objects.size() - 4) / 2);
    struct Case
    {
        const char* name;
        std::string data;
        std::size_t objects;
    };
    // Reading has to stop where the data ends, not where a count says. In the first case both huts
    // are read before the missing third record; in the last, two whole records stay and the third,
    // with its impossible list, is dropped.
    const Case cases[] = {
        {"a count of 2^31", u32(0x80000000u) + objects.substr(4), 2},
        {"a name past the end", u32(1) + u32(0xFFFFFFF0u) + "abc", 0},
        // The last list of a record is always empty: its count becomes 2^30.
        {"an index count past the end",
         u32(3) + objects.substr(4) + oneRecord.substr(0, oneRecord.size() - 4) + u32(0x40000000u), 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        put(path("huge.sog"), c.data);
        remake();
        const int errors = world.log.countContaining("huge.sog");
        statics->restoreObjectsFromCache(path("huge.sog"));
        EXPECT_EQ(c.objects, statics->getObjects().size());
        EXPECT_EQ(errors + 1, world.log.countContaining("huge.sog"));
    }
    remake();
    TLStaticCluster* target = statics->findCluster(Ogre::Vector3(100, 0, 100));
    // One file has a valid material with a count of 2^31, the other a name length far beyond its
    // 16 bytes.
    for (const std::string& data : {counted(TestMeshes::RED) + u32(0x80000000u) + std::string(64, '\0'),
                                    u32(0xFFFFFFF0u) + std::string(16, 'x')})
    {
        put(target->getFileName(), data);
        const int errors = world.log.countContaining(target->getFileName());
        target->restoreGeometry();
        EXPECT_EQ(errors + 1, world.log.countContaining(target->getFileName()));
        // A renderable made before the reading failed must not keep a partly read set of vertices.
        for (const auto& entry : target->getRenderables())
            EXPECT_EQ(0u, entry.second->getImpl().getVertexCount());
    }
}
