#pragma once

#include "GzipFile.h"
#include "MemoryStatusSource.h"
#include "StaticObjectTestSupport.h"
#include "TLStaticObjectManager.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

// Free memory as the test says; the loader thread asks too.
class FakeMemoryStatus : public MemoryStatusSource
{
public:
    bool query(MemoryStatus& status) override
    {
        status.totalPhysical = 4ull << 30;
        status.availablePhysical = available.load();
        return true;
    }
    std::atomic<std::uint64_t> available{1ull << 30};
};

// A level of static objects: the prototype library names "house" and
// "hut", the caches go to a folder of the test's own, and what
// "TLevel.HaveHouses" was read as is forgotten around every case.
class StaticLevelFixture : public StaticObjectFixture
{
protected:
    StaticLevelFixture()
    {
        TLStaticObjectManager::resetRunSettings();
        std::filesystem::create_directories(cacheFolder());
        provider.resources["static_objects.xml"] =
            treeText("StaticObjects", "<object name=\"house\"/><object name=\"hut\"/>");
        writeChildValue<StringAttribute>(levelConfig(), "PathToObjectCache", cacheFolder().string() + "/");
        houseTemplate("house");
        prototype("hut", mesh("lod3"));
        remake();
    }
    ~StaticLevelFixture() override
    {
        statics.reset();
        TLStaticObjectManager::resetRunSettings();
        std::error_code ignored;
        std::filesystem::remove_all(cacheFolder(), ignored);
    }

    static std::filesystem::path cacheFolder() { return UnitManagerFixture::folder() / "objectcache"; }
    // A new manager under the current settings, reading free memory from `memory`.
    TLStaticObjectManager& remake()
    {
        makeStatics();
        statics->setMemoryStatusSource(&memory);
        // Clusters made before a level is restored write their files here too.
        statics->setCacheStem((cacheFolder() / "unrestored").string());
        return *statics;
    }
    void setHaveHouses(bool on)
    {
        writeChildValue<BooleanAttribute>(levelConfig(), "HaveHouses", on);
        TLStaticObjectManager::resetRunSettings();
    }

    struct Saved
    {
        std::string name;
        std::string prototype;
        Ogre::Vector3 position;
    };
    // A layout's section: one child per object, then the "UID" unless empty.
    static ObjectAttributeRef section(const std::vector<Saved>& objects, const std::string& uid)
    {
        std::string body;
        for (const Saved& saved : objects)
            body += "<object name=\"" + saved.name + "\"><string name=\"Prototype\" value=\"" + saved.prototype +
                    "\"/>" + vector("Position", saved.position) + "</object>";
        if (!uid.empty())
            body += "<string name=\"UID\" value=\"" + uid + "\"/>";
        return ObjectAttributeRef(QMCC::parseText(treeText("StaticObjects", body)));
    }
    // A map entry named `name` of the prototype.
    static ObjectAttributeRef mapEntry(const std::string& name, const std::string& prototypeName,
                                       const Ogre::Vector3& position)
    {
        return ObjectAttributeRef(QMCC::parseText(treeText(
            name, "<string name=\"OriginalPrototype\" value=\"" + prototypeName + "\"/>" + vector("Position", position))));
    }

    std::vector<std::string> objectNames() const
    {
        std::vector<std::string> names;
        for (const auto& entry : statics->getObjects())
            names.push_back(entry.first);
        return names;
    }
    // Each object's cache record, in name order.
    std::vector<std::string> records() const
    {
        std::vector<std::string> all;
        for (const auto& entry : statics->getObjects())
        {
            std::ostringstream record;
            entry.second->writeToCache(record);
            all.push_back(record.str());
        }
        return all;
    }
    std::vector<std::string> cacheFiles() const
    {
        std::vector<std::string> names;
        for (const auto& file : std::filesystem::directory_iterator(cacheFolder()))
            names.push_back(file.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<int> clusterStates() const
    {
        std::vector<int> states;
        statics->getRoot().forEachCluster([&](TLStaticCluster& cluster) { states.push_back(cluster.getState()); });
        return states;
    }
    // Every renderable's vertices of every cluster, in walk and material order.
    std::vector<std::vector<float>> clusterVertices() const
    {
        std::vector<std::vector<float>> all;
        statics->getRoot().forEachCluster([&](TLStaticCluster& cluster) {
            for (const auto& entry : cluster.getRenderables())
            {
                std::vector<float> floats;
                for (const StaticVertex& vertex : TestMeshes::readVertices(entry.second->getImpl()))
                    floats.insert(floats.end(), {vertex.position.x, vertex.position.y, vertex.position.z,
                                                 vertex.normal.x, vertex.normal.y, vertex.normal.z, vertex.uv.x,
                                                 vertex.uv.y});
                all.push_back(floats);
            }
        });
        return all;
    }
    static std::string inflated(const std::string& path) { return GzipFile::read(path).data; }

    FakeMemoryStatus memory;
};
