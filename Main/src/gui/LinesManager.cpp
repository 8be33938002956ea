/*
 * Keeps each layer's batches sorted by name and packs them into the layer's one vertex buffer. A
 * new batch is just handed that buffer; rebuildLayer deals out the ranges.
 */
#include "LinesManager.h"

#include <OgreHardwareBufferManager.h>

LinesManager* theLinesManager = nullptr;

LinesManager::LinesManager()
{
    theLinesManager = this;
    for (Layer& layer : mLayers)
        layer.buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            LineBatch::VERTEX_SIZE, BUFFER_VERTICES, Ogre::HardwareBuffer::HBU_STATIC, false);
}

LinesManager::~LinesManager()
{
    for (Layer& layer : mLayers)
    {
        // Batches share ownership of the buffer, so they go before it. theLinesManager is still
        // set while they die.
        layer.batches.clear();
        layer.buffer.reset();
    }
    theLinesManager = nullptr;
}

LineBatch* LinesManager::createBatch(const std::string& name, const std::string& material, int layer)
{
    Layer& into = mLayers.at(std::size_t(layer));
    if (into.batches.count(name) != 0)
        return nullptr;
    auto batch = std::make_unique<LineBatch>(name, into.buffer, material);
    batch->setLayer(layer);
    LineBatch* made = batch.get();
    into.batches.emplace(name, std::move(batch));
    return made;
}

LineBatch* LinesManager::getBatch(const std::string& name, int layer) const
{
    const Layer& from = mLayers.at(std::size_t(layer));
    auto found = from.batches.find(name);
    return found != from.batches.end() ? found->second.get() : nullptr;
}

bool LinesManager::destroyBatch(const std::string& name, int layer)
{
    return mLayers.at(std::size_t(layer)).batches.erase(name) != 0;
}

void LinesManager::rebuildLayer(int layer)
{
    // Batches of 12 and 6 vertices start at 0 and 12, leaving 18 as the next start.
    std::size_t next = 0;
    for (auto& [name, batch] : mLayers.at(std::size_t(layer)).batches)
        next = batch->fillBuffer(next);
}

bool LinesManager::holds(const LineBatch* batch) const
{
    // getBatch throws for a layer out of range, so such a batch is turned away first. Comparing
    // pointers then rules out a different batch of the same name.
    if (batch == nullptr || batch->getLayer() < 0 || batch->getLayer() >= LAYER_COUNT)
        return false;
    return getBatch(batch->getName(), batch->getLayer()) == batch;
}

const Ogre::HardwareVertexBufferSharedPtr& LinesManager::getBuffer(int layer) const
{
    return mLayers.at(std::size_t(layer)).buffer;
}
