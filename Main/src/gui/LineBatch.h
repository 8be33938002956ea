#pragma once

#include "LineShape.h"

#include <OgreHardwareVertexBuffer.h>
#include <OgreSimpleRenderable.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// Draws many lines at once: the vertices of all its lines lie one after
// another in a range of a vertex buffer that several batches share (the lines
// manager's layers), and one render operation draws the range.  The batch
// points at its lines but does not own them.  It must hang on a scene node
// before lines are added: the node is given the batch's box, since this
// engine would otherwise cull it by a box computed before the lines came.
// Main thread only.
class LineBatch : public Ogre::SimpleRenderable
{
public:
    static constexpr std::size_t VERTEX_SIZE = sizeof(LineVertex);
    // Drawn late within its render queue group, over what it marks.
    static constexpr Ogre::ushort RENDER_PRIORITY = 100;

    // `material` empty or unknown (logged): unlit white with vertex colours.
    // A known material is loaded at its textures' full size whatever the
    // player's texture quality: thin patterns would blur away.
    LineBatch(const Ogre::String& name, const Ogre::HardwareVertexBufferSharedPtr& buffer,
              const Ogre::String& material);
    // The lines still in the batch lose their owner and rebuild; they are not
    // deleted.
    ~LineBatch() override;
    LineBatch(const LineBatch&) = delete;
    LineBatch& operator=(const LineBatch&) = delete;

    // A line already in the batch is left alone.  With `refill` the batch's
    // layer is written again at once; otherwise the caller refills after
    // adding several lines.
    void addLine(LineShape* line, bool refill);
    // A line not in the batch is left alone; otherwise it leaves, rebuilds and
    // the layer is refilled.
    void removeLine(LineShape* line);
    // Writes the lines' vertices from vertex `start` of the shared buffer and
    // draws them from there; answers the next free vertex.  Lines that would
    // pass the buffer's end and lines without vertices are neither written nor
    // drawn (the first refusal is logged once per batch).
    std::size_t fillBuffer(std::size_t start);
    // Writes a line again at its place, for a line whose vertex count has not
    // changed since the last fill; the box follows.
    void updateLine(LineShape* line);
    // Writes the layer the batch belongs to again: through the lines manager
    // when it holds the batch, else the batch alone from its present start.
    void refill();

    bool hasLine(const LineShape* line) const { return find(line) != nullptr; }
    std::size_t getLineCount() const { return mLines.size(); }
    // The lines in the batch's own order (for whoever restyles them all).
    std::vector<LineShape*> getLines() const;
    std::size_t getVertexStart() const;
    std::size_t getVertexCount() const;
    // The box over all vertices of all lines (inverted while there are none).
    const Ogre::Vector3& getMinimum() const { return mMinimum; }
    const Ogre::Vector3& getMaximum() const { return mMaximum; }

    // Triangle list (bands) unless set; thin lines need a line list.
    void setOperationType(Ogre::RenderOperation::OperationType type) { mRenderOp.operationType = type; }

    // The layer of the lines manager that holds the batch (set by the manager).
    int getLayer() const { return mLayer; }
    void setLayer(int layer) { mLayer = layer; }

    // Called by a line as it is destroyed: it leaves without rebuilding.
    void forgetLine(LineShape* line);
    // Called by a line of the batch whenever its vertices change; `count` is
    // its vertex count now.
    void lineChanged(const LineShape* line, std::size_t count);

    void _updateRenderQueue(Ogre::RenderQueue* queue) override;
    Ogre::Real getBoundingRadius() const override { return 0; }
    Ogre::Real getSquaredViewDepth(const Ogre::Camera*) const override { return 0; }

private:
    // A line's box; kept apart from the slots so that filling walks less memory.
    struct LineBox
    {
        Ogre::Vector3 minimum = Ogre::Vector3::ZERO;
        Ogre::Vector3 maximum = Ogre::Vector3::ZERO;
    };
    static constexpr std::uint32_t NOT_WRITTEN = std::uint32_t(-1);
    struct Slot
    {
        LineShape* line;
        // Where the last fill put the line: its first vertex counted from the
        // batch's start (NOT_WRITTEN when it was not written) in the low half,
        // its vertex count in the high half.  Relative, so that the places
        // stay right when only the batch's start moves.
        std::uint64_t place;
        // The line's present vertex count, kept as the line tells it, so that
        // placing the lines reads this array alone.
        std::uint32_t count;
        // Whether the line has changed since the last staging.
        bool changed;

        static std::uint64_t makePlace(std::uint32_t vertex, std::uint32_t count)
        {
            return std::uint64_t(count) << 32 | vertex;
        }
        std::uint32_t offset() const { return std::uint32_t(place); }
        std::uint32_t vertexCount() const { return std::uint32_t(place >> 32); }
    };

    static bool before(const Slot& slot, const LineShape* line);
    const Slot* find(const LineShape* line) const;
    Slot* find(const LineShape* line);

    void useMaterial(const Ogre::String& material);
    // Writes every line, one after another, from `start`; the caller has
    // checked that all of them fit.
    std::size_t fillAll(std::size_t start);
    void stageLines();
    void restageChangedLines();
    // Gives each line its place for a fill from `start`; answers the vertex
    // after the last line that fits.
    std::size_t placeLines(std::size_t start, std::size_t capacity);
    std::size_t fillPlaced(std::size_t start, std::size_t capacity);
    void leave(LineShape* line);
    // Refits the batch's box to one line's change (see the .cpp).
    void updateBounds(LineBox& box, bool changed, bool recompute, const LineShape* line);
    void rebuildBounds();
    bool isStrictlyInside(const LineBox& box) const;

    // In the order of the lines' identities; a flat array, since filling walks
    // it on every change of the layer.
    std::vector<Slot> mLines;
    // mBoxes[i] is the box of mLines[i].
    std::vector<LineBox> mBoxes;
    Ogre::HardwareVertexBufferSharedPtr mBuffer;
    // The sum of the slots' counts: a fill knows its range before it reads a
    // single line, and locks exactly that range.
    std::size_t mVertexTotal = 0;
    // All lines' vertices in the slots' order, gathered at the first fill
    // after a line came, went or changed its vertex count; a line changed in
    // place is copied alone.  A layer is refilled whole when any of its
    // batches changes, and the batches that did not change then write their
    // range with one streaming copy instead of visiting every line where it
    // was allocated.
    std::vector<LineVertex> mStaged;
    bool mStagedValid = false;
    // The lines changed since the last staging, each once.
    std::vector<const LineShape*> mChangedLines;
    Ogre::Vector3 mMinimum;
    Ogre::Vector3 mMaximum;
    int mLayer = 0;
    bool mOverflowLogged = false;
};
