#pragma once

#include "Attribute.h"
#include "NetPlayerPayload.h"

#include <string>
#include <vector>

// A player's forces in the planner game: a data tree that travels as its XML
// text, compressed.  The compressed bytes are kept and sent again until the
// changed flag asks for new ones, so whoever edits the tree in place calls
// setChanged.  Written and read under the network client's lock.
class NetForcesPayload : public NetPlayerPayload
{
public:
    // Far above any real forces tree; a received text length beyond it
    // rejects the description before anything is allocated for it.
    static constexpr std::uint32_t MAX_TEXT_LENGTH = 1u << 20;
    // Element nesting a received text may have; the XML reader recurses once
    // per level, and a deeper text could exhaust a network thread's stack.
    static constexpr int MAX_TREE_DEPTH = 128;

    // Null when there is no tree.
    const AttributeRef& getTree() const { return mTree; }
    // Replaces the tree and sets the changed flag.
    void setTree(const AttributeRef& tree);
    void setChanged() { mChanged = true; }
    bool isChanged() const { return mChanged; }

    std::uint8_t* write(std::uint8_t* out) override;
    // Null when the lengths run past the block, the text length is above
    // MAX_TEXT_LENGTH or the bytes do not inflate to exactly that length.  A
    // text that is no data tree only leaves the tree null.
    const std::uint8_t* read(const std::uint8_t* in, const std::uint8_t* end) override;
    std::size_t getSize() override;
    int getKind() const override { return NPK_FORCES; }

    // Parses a forces text from another machine: null, with a warning, unless
    // it is a plain data tree (no file inclusions, no markup but elements, no
    // deeper than MAX_TREE_DEPTH).
    static AttributeRef parseForcesText(const std::string& text);

private:
    void compressIfChanged();

    AttributeRef mTree;
    bool mChanged = false;
    std::uint32_t mTextLength = 0;
    std::vector<std::uint8_t> mCompressed;
};
