/*
 * Reduces the strategic state to one number by letting the managers save into a temporary tree,
 * turning that tree into text and hashing the text. Whatever a manager does not save therefore
 * cannot change the digest. Comparing the texts of two differing runs shows where they part.
 */
#include "SLStateDigest.h"

#include "ObjectAttribute.h"
#include "QMCC.h"
#include "SLBaseManager.h"
#include "SLFormationManager.h"
#include "SLMainAI.h"
#include "SLRandomTaskManager.h"
#include "SLUnitManager.h"
#include "SLZoneManager.h"

#include <cstdio>

// Copies the global pointers without owning them, so the result may be used only while those
// managers live.
SLStateSources SLStateSources::current()
{
    SLStateSources sources;
    sources.ai = theSLMainAI;
    sources.units = theSLUnitManager;
    sources.formations = theSLFormationManager;
    sources.zones = theSLZoneManager;
    sources.bases = theSLBaseManager;
    sources.tasks = theSLRandomTaskManager;
    return sources;
}

std::string SLStateDigest::stateText(const SLStateSources& sources)
{
    const ObjectAttributeRef root = makeObjectAttribute("StrategState");
    // The order of a campaign save, so that the text reads like one.
    if (sources.ai != nullptr)
        sources.ai->save(root);
    if (sources.units != nullptr)
        sources.units->save(root);
    if (sources.formations != nullptr)
        sources.formations->save(root);
    if (sources.zones != nullptr)
        sources.zones->save(root);
    if (sources.bases != nullptr)
        sources.bases->save(root);
    if (sources.tasks != nullptr)
        sources.tasks->save(getChildObject(root, "RandomTaskManager", true));
    return QMCC::saveTreeToText(AttributeRef(root));
}

std::uint64_t SLStateDigest::compute(const SLStateSources& sources)
{
    return hashText(stateText(sources));
}

// Each byte is XORed in before the multiplication, so the order of the bytes counts as well as
// their values. Empty text returns the starting constant.
std::uint64_t SLStateDigest::hashText(const std::string& text)
{
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const char c : text)
    {
        // Where char is signed, a byte such as 0xE9 would be sign-extended and flip the upper 56
        // bits too, making the hash depend on the platform.
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ull;
    }
    return hash;
}

std::string SLStateDigest::toHex(std::uint64_t digest)
{
    // Sixteen digits and the terminating zero; 255 gives "00000000000000ff".
    char text[17];
    std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(digest));
    return text;
}
