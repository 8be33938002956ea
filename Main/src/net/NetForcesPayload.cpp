/*
 * Carries a player's forces tree as zlib-compressed XML: a varint text length, a varint packed
 * size, then the packed bytes, or a single zero when there are no forces. For sending, setTree
 * only marks a change, and the next getSize or write compresses once and keeps the bytes. For
 * receiving, read unpacks the text and has it checked and parsed. Bad framing or compression fails
 * the whole read, whereas a text that is refused only leaves the player without forces.
 */
#include "NetForcesPayload.h"

#include "Log.h"
#include "NetField.h"
#include "QMCC.h"
#include "XmlTextGuard.h"

#include <tinyxml.h>
#include <zlib.h>

#include <algorithm>

namespace
{
// An "include" element makes the tree reader open a file or resource by name.
bool hasInclude(const TiXmlElement* element)
{
    // Siblings are walked in the loop and children by recursion, so the stack grows with the
    // nesting depth only. Starting at an element also covers the siblings after it.
    for (; element; element = element->NextSiblingElement())
    {
        if (element->ValueStr() == "include" || hasInclude(element->FirstChildElement()))
            return true;
    }
    return false;
}

// Why a received text must not be parsed; empty when it may be.  The guard
// every XML reader shares keeps the parser safe, and the counts keep its work
// in proportion to any real forces tree.
std::string refuseForcesText(const char* text)
{
    XmlTextGuard::MarkupCount count;
    const std::string refusal = XmlTextGuard::refusal(text, &count);
    if (!refusal.empty())
        return "has " + refusal;
    // Reaching a limit exactly is still accepted.
    if (count.elements > NetForcesPayload::MAX_TREE_ELEMENTS ||
        count.attributes > NetForcesPayload::MAX_TREE_ATTRIBUTES ||
        count.mostAttributesOnOneElement > NetForcesPayload::MAX_ELEMENT_ATTRIBUTES)
    {
        return "holds " + std::to_string(count.elements) + " elements and " + std::to_string(count.attributes) +
               " attributes, at most " + std::to_string(count.mostAttributesOnOneElement) + " on one";
    }
    return std::string();
}
}

void NetForcesPayload::setTree(const AttributeRef& tree)
{
    mTree = tree;
    mChanged = true;
}

std::uint8_t* NetForcesPayload::write(std::uint8_t* out)
{
    // Does nothing if getSize has already compressed this tree, so the bytes written match the
    // size announced.
    compressIfChanged();
    out = NetVarIntField::encode(out, mTextLength);
    if (mTextLength == 0)
        return out;
    out = NetVarIntField::encode(out, static_cast<std::uint32_t>(mCompressed.size()));
    return std::copy(mCompressed.begin(), mCompressed.end(), out);
}

const std::uint8_t* NetForcesPayload::read(const std::uint8_t* in, const std::uint8_t* end)
{
    // Earlier contents are dropped first, so that a failed read leaves no old forces behind.
    mTree.setNull();
    mChanged = false;
    mTextLength = 0;
    mCompressed.clear();
    mReadProblem.clear();
    std::uint32_t length = 0;
    in = NetVarIntField::decode(in, end, length);
    // Either the null of a failed decode or the position after a lone zero, which is a valid empty
    // payload.
    if (!in || length == 0)
        return in;
    std::uint32_t packedSize = 0;
    in = NetVarIntField::decode(in, end, packedSize);
    // Both sizes are checked before the text buffer is allocated.
    if (length > MAX_TEXT_LENGTH || !NetRaw::fits(in, end, packedSize, 1))
        return nullptr;
    std::string text(length, '\0');
    // Goes in as the buffer's capacity and comes back as the bytes unpacked. A shorter result is
    // refused too, since the rest of the text would be filler zeros.
    uLongf produced = length;
    if (uncompress(reinterpret_cast<Bytef*>(&text[0]), &produced, in, packedSize) != Z_OK || produced != length)
        return nullptr;
    mTextLength = length;
    // The packed bytes are kept as received, even if the text is refused below, so a later write
    // repeats them without compressing again.
    mCompressed.assign(in, in + packedSize);
    mTree = parseForcesText(text, &mReadProblem);
    return in + packedSize;
}

