/*
 * Checks the payload that carries a tree of forces as zlib-compressed XML text behind two varints,
 * the text's length and the compressed size. Some tests write a tree and read it back, others
 * build the bytes by hand with false lengths or unsuitable text. The two kinds of failure differ:
 * lengths or compressed data that do not fit make the read return null, while well-framed text
 * that is no acceptable tree is read to its end and leaves a null tree.
 */
#include "NetForcesPayload.h"
#include "NetField.h"
#include "NetTestSupport.h"
#include "QMCC.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace
{
// Takes the payload by non-const reference because writing changes it: the changed flag is cleared
// afterwards.
Bytes writePayload(NetForcesPayload& payload)
{
    Bytes bytes(payload.getSize());
    EXPECT_EQ(bytes.data() + bytes.size(), payload.write(bytes.data()));
    return bytes;
}

Bytes varint(std::uint32_t value)
{
    Bytes bytes(NetVarIntField::sizeOf(value));
    NetVarIntField::encode(bytes.data(), value);
    return bytes;
}

Bytes deflated(const std::string& text)
{
    // compressBound gives the worst-case size. compress then stores the real one in size, and the
    // buffer is cut to it.
    uLongf size = compressBound(text.size());
    Bytes packed(size);
    EXPECT_EQ(Z_OK, compress(packed.data(), &size, reinterpret_cast<const Bytef*>(text.data()), text.size()));
    packed.resize(size);
    return packed;
}

// A payload as a peer could send it: any claimed text length, any bytes.
Bytes forcesBytes(std::uint32_t claimedLength, const Bytes& packed)
{
    return concat(concat(varint(claimedLength), varint(static_cast<std::uint32_t>(packed.size()))), packed);
}

// The honest form: the claimed length is the text's own.
Bytes forcesBytes(const std::string& text)
{
    return forcesBytes(static_cast<std::uint32_t>(text.size()), deflated(text));
}

// Reads the bytes; expects them accepted whole and returns the tree.
AttributeRef readTree(const Bytes& bytes)
{
    NetForcesPayload payload;
    EXPECT_EQ(bytes.data() + bytes.size(), payload.read(bytes.data(), bytes.data() + bytes.size()));
    return payload.getTree();
}

std::string document(const std::string& body)
{
    return "<?xml version=\"1.0\" standalone=\"yes\" ?><root>" + body + "</root>";
}

// Every opening tag gets its closing one, so a refusal is due to the depth and not to broken XML.
std::string nested(int depth)
{
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<object name=\"n\">";
    for (int i = 0; i < depth; ++i)
        text += "</object>";
    return text;
}
}

TEST(NetForcesPayload, treeTravelsAsItsCompressedText)
{
    NetForcesPayload payload;
    payload.setTree(makeForcesTree());
    const std::string text = treeText(payload.getTree());
    const Bytes bytes = writePayload(payload);
    EXPECT_FALSE(payload.isChanged());

    std::uint32_t length = 0;
    std::uint32_t packedSize = 0;
    const std::uint8_t* end = bytes.data() + bytes.size();
    const std::uint8_t* packed =
        NetVarIntField::decode(NetVarIntField::decode(bytes.data(), end, length), end, packedSize);
    ASSERT_NE(nullptr, packed);
    EXPECT_EQ(text.size(), length);
    EXPECT_EQ(end, packed + packedSize);
    std::string inflated(length, '\0');
    // On entry this is the room available, on return the bytes produced. Longer text would make
    // uncompress fail, and shorter text would leave zeros that differ in the comparison.
    uLongf inflatedSize = length;
    ASSERT_EQ(Z_OK, uncompress(reinterpret_cast<Bytef*>(&inflated[0]), &inflatedSize, packed, packedSize));
    EXPECT_EQ(text, inflated);

    EXPECT_EQ(text, treeText(readTree(bytes)));
}

