/*
 * Checks which resource names isResourceNameInsideArchives accepts. A name is refused when it is
 * empty, starts with a slash of either kind or has ".." as a whole path component, even in
 * "maps/.."; two dots within a longer component are fine.
 */
#include "ResourceProvider.h"

#include <gtest/gtest.h>

TEST(ResourceProvider, namesThatLeaveTheArchivesAreTold)
{
    struct Case { const char* name; bool inside; };
    const Case cases[] = {
        {"sample_isle.lua", true},
        {"maps/sample_isle.lua", true},
        {"a..b.lua", true},
        {"..lua", true},
        {"../evil.lua", false},
        {"../../../tmp/evil.lua", false},
        {"maps/../../evil.lua", false},
        {"maps\\..\\evil.lua", false},
        {"..", false},
        {"maps/..", false},
        {"/etc/passwd", false},
        {"\\evil.lua", false},
        {"", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.inside, isResourceNameInsideArchives(c.name)) << c.name;
}