std::size_t NetForcesPayload::getSize()
{
    compressIfChanged();
    if (mTextLength == 0)
        return 1;
    return NetVarIntField::sizeOf(mTextLength)
           + NetVarIntField::sizeOf(static_cast<std::uint32_t>(mCompressed.size())) + mCompressed.size();
}

AttributeRef NetForcesPayload::parseForcesText(const std::string& text, std::string* problem)
{
    std::string why;
    const AttributeRef tree = readForcesText(text, why);
    if (problem)
        *problem = why;
    else if (!why.empty())
        logWarning("NetForcesPayload::read", why);
    return tree;
}

AttributeRef NetForcesPayload::readForcesText(const std::string& text, std::string& problem)
{
    // The text is exactly the received length: a zero byte inside would end
    // the reader's view of it early.
    if (text.find('\0') != std::string::npos)
    {
        problem = "forces text holds a zero byte; the player has no forces";
        return AttributeRef();
    }
    std::string repaired;
    // The guard and the parser must see the same text, repaired or not. The pointer refers into
    // one of the two strings, so both have to live until parsing is done.
    const char* checked = XmlTextGuard::repairUtf8(text.c_str(), repaired) ? repaired.c_str() : text.c_str();
    const std::string refusal = refuseForcesText(checked);
    if (!refusal.empty())
    {
        problem = "forces text " + refusal + "; the player has no forces";
        return AttributeRef();
    }
    TiXmlDocument document;
    document.Parse(checked, nullptr, TIXML_ENCODING_UTF8);
    // The root's name is not examined; its first child called "object" is taken as the tree.
    const TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    const TiXmlElement* top = root ? root->FirstChildElement("object") : nullptr;
    if (!top)
    {
        problem = "forces text holds no data tree; the player has no forces";
        return AttributeRef();
    }
    // A peer's tree must never make this machine read its own files.
    if (hasInclude(top))
    {
        problem = "forces text names a file to include; the player has no forces";
        return AttributeRef();
    }
    // Here a problem does not mean a null tree: what could be restored is returned along with the
    // message.
    std::size_t unrestored = 0;
    AttributeRef tree = QMCC::parseTree(top, &unrestored);
    if (unrestored != 0)
        problem = "forces text holds " + std::to_string(unrestored) +
                  " elements that describe no data; they are left out";
    return tree;
}

void NetForcesPayload::compressIfChanged()
{
    if (!mChanged)
        return;
    // Cleared before the work, so a failed compression is not tried again until setTree is called,
    // and getSize and write agree on an empty payload.
    mChanged = false;
    mTextLength = 0;
    mCompressed.clear();
    if (!mTree)
        return;
    const std::string text = QMCC::saveTreeToText(mTree);
    if (text.size() > MAX_TEXT_LENGTH)
        logWarning("NetForcesPayload::write",
                   "forces text of " + std::to_string(text.size()) + " bytes is longer than peers accept");
    // The capacity on the way in, 5120 + 10 + 12 = 5142 for a text of 5120 bytes, and the bytes
    // used on the way out.
    uLongf packedSize = text.size() + text.size() / 512 + 12;
    std::vector<std::uint8_t> scratch(packedSize);
    if (compress(scratch.data(), &packedSize, reinterpret_cast<const Bytef*>(text.data()), text.size()) != Z_OK)
    {
        logError("NetForcesPayload::write", "cannot compress the forces text; the forces are sent empty");
        return;
    }
    // Set only after success, because a length of zero is what marks the payload as empty.
    mTextLength = static_cast<std::uint32_t>(text.size());
    mCompressed.assign(scratch.begin(), scratch.begin() + packedSize);
}
