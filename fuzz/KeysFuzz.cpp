// Key sets and the key binder's saved section.  The input's first line is a
// key-set text ("LCtrl+S 1", alternatives separated by "|"); the rest is a
// data-tree text whose top object is loaded as the binder's section, saved
// again and asked for its virtual keys.  Bound code is never run.

#include "FuzzSupport.h"
#include "KeyBinder.h"
#include "KeySet.h"
#include "KeyStateSource.h"
#include "ObjectAttribute.h"
#include "QMCC.h"
#include "ScriptContext.h"

#include <string>

namespace
{
class NoKeysHeld : public KeyStateSource
{
public:
    bool isKeyDown(int) const override { return false; }
};

void readKeySets(const std::string& text)
{
    KeySet::fromText(text).toText(true);
    for (const KeySet& keys : KeySet::parseAlternatives(text))
        KeySet::fromText(keys.toText(true));
}

void loadSection(const std::string& text)
{
    const AttributeRef section = QMCC::parseText(text);
    if (!section)
        return;
    const ScriptContextRef context(new ScriptContext("Default"));
    KeyBinder binder(context, [] { return 1000u; }, [] { return false; });
    binder.load(section);
    binder.save(makeObjectAttribute("KeyBinder"));
    const NoKeysHeld input;
    for (int code = 1000; code < 1010; ++code)
        binder.isVirtualKeyDown(code, input);
}
}

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    silenceLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string input(reinterpret_cast<const char*>(data), size);
    const std::size_t lineEnd = input.find('\n');
    readKeySets(input.substr(0, lineEnd));
    if (lineEnd != std::string::npos)
        loadSection(input.substr(lineEnd + 1));
    return 0;
}
