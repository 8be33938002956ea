/*
 * Checks that the registry keeps functions and names in one-to-one pairs, looked up in both
 * directions. The rows of one table are registered in turn and build on each other, then the
 * lookups confirm that refused pairs left nothing behind.
 */
#include "AIOrderFunctionRegistry.h"

#include <gtest/gtest.h>

namespace
{
// The three functions are never called; they only provide different addresses.
bool registryFirst(AIOrder*) { return true; }
bool registrySecond(AIOrder*) { return false; }
// Stays unregistered, to serve as the unknown function in the lookup by address.
bool registryThird(AIOrder*) { return true; }
}

TEST(AIOrderFunctionRegistry, eachFunctionHasOneNameAndEachNameOneFunction)
{
    // The registry is one shared instance, so the names carry a prefix of their own.
    AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
    struct Case
    {
        const char* name;
        AIOrderFunction function;
        bool accepted;
    };
    const Case cases[] = {
        {"RegistryTest::first", &registryFirst, true},
        {"RegistryTest::again", &registryFirst, false},   // the function under a second name
        {"RegistryTest::first", &registrySecond, false},  // the name for a second function
        {"RegistryTest::first", &registryFirst, true},    // the same pair again changes nothing
        {"RegistryTest::none", nullptr, false},
        {"RegistryTest::second", &registrySecond, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.accepted, registry.registerOrderFunction(c.name, c.function));
    }
    EXPECT_EQ(&registryFirst, registry.getOrderFunction("RegistryTest::first"));
    EXPECT_EQ(&registrySecond, registry.getOrderFunction("RegistryTest::second"));
    EXPECT_EQ(nullptr, registry.getOrderFunction("RegistryTest::again"));
    EXPECT_EQ(nullptr, registry.getOrderFunction("RegistryTest::none"));
    // The name comes back as a pointer, null for an unknown function, so it is checked before it
    // is read.
    ASSERT_NE(nullptr, registry.getOrderFunctionName(&registryFirst));
    EXPECT_EQ("RegistryTest::first", *registry.getOrderFunctionName(&registryFirst));
    ASSERT_NE(nullptr, registry.getOrderFunctionName(&registrySecond));
    EXPECT_EQ("RegistryTest::second", *registry.getOrderFunctionName(&registrySecond));
    EXPECT_EQ(nullptr, registry.getOrderFunctionName(&registryThird));
    EXPECT_EQ(nullptr, registry.getOrderFunctionName(nullptr));
}