TEST(NetForcesPayload, treeChangedWithoutTheFlagSendsThePreviousText)
{
    NetForcesPayload payload;
    const ObjectAttributeRef tree = makeForcesTree();
    payload.setTree(tree);
    const std::string before = treeText(tree);
    const Bytes first = writePayload(payload);

    // Edits the tree that the payload already refers to. The payload goes on sending the text it
    // made earlier until setChanged() is called, so whoever edits a tree has to call it or the
    // peer keeps the old state.
    getChildAttribute<IntegerAttribute>(tree, "Reserve", true)->setValue(4);
    EXPECT_EQ(first, writePayload(payload));
    EXPECT_EQ(before, treeText(readTree(first)));

    payload.setChanged();
    const Bytes second = writePayload(payload);
    EXPECT_NE(first, second);
    EXPECT_EQ(treeText(tree), treeText(readTree(second)));
}

TEST(NetForcesPayload, noTreeIsOneZeroByte)
{
    NetForcesPayload payload;
    payload.setTree(makeForcesTree());
    // Writes once first, so that there is an earlier text which setting the null tree has to
    // displace.
    writePayload(payload);
    payload.setTree(AttributeRef());
    EXPECT_EQ("00", toHex(writePayload(payload)));
    // A zero length stands alone, with no compressed size after it. The 7F must stay unread, hence
    // an end of 1.
    const Bytes zero = hexBytes("00 7F");
    NetForcesPayload read;
    EXPECT_EQ(zero.data() + 1, read.read(zero.data(), zero.data() + zero.size()));
    EXPECT_TRUE(read.getTree().isNull());
}

TEST(NetForcesPayload, hardlyCompressibleTreeRoundTrips)
{
    std::mt19937 random(1234);
    // 94 equally likely characters carry about 6.6 bits each, so compression gains little. They
    // include quotes, < and &, which XML has to escape and restore.
    std::uniform_int_distribution<int> printable(0x21, 0x7E);
    ObjectAttributeRef tree = makeObjectAttribute("Fleet");
    for (int i = 0; i < 400; ++i)
    {
        std::string value(48, ' ');
        for (char& c : value)
            c = static_cast<char>(printable(random));
        getChildAttribute<StringAttribute>(tree, "V" + std::to_string(i), true)->setValue(value);
    }
    NetForcesPayload payload;
    payload.setTree(tree);
    const std::string text = treeText(tree);
    const Bytes bytes = writePayload(payload);
    // Guards the test's own premise: if the values compressed well, the large compressed size
    // would no longer be exercised.
    EXPECT_GT(bytes.size(), text.size() / 2);
    EXPECT_EQ(text, treeText(readTree(bytes)));
}

// A lead byte inside a value: a check that takes it as one byte sees the
// quote after it close the value, the XML reader swallows that quote and reads
// every tag behind it as nested elements.
std::string hiddenNesting()
{
    // For the XML reader the name's value runs on to the quote behind x=, so the > closes the tag
    // and 40000 real elements follow. For a check that works byte by byte, that same quote opens
    // the value of x.
    std::string text = "<root><object name=\"\xC3\" x=\">";
    for (int i = 0; i < 40000; ++i)
        text += "<object name=\"a\">";
    return text + "\">";
}

