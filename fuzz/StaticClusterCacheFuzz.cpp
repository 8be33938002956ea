// One cluster's geometry cache (".svb"): material blocks of vertices read
// into the cluster's renderables.  A damaged file leaves the cluster without
// the blocks not yet read; a material the resources lack is the one error
// the reader throws.  The same file streamed in (read off the main thread,
// made into buffers on it) throws nothing: the rest of the file is left out.

#include "OgreExt/Exception.h"
#include "tactic/StaticCacheWorld.h"
#include "TLStaticCluster.h"
#include "TLStaticObjectManager.h"
#include "TLStaticRenderable.h"

#include <memory>
#include <mutex>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    auto statics = std::make_unique<TLStaticObjectManager>();
    statics->setCacheStem(scratchFolder() + "/level");
    TLStaticCluster* cluster = statics->findCluster(Ogre::Vector3::ZERO);
    StaticCacheWorld::writeCache(cluster->getFileName().substr(scratchFolder().size() + 1), data, size);
    try
    {
        cluster->restoreGeometry();
    }
    catch (const Ogre::Exception& exception)
    {
        if (OgreExt::exceptionNumber(exception) != 7)
            __builtin_trap();
    }
    // No renderable holds more vertices than the input could carry.
    const auto checkVertices = [&] {
        for (const auto& entry : cluster->getRenderables())
            if (entry.second->getImpl().getVertexCount() * TLStaticRenderableImpl::VERTEX_SIZE > size)
                __builtin_trap();
    };
    checkVertices();
    {
        std::lock_guard<std::mutex> hold(cluster->getLock());
        cluster->freeGeometry();
        cluster->loadGeometry();
        cluster->applyPending();
    }
    checkVertices();
    return 0;
}
