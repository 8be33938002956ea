#include "TLUnitScriptClass.h"

#include "ScriptTestSupport.h"

#include <gtest/gtest.h>

TEST(TLUnitScriptClass, constantsReadBackAsNumbers)
{
    ScriptTestEnvironment env;
    ScriptContextRef context = makeShared<ScriptContext>("Default");
    TLUnitScriptClass units(context);
    struct Case { const char* name; double value; };
    const Case cases[] = {{"TLCT_MESH", 0}, {"TLCT_SLOT", 1}, {"SS_SURFACE", 0}, {"SS_PERISCOPE", 1}, {"SS_MAX_DEPTH", 2}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(context->getGlobal(c.name).isNumber());
        EXPECT_EQ(c.value, context->getGlobal(c.name).getNumber());
    }
}

TEST(TLUnitScriptClass, isTheSingletonForItsLife)
{
    ScriptTestEnvironment env;
    ScriptContextRef context = makeShared<ScriptContext>("Default");
    auto units = std::make_unique<TLUnitScriptClass>(context);
    EXPECT_EQ(units.get(), TLUnitScriptClass::getSingletonPtr());
    units.reset();
    EXPECT_EQ(nullptr, TLUnitScriptClass::getSingletonPtr());
}