// The name comes on top of count, so the element has count + 1 attributes. That is why the table
// below passes the maximum less one to land exactly on the limit.
std::string attributes(std::size_t count)
{
    std::string text = "<object name=\"S\"";
    for (std::size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"1\"";
    return text + "/>";
}

std::string siblings(std::size_t count)
{
    std::string text = "<object name=\"S\">";
    for (std::size_t i = 0; i < count; ++i)
        text += "<object name=\"" + std::to_string(i) + "\"/>";
    return text + "</object>";
}

TEST(NetForcesPayload, textThatIsNoPlainDataTreeGivesNoTree)
{
    const std::string ship = "<object name=\"Ship\"><integer name=\"Crew\" value=\"212\"/></object>";
    // Siblings under the top object: the elements' count is theirs plus the root and the top.
    const std::size_t mostSiblings = NetForcesPayload::MAX_TREE_ELEMENTS - 2;
    struct Case { const char* name; std::string text; bool tree; };
    // A false in the last column still means bytes that are read whole; just the tree is missing.
    // A stray lead byte behind the document does no harm, but a zero byte followed by more text
    // does.
    const Case cases[] = {
        {"plain tree", document(ship), true},
        {"without declaration", "<root>" + ship + "</root>", true},
        {"nested within the limit", document(nested(100)), true},
        {"not XML", "this is <not xml", false},
        {"root without object", document("<integer name=\"a\" value=\"1\"/>"), false},
        {"empty root", document(""), false},
        {"file inclusion", document("<object name=\"S\"><include file=\"../config/gamecfg.xml\"/></object>"), false},
        {"nested too deep", document(nested(38000)), false},
        {"nesting hidden behind a lead byte", hiddenNesting(), false},
        {"nesting behind a hexadecimal reference", forcesNestedBehind("&#x<q v=\"x41;"), false},
        {"nesting behind a decimal reference", forcesNestedBehind("&#<q v=\"#65;"), false},
        {"nesting behind a reference in a value", forcesNestedBehind("<q v=\"&#x\"x41;\">"), false},
        {"lead byte at the very end", document(ship) + "\xF0", true},
        {"lead byte cut short in a value", "<root><object name=\"S\xF0\"/></root>\xF0", true},
        {"zero byte inside", document(ship) + std::string(1, '\0') + "x", false},
        {"elements at the limit", document(siblings(mostSiblings)), true},
        {"one element too many", document(siblings(mostSiblings + 1)), false},
        {"attributes at the limit", document(attributes(NetForcesPayload::MAX_ELEMENT_ATTRIBUTES - 1)), true},
        {"one attribute too many", document(attributes(NetForcesPayload::MAX_ELEMENT_ATTRIBUTES)), false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.tree, !readTree(forcesBytes(c.text)).isNull());
        // The direct parse must judge the text as the compressed way does.
        EXPECT_EQ(c.tree, !NetForcesPayload::parseForcesText(c.text).isNull());
    }
}

TEST(NetForcesPayload, attributesAcrossTheTreeAreBoundedAsWell)
{
    // Within the per-element bound everywhere, above the total.
    const std::size_t perElement = NetForcesPayload::MAX_ELEMENT_ATTRIBUTES - 1;
    // Rounding down and adding one exceeds the total: with a total of 100 and 30 per element, it
    // gives 4 elements and 120 attributes.
    const std::size_t elements = NetForcesPayload::MAX_TREE_ATTRIBUTES / perElement + 1;
    // Cuts off the opening up to the name, leaving perElement - 1 attributes and the closing "/>".
    // With its own name, each integer element then has perElement attributes.
    const std::string extra = attributes(perElement - 1).substr(std::string("<object name=\"S\"").size());
    std::string body = "<object name=\"S\">";
    for (std::size_t i = 0; i < elements; ++i)
        body += "<integer name=\"" + std::to_string(i) + "\"" + extra;
    body += "</object>";
    EXPECT_TRUE(NetForcesPayload::parseForcesText(document(body)).isNull());
}

TEST(NetForcesPayload, lengthsThatDoNotMatchTheBytesAreRejected)
{
    const std::string text = document("<object name=\"S\"/>");
    const Bytes packed = deflated(text);
    const auto length = static_cast<std::uint32_t>(text.size());
    // The compressed size now claims one byte more than the block holds.
    Bytes pastEnd = forcesBytes(length, packed);
    pastEnd.pop_back();
    struct Case { const char* name; Bytes bytes; };
    // A length one too large fails as one too small does, so the inflated size has to match the
    // claim exactly.
    const Case cases[] = {
        {"length of 2^31", forcesBytes(0x80000000u, packed)},
        {"length just above the limit", forcesBytes(NetForcesPayload::MAX_TEXT_LENGTH + 1, packed)},
        {"compressed bytes past the end", pastEnd},
        {"inflates to fewer bytes", forcesBytes(length + 1, packed)},
        {"inflates to more bytes", forcesBytes(length - 1, packed)},
        {"not compressed", forcesBytes(length, Bytes(text.begin(), text.end()))},
        {"no compressed bytes", forcesBytes(length, Bytes())},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        NetForcesPayload payload;
        AllocationProbe::start();
        const std::uint8_t* end = payload.read(c.bytes.data(), c.bytes.data() + c.bytes.size());
        const std::size_t largest = AllocationProbe::stop();
        EXPECT_EQ(nullptr, end);
        // A claim of 2^31 must be turned down before memory is reserved for it; the bound leaves
        // room for modest working buffers.
        EXPECT_LE(largest, 64u * 1024);
    }
}
