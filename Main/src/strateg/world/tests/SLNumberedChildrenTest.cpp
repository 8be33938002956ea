/*
 * Checks that children named by numbers are returned in numeric order, and that unsuitable ones
 * are dropped with a logged warning. The tests build a small attribute list, catch the log in a
 * local sink during the call, and compare the names and the number of warnings.
 */
#include "SLNumberedChildren.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A list whose children are named as given, each an integer child holding
// its place in `names`.
ObjectAttributeRef listOf(const std::vector<std::string>& names)
{
    const ObjectAttributeRef list = makeObjectAttribute("List");
    for (std::size_t i = 0; i < names.size(); ++i)
        list->addChild(AttributeRef(new IntegerAttribute(names[i], std::int32_t(i))));
    return list;
}

std::vector<std::string> namesOf(const std::vector<AttributeRef>& children)
{
    std::vector<std::string> names;
    for (const AttributeRef& child : children)
        names.push_back(child->getName());
    return names;
}
}

TEST(SLNumberedChildren, comeInTheOrderOfTheirNumbersNotOfTheirNames)
{
    struct Case
    {
        const char* what;
        std::vector<std::string> names;
        std::vector<std::string> ordered;
        int warnings;
    };
    // "x" and "1e1" are no plain numbers, so they cost one warning apiece. "07" and "7" are the
    // same number; both are kept without a warning, "07" first although it was added second.
    const Case cases[] = {
        {"twelve", {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         {"0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"}, 0},
        {"gaps", {"20", "3", "100"}, {"3", "20", "100"}, 0},
        {"a name of no number", {"2", "x", "10", "1e1"}, {"2", "10"}, 2},
        {"one number written twice", {"7", "07", "1"}, {"1", "07", "7"}, 0},
        {"none", {}, {}, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        RecordingSink log;
        setLogSink(&log);
        EXPECT_EQ(c.ordered, namesOf(numberedChildren(listOf(c.names), "Test::load")));
        // The sink is a local of this loop, so it is detached before it goes out of scope.
        setLogSink(nullptr);
        EXPECT_EQ(std::size_t(c.warnings), log.lines.size());
    }
    // A null list is accepted and counts as empty.
    EXPECT_TRUE(numberedChildren(ObjectAttributeRef(), "Test::load").empty());
}

TEST(SLNumberedChildren, numberedObjectsLeaveOutOtherChildrenWithAWarning)
{
    const ObjectAttributeRef list = makeObjectAttribute("Queue");
    for (const char* name : {"10", "2"})
        getChildObject(list, name, true);
    // The name is a valid number, but the child is an integer and not an object, so it must be
    // left out.
    list->addChild(AttributeRef(new IntegerAttribute("3", 4)));
    RecordingSink log;
    setLogSink(&log);
    const std::vector<ObjectAttributeRef> objects = numberedObjects(list, "Test::load");
    setLogSink(nullptr);
    ASSERT_EQ(2u, objects.size());
    EXPECT_EQ("2", objects[0]->getName());
    EXPECT_EQ("10", objects[1]->getName());
    ASSERT_EQ(1u, log.lines.size());
    EXPECT_NE(std::string::npos, log.lines[0].find("entry '3' of 'Queue'"));
}
