/*
 * Pins how attributes turn values into text and back, share them and bind them to plain variables.
 * The tests change a value on one side and read it on the other. A value sits in a holder that
 * several attributes can have in common; detaching a leaf gives it a value of its own, starting
 * from the last one. One table of text cases runs under the current locale and again under one
 * with a decimal comma.
 */
#include "Attribute.h"
#include "ObjectAttribute.h"

#include <gtest/gtest.h>

#include <clocale>

TEST(Attribute, typeCodesAndNames)
{
    // The index is the type code, so the order of this list is itself checked: code 3 has to be
    // "integer" both by number and by name.
    const char* names[] = {"binary", "boolean", "widestring", "integer", "float", "string", "object"};
    for (int code = 0; code <= 6; ++code)
    {
        SCOPED_TRACE(code);
        AttributeRef a = createAttribute(code, "x");
        ASSERT_TRUE(a);
        EXPECT_EQ(code, a->typeCode());
        EXPECT_EQ(names[code], a->typeName());
        EXPECT_EQ("x", a->getName());
        EXPECT_TRUE(a->getSave());
        AttributeRef byName = createAttributeByTypeName(names[code], "y");
        ASSERT_TRUE(byName);
        EXPECT_EQ(code, byName->typeCode());
    }
    EXPECT_FALSE(createAttribute(7, "x"));
    EXPECT_FALSE(createAttribute(-1, "x"));
    EXPECT_FALSE(createAttributeByTypeName("Object", "x"));
    EXPECT_FALSE(createAttributeByTypeName("", "x"));
}

TEST(Attribute, defaultTextForms)
{
    const char* texts[] = {"", "false", "", "0", "0", "", "{...}"};
    for (int code = 0; code <= 6; ++code)
    {
        SCOPED_TRACE(code);
        EXPECT_EQ(texts[code], createAttribute(code, "x")->toString());
    }
}

namespace
{
struct TextCase { int type; const char* in; const char* out; };

// Each case goes through fromString and toString, so the result is the normalised form: "-0012" is
// stored as -12. Floats get more than six digits only where six would lose the value: 123456789
// would shrink to 1.23457e+008, so nine are written.
void checkTextForms()
{
    const TextCase cases[] = {
        {ATTR_INTEGER, "-0012", "-12"}, {ATTR_INTEGER, " 7x", "7"}, {ATTR_INTEGER, "x", "0"},
        {ATTR_FLOAT, "1000000", "1e+006"}, {ATTR_FLOAT, "0.00001", "1e-005"},
        {ATTR_FLOAT, "123456789", "123456789"}, {ATTR_FLOAT, "1,5", "1.5"}, {ATTR_FLOAT, "0.57", "0.57"},
        {ATTR_BOOLEAN, "true", "true"}, {ATTR_BOOLEAN, "TRUE", "false"}, {ATTR_BOOLEAN, "1", "false"},
        {ATTR_BOOLEAN, "", "false"},
        {ATTR_STRING, "a b\tc", "a b\tc"}, {ATTR_STRING, "", ""},
        {ATTR_WIDESTRING, "YQBiAA==", "YQBiAA=="}, {ATTR_WIDESTRING, "", ""},
        {ATTR_WIDESTRING, "YQAAAGIA", "YQA="},        // stops at the first zero unit
        {ATTR_BINARY, "YWJj", "YWJj"}, {ATTR_BINARY, "", ""}, {ATTR_BINARY, "AAEC/w==", "AAEC/w=="},
    };
    for (const TextCase& c : cases)
    {
        SCOPED_TRACE(std::string(attributeTypeName(c.type)) + " '" + c.in + "'");
        AttributeRef a = createAttribute(c.type, "v");
        a->fromString(c.in);
        EXPECT_EQ(c.out, a->toString());
    }
}
}

TEST(Attribute, textFormsBothWays)
{
    checkTextForms();
}

