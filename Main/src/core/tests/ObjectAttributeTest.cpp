/*
 * Checks the tree of named attributes: search and creation by path, adding, renaming and removing
 * children, their order, and the typed accessors on top. Each test builds its own tree from an
 * empty root and mostly compares addresses, because what counts is that the very same attribute
 * comes back and not an equal one. Misses are answered with a null reference, and an attribute of
 * the wrong type also logs a warning when asked for by type.
 */
#include "ObjectAttribute.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
struct WarningCounter : LogSink
{
    int warnings = 0;
    // Only level 2 is counted, which is the level of warnings; the comparison adds 1 or 0.
    void write(const std::string&, int level) override { warnings += level == 2; }
};
}

TEST(ObjectAttribute, findByPath)
{
    ObjectAttributeRef root = makeObjectAttribute();
    root->createChild(ATTR_INTEGER, "A");
    ObjectAttributeRef loader = getChildObject(root, "Loader", true);
    AttributeRef sound = getChildObject(loader, "Media", true)->createChild(ATTR_BOOLEAN, "SoundFX");
    ObjectAttributeRef gap = getChildObject(root, "G", true);
    // An object with an empty name is legal. It is put below G so that "G..B" and "G." have
    // something to find, while the root has no such child and so ".A" and the empty path find
    // nothing.
    AttributeRef blank = getChildObject(gap, "", true)->createChild(ATTR_STRING, "B");

    struct Case { const char* path; AttributeRef expected; };
    const Case cases[] = {
        {"Loader.Media.SoundFX", sound},
        {"A", root->getChild("A")},
        {"A.B", AttributeRef()},                    // A is not an object
        {"Loader.Media.Missing", AttributeRef()},
        {"Missing", AttributeRef()},
        {"G..B", blank},                            // two dots: a child with an empty name
        {"loader.Media.SoundFX", AttributeRef()},   // case-sensitive
        {"Loader.Media", loader->getChild("Media")},
        {"G.", getChildObject(gap, "", false)},     // a trailing dot: the empty name
        {".A", AttributeRef()},
        {"", AttributeRef()},
        {"Loader.Media.SoundFX.", AttributeRef()},  // below a value
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // The path split beforehand and the dotted text searched directly must lead to the same
        // attribute.
        EXPECT_EQ(c.expected.get(), root->findByPath(AttributePath(c.path)).get());
        EXPECT_EQ(c.expected.get(), root->findByDottedPath(c.path).get());
    }
}

