#pragma once

#include "LineBatch.h"

#include <OgreHardwareVertexBuffer.h>

#include <array>
#include <map>
#include <memory>
#include <string>

// Owns the line batches of a level and the vertex buffers they draw from: two
// layers, each a set of batches by name over one shared buffer.  Whoever
// changes the number of lines in a batch has the batch's layer written again,
// batch after batch in name order.  The strategic level owns the one instance
// (the tactical level makes its own when there is none); reached through
// `theLinesManager`.  Main thread only.
class LinesManager
{
public:
    static constexpr int LAYER_COUNT = 2;
    static constexpr std::size_t BUFFER_VERTICES = 4000;

    // Makes both layers' buffers; sets `theLinesManager`.
    LinesManager();
    // Deletes every batch and both buffers; clears `theLinesManager`.
    ~LinesManager();
    LinesManager(const LinesManager&) = delete;
    LinesManager& operator=(const LinesManager&) = delete;

    // A layer other than 0 or 1 is a programming error: these throw
    // std::out_of_range.
    // Null when the layer already holds a batch of that name.  `material` as
    // for LineBatch.
    LineBatch* createBatch(const std::string& name, const std::string& material, int layer);
    // Null for a name the layer does not hold.
    LineBatch* getBatch(const std::string& name, int layer) const;
    // True when a batch was destroyed.
    bool destroyBatch(const std::string& name, int layer);
    // Writes every batch of the layer into its buffer, in name order, each
    // after the previous.
    void rebuildLayer(int layer);

    // Whether the batch is one of the manager's (in the layer it names).
    bool holds(const LineBatch* batch) const;
    const Ogre::HardwareVertexBufferSharedPtr& getBuffer(int layer) const;

private:
    struct Layer
    {
        std::map<std::string, std::unique_ptr<LineBatch>> batches;
        Ogre::HardwareVertexBufferSharedPtr buffer;
    };
    std::array<Layer, LAYER_COUNT> mLayers;
};

extern LinesManager* theLinesManager;