TEST(Attribute, textFormsIgnoreACommaDecimalLocale)
{
    // Copied into a string because a later setlocale call may overwrite the text behind the
    // returned pointer.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8"))
        GTEST_SKIP() << "de_DE.UTF-8 is not installed (scripts/setup.sh generates it)";
    checkTextForms();
    // The locale belongs to the whole process, so later tests need it put back. EXPECT failures do
    // not leave the function, so a failed case still gets here.
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Attribute, wideStringIsBase64OfUtf16LowByteFirst)
{
    WideStringAttribute a("w", u"ab");
    EXPECT_EQ("YQBiAA==", a.toString());   // two units: eight characters ending in "=="
    // U+1F6A2 lies above 0xFFFF and takes two units, D83D and DEA2; with the "x" that makes three
    // units, or six bytes.
    WideStringAttribute astral("w", u"\U0001F6A2x");
    WideStringAttribute back("w");
    back.fromString(astral.toString());
    EXPECT_EQ(u"\U0001F6A2x", back.readValue());
}

TEST(Attribute, binaryValuesKeepExactBytes)
{
    BinaryAttribute a("b", makeByteBuffer());
    a.fromString("AAEC/w==");
    const ByteBufferRef bytes = a.readValue();
    ASSERT_EQ(4u, bytes->size());
    EXPECT_EQ(0xFF, bytes->data()[3]);
    // Text that does not decode leaves an empty value; the four bytes from before do not stay
    // behind.
    a.fromString("not base64!");
    EXPECT_EQ(0u, a.readValue()->size());
}

TEST(Attribute, shareOfALeafSharesTheValueUntilDetached)
{
    IntegerAttribute a("a", 1);
    AttributeRef copy = a.share();
    EXPECT_EQ("a", copy->getName());
    // The copy writes into the value it has in common with `a`, so `a` reads 5. After detach the
    // copy's 6 stays its own.
    static_cast<IntegerAttribute&>(*copy).setValue(5);
    EXPECT_EQ(5, a.readValue());
    copy->detach();
    static_cast<IntegerAttribute&>(*copy).setValue(6);
    EXPECT_EQ(5, a.readValue());
    const std::string other = "b";
    EXPECT_EQ("b", a.share(&other)->getName());
}

TEST(Attribute, shareOfAnObject)
{
    // With false the copied child still shares its value, so the 9 written through the copy shows
    // up in the root; with true the root keeps the integer default 0.
    for (bool detachChildren : {false, true})
    {
        SCOPED_TRACE(detachChildren);
        ObjectAttributeRef root = makeObjectAttribute("root");
        root->createChild(ATTR_INTEGER, "n");
        root->createChild(ATTR_STRING, "s");
        ObjectAttributeRef copy = root->share(nullptr, detachChildren);
        copy->removeChild("s");
        EXPECT_TRUE(root->getChild("s"));                  // structure is always its own
        getChildAttribute<IntegerAttribute>(copy, "n", false)->setValue(9);
        EXPECT_EQ(detachChildren ? 0 : 9, getChildAttribute<IntegerAttribute>(root, "n", false)->readValue());
    }
}

TEST(Attribute, detachOfAnObjectKeepsItsChildren)
{
    ObjectAttributeRef root = makeObjectAttribute();
    root->createChild(ATTR_INTEGER, "n");
    AttributeMapRef before = root->getMap();
    root->detach();
    // Compares the pointers, not the contents: an equal copy of the map would fail.
    EXPECT_EQ(before.get(), root->getMap().get());
}