TEST(ObjectAttribute, pathComponents)
{
    struct Case { const char* text; bool split; std::vector<std::string> components; };
    // Without splitting, the dots belong to the name, so "A.B" stays one component. Even an empty
    // text gives one component, the empty name.
    const Case cases[] = {
        {"A.B.C", true, {"A", "B", "C"}}, {"A..B", true, {"A", "", "B"}}, {"A.", true, {"A", ""}},
        {".A", true, {"", "A"}}, {"", true, {""}}, {"A.B", false, {"A.B"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::vector<std::string> got;
        const AttributePath path(c.text, c.split);
        // A path is a chain: each link holds one name and leads to the rest, which is null after
        // the last.
        for (const AttributePath* p = &path; p; p = p->rest().get())
            got.push_back(p->head());
        EXPECT_EQ(c.components, got);
    }
}

TEST(ObjectAttribute, getOrCreateByPath)
{
    ObjectAttributeRef root = makeObjectAttribute();
    // The missing A and B are made as objects, and the given type applies to the last name only. A
    // new integer starts at 0, and a second call finds the same one instead of making another.
    AttributeRef c = root->getOrCreateByPath(AttributePath("A.B.C"), ATTR_INTEGER);
    ASSERT_TRUE(c);
    EXPECT_EQ(ATTR_INTEGER, c->typeCode());
    EXPECT_EQ("0", c->toString());
    EXPECT_EQ(ATTR_OBJECT, root->findByPath(AttributePath("A.B"))->typeCode());
    EXPECT_EQ(c.get(), root->getOrCreateByPath(AttributePath("A.B.C"), ATTR_INTEGER).get());

    root->createChild(ATTR_FLOAT, "F");
    // The type matters only for creation: the float already there is returned, although an integer
    // was asked for.
    EXPECT_EQ(ATTR_FLOAT, root->getOrCreateByPath(AttributePath("F"), ATTR_INTEGER)->typeCode());
    // A leaf on the way cannot hold children.
    EXPECT_FALSE(root->getOrCreateByPath(AttributePath("F.X"), ATTR_INTEGER));
}

TEST(ObjectAttribute, createChildWithATakenNameKeepsTheOldChild)
{
    ObjectAttributeRef root = makeObjectAttribute();
    AttributeRef first = root->createChild(ATTR_INTEGER, "n");
    // The name is taken, so the caller gets a new attribute that does not hang in the tree. It
    // cannot be added afterwards either, as it still bears the name n.
    AttributeRef second = root->createChild(ATTR_STRING, "n");
    ASSERT_TRUE(second);
    EXPECT_NE(first.get(), second.get());
    EXPECT_EQ(first.get(), root->getChild("n").get());
    EXPECT_FALSE(root->addChild(second));
    // An unknown type code, or a type name with the wrong capital letter, creates nothing, so the
    // count stays at 1.
    EXPECT_FALSE(root->createChild(42, "bad"));
    EXPECT_FALSE(root->createChildByTypeName("Integer", "bad"));
    EXPECT_EQ(1u, root->childCount());
}

TEST(ObjectAttribute, renameChild)
{
    ObjectAttributeRef root = makeObjectAttribute();
    AttributeRef a = root->createChild(ATTR_INTEGER, "a");
    AttributeRef b = root->createChild(ATTR_INTEGER, "b");
    // A rename onto a taken name must change nothing, or one of the two children would be lost.
    EXPECT_FALSE(root->renameChild("a", "b"));
    EXPECT_EQ(a.get(), root->getChild("a").get());
    EXPECT_EQ(b.get(), root->getChild("b").get());
    EXPECT_FALSE(root->renameChild("missing", "c"));
    EXPECT_TRUE(root->renameChild("a", "c"));
    // The attribute's own name must change together with the key under which the parent finds it.
    EXPECT_EQ("c", a->getName());
    EXPECT_EQ(a.get(), root->getChild("c").get());
    EXPECT_FALSE(root->getChild("a"));
}

TEST(ObjectAttribute, removeChildren)
{
    ObjectAttributeRef root = makeObjectAttribute();
    AttributeRef a = root->createChild(ATTR_INTEGER, "a");
    root->createChild(ATTR_INTEGER, "b");
    root->removeChildAttribute(a);
    root->removeChild("b");
    // Removing a name that is not there does nothing.
    root->removeChild("never");
    EXPECT_EQ(0u, root->childCount());
    EXPECT_EQ(1, a.useCount());   // the caller's reference keeps it alive
}

TEST(ObjectAttribute, childrenIterateInUnsignedByteOrder)
{
    ObjectAttributeRef root = makeObjectAttribute();
    // The last bytes of this list lie above 7f. As signed characters they would be negative and
    // sort first; as unsigned ones they come after "a". "Unit" comes before "Unit1" because it is
    // its beginning.
    for (const char* name : {"a", "Unit1", "B", "Unit", "\xc3\xa4", "_"})
        root->createChild(ATTR_INTEGER, name);
    std::vector<std::string> order;
    for (auto it = root->childrenBegin(); it != root->childrenEnd(); ++it)
        order.push_back(it->first);
    const std::vector<std::string> expected = {"B", "Unit", "Unit1", "_", "a", "\xc3\xa4"};
    EXPECT_EQ(expected, order);
}

TEST(ObjectAttribute, typedAccessors)
{
    ObjectAttributeRef root = makeObjectAttribute();
    // The last argument decides about a missing child: false gives null, true creates it with the
    // type named in the template.
    EXPECT_FALSE(getChildAttribute<IntegerAttribute>(root, "n", false));
    SharedRef<IntegerAttribute> n = getChildAttribute<IntegerAttribute>(root, "n", true);
    ASSERT_TRUE(n);
    n->setValue(4);
    EXPECT_EQ(4, getChildAttribute<IntegerAttribute>(root, "n", false)->readValue());
    // Asking for the base type Attribute accepts an attribute of another type, here an integer.
    EXPECT_EQ(n.get(), getAttributeByPath<Attribute>(root, AttributePath("n"), false).get());

    SharedRef<StringAttribute> s = getAttributeByPath<StringAttribute>(root, AttributePath("X.Y.Name"), true);
    ASSERT_TRUE(s);
    EXPECT_EQ(ATTR_OBJECT, root->findByPath(AttributePath("X.Y"))->typeCode());

    // Without a parent there is nowhere to create the child, so the result is null in spite of the
    // true.
    EXPECT_FALSE(getChildAttribute<IntegerAttribute>(ObjectAttributeRef(), "n", true));
}

TEST(ObjectAttribute, typedAccessorOfTheWrongTypeIsLoggedAndNull)
{
    WarningCounter counter;
    setLogSink(&counter);
    ObjectAttributeRef root = makeObjectAttribute();
    root->createChild(ATTR_FLOAT, "f");
    // Permission to create does not allow replacing: the float stays, and the caller gets null and
    // a warning.
    EXPECT_FALSE(getChildAttribute<IntegerAttribute>(root, "f", true));
    EXPECT_FALSE(getAttributeByPath<StringAttribute>(root, AttributePath("f"), false));
    // One warning for each of the two wrong requests.
    EXPECT_EQ(2, counter.warnings);
    EXPECT_EQ(ATTR_FLOAT, getChildOrCreate(root, "f", ATTR_INTEGER)->typeCode());   // untyped: whatever is there
    setLogSink(nullptr);
}

TEST(ObjectAttribute, missesAnswerTheNullAttribute)
{
    ObjectAttributeRef root = makeObjectAttribute();
    // The addresses of the returned references are compared, so both searches must hand out the
    // one shared null reference.
    EXPECT_EQ(&nullAttributeRef(), &root->getChild("none"));
    EXPECT_EQ(&nullAttributeRef(), &root->findByPath(AttributePath("a.b")));
}
