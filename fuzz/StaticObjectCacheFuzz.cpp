// A level's object cache (".sog"): the records of its static objects, read
// into a fresh manager.  A damaged cache leaves the level without the
// objects not yet read; the objects read must be whole.

#include "tactic/StaticCacheWorld.h"
#include "TLStaticObject.h"
#include "TLStaticObjectManager.h"

#include <memory>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string path = StaticCacheWorld::writeCache("level.sog", data, size);
    auto statics = std::make_unique<TLStaticObjectManager>();
    statics->restoreObjectsFromCache(path);
    // Every object read is filed under its own name, in a cluster.
    for (const auto& entry : statics->getObjects())
        if (entry.first != entry.second->getObjectName() || entry.second->getCluster() == nullptr)
            __builtin_trap();
    return 0;
}