TEST(Attribute, memberBindings)
{
    // Declared ahead of the attributes, so it is destroyed after them. A bound attribute goes on
    // reading the member, which therefore has to live as long as the binding.
    struct Unit
    {
        float speed = 0.0f;
        double range = 0.0;
        int hits = 0;
        std::uint16_t crew = 0;
        std::uint8_t level = 0;
        bool alive = false;
        std::string name;
        StringW caption;
    } unit;

    // Loading: the attribute's value goes into the member.
    FloatAttribute speed("Speed", 0.25);
    speed.bind(unit.speed, true);
    EXPECT_FLOAT_EQ(0.25f, unit.speed);
    FloatAttribute range("Range", 1.5);
    range.bind(unit.range, true);
    EXPECT_DOUBLE_EQ(1.5, unit.range);
    IntegerAttribute hits("Hits", 5);
    hits.bind(unit.hits, true);
    EXPECT_EQ(5, unit.hits);
    // The 16-bit member receives 70000 - 65536 = 4464, the 8-bit one below 300 - 256 = 44: the low
    // bits are kept, nothing is clamped.
    IntegerAttribute crew("Crew", 70000);
    crew.bind(unit.crew, true);
    EXPECT_EQ(70000 & 0xFFFF, unit.crew);                 // cut to 16 bits
    IntegerAttribute level("Level", 300);
    level.bind(unit.level, true);
    EXPECT_EQ(300 & 0xFF, unit.level);                    // cut to 8 bits
    BooleanAttribute alive("Alive", true);
    alive.bind(unit.alive, true);
    EXPECT_TRUE(unit.alive);
    StringAttribute name("Name", "Kaga");
    name.bind(unit.name, true);
    EXPECT_EQ("Kaga", unit.name);
    WideStringAttribute caption("Caption", u"K");
    caption.bind(unit.caption, true);
    EXPECT_EQ(u"K", unit.caption);

    // Saving: the attribute now reads the member.
    unit.speed = 2.5f;
    unit.crew = 65535;
    unit.hits = -3;
    unit.name = "Akagi";
    EXPECT_EQ("2.5", speed.toString());
    EXPECT_EQ("65535", crew.toString());
    EXPECT_EQ("-3", hits.toString());
    EXPECT_EQ("Akagi", name.toString());

    // Detached, it keeps the last value and no longer reads the member.
    hits.detach();
    unit.hits = 100;
    EXPECT_EQ(-3, hits.readValue());
}

TEST(Attribute, bindingWithoutCopyReadsTheMember)
{
    int member = 42;
    IntegerAttribute a("a", 5);
    a.bind(member, false);
    EXPECT_EQ(42, member);
    EXPECT_EQ("42", a.toString());
}

TEST(Attribute, attachHolderSharesTheHolderBetweenAttributes)
{
    IntegerAttribute a("a", 3);
    IntegerAttribute b("b", 4);
    // False takes over the value in the holder, so b's own 4 is given up. True, as for c below,
    // puts the attribute's value into the new holder, where 1 replaces 0.
    b.attachHolder(a.getHolder(), false);
    a.setValue(8);
    EXPECT_EQ(8, b.readValue());
    IntegerAttribute c("c", 1);
    c.attachHolder(IntegerAttribute::HolderRef(new OwnedValue<std::int32_t>(0)), true);
    EXPECT_EQ(1, c.readValue());
}

TEST(Attribute, floatsReadBackBitEqual)
{
    // Six digits stay where they suffice; a value that needs more gets them,
    // so a save restores what it wrote.  The attribute holds a double: one
    // that holds a float's value reads back as that double too, as a double
    // member (a part's health, a turn's radius) needs.
    struct Case { double value; const char* text; };
    // A null text leaves the digits open and checks the round trip alone. 0.1f widened to a double
    // is not the double 0.1, so it needs 17 digits.
    const Case cases[] = {
        {2.5, "2.5"}, {0.1, "0.1"}, {1e6, "1e+006"}, {600.0, "600"},
        {static_cast<double>(0.1f), "0.10000000149011612"}, {static_cast<double>(311.91937f), "311.91937255859375"},
        {static_cast<double>(1.0f / 3.0f), nullptr}, {static_cast<double>(123456.789f), nullptr},
        {1.0 / 3.0, nullptr}, {28.799999999999997, nullptr}, {0.6000000000000001, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        FloatAttribute written("v", c.value);
        const std::string text = written.toString();
        if (c.text != nullptr)
        {
            EXPECT_EQ(c.text, text);
        }
        FloatAttribute read("v");
        read.fromString(text);
        EXPECT_EQ(c.value, read.readValue());
    }
}

TEST(Attribute, floatMemberBoundAsFloatReadsBackBitEqual)
{
    float member = 1.0f / 3.0f;
    FloatAttribute saved("v");
    saved.bind(member, false);
    float loadedMember = 0.0f;
    FloatAttribute loaded("v");
    loaded.fromString(saved.toString());
    // Binding comes after fromString because bind with true copies the attribute's current value
    // into the member.
    loaded.bind(loadedMember, true);
    EXPECT_EQ(member, loadedMember);
}
