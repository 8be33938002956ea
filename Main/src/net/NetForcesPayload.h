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
    // The markup a received text may hold, far above any real forces tree:
    // the parse of a megabyte of tiny elements or of one element with
    // thousands of attributes would hold the network thread for a long time.
    // A data tree's element has a name and at most a value.
    static constexpr std::size_t MAX_TREE_ELEMENTS = 1u << 14;
    static constexpr std::size_t MAX_TREE_ATTRIBUTES = 1u << 15;
    static constexpr std::size_t MAX_ELEMENT_ATTRIBUTES = 16;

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

    // Why the last read text gave no tree or only part of it; empty when it
    // gave the whole tree.  The receiver logs it: it knows the sender, and a
    // peer can send such texts as often as it likes.
    const std::string& getReadProblem() const override { return mReadProblem; }

    // Parses a forces text from another machine: null unless the XML readers'
    // guard lets it through, it holds no more markup than the limits above
    // and it names no file to include.  Faulty UTF-8 is read as U+FFFD, as by
    // every reader of data trees.  Why the tree is null or lacks elements goes
    // to `problem`, or without it to the log as a warning.
    static AttributeRef parseForcesText(const std::string& text, std::string* problem = nullptr);

private:
    static AttributeRef readForcesText(const std::string& text, std::string& problem);
    void compressIfChanged();

    AttributeRef mTree;
    bool mChanged = false;
    std::uint32_t mTextLength = 0;
    std::vector<std::uint8_t> mCompressed;
    std::string mReadProblem;
};
