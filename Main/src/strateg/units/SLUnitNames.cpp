/*
 * Turns a unit's modification, model and own name into the texts shown for it, and keeps the
 * unit's status key. The full name puts the type name before the display name, which falls back
 * from the user's name to a named ship text to the modification title with a number. Status
 * changes merge loading and unloading into one key, and setting the owner also has the unit
 * manager number the unit.
 */
#include "SLUnit.h"

#include "GuiTextLocalizer.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnitManager.h"
#include "StringUtils.h"

namespace
{
const char* const INVALID_MODIFICATION = "Invalid_modification";
const char* const LOADING = "IDS_FT_Loading";
const char* const UNLOADING = "IDS_FT_Unloading";
const char* const LOADING_UNLOADING = "IDS_Status_Loading_Unloading";

// Names are written as wide text by the designer and as plain text by hand.
StringW modificationNameText(const ObjectAttributeRef& modification)
{
    const AttributeRef name = modification->getChild("Name");
    if (!name)
        return StringW();
    // The cast is valid only because the type code was checked first; other types go through
    // toString and are read as UTF-8.
    if (name->typeCode() == ATTR_WIDESTRING)
        return static_cast<const WideStringAttribute*>(name.get())->readValue();
    return utf8ToUtf16(name->toString());
}

StringW datedTitle(const StringW& base, const char* year)
{
    return base + utf8ToUtf16(std::string(" (") + year + " ") + getGuiText("BP_YEAR") + utf8ToUtf16(")");
}
}

// A name containing "_ai" is not shown itself: its tail from the first "_ai" picks the title. The
// tail "_ai43" gives the model's text with 1943 in brackets, while any other tail, such as
// "_ai44", gives the model's text alone.
StringW makeModificationTitle(const ObjectAttributeRef& modification, const std::string& modelName)
{
    const StringW base = SLLevelHost::get()->getTextString(modelName);
    if (!modification || modification->getName() == "Prototype")
        return base;
    const StringW name = modificationNameText(modification);
    const std::size_t ai = name.find(utf8ToUtf16("_ai"));
    if (ai == StringW::npos)
        return name;
    const StringW suffix = name.substr(ai);
    if (suffix == utf8ToUtf16("_ai43"))
        return datedTitle(base, "1943");
    if (suffix == utf8ToUtf16("_ai45"))
        return datedTitle(base, "1945");
    return base;
}

std::string SLUnit::getModificationName() const
{
    return mModification ? mModification->getName() : std::string(INVALID_MODIFICATION);
}

StringW SLUnit::getModificationTitle() const
{
    if (!mModification)
        return utf8ToUtf16(INVALID_MODIFICATION);
    return makeModificationTitle(mModification, getModelName());
}

StringW SLUnit::getDisplayName() const
{
    if (!mUserName.empty())
        return mUserName;
    if (!mModification)
        return utf8ToUtf16(INVALID_MODIFICATION);
    const StringW title = getModificationTitle();
    const SLLevelHost* host = SLLevelHost::get();
    if (!mNameId.empty())
        return host->getString(mNameId) + utf8ToUtf16(" (") + title + utf8ToUtf16(")");
    // Debug mode shows the unit's id in place of its running number.
    return title + utf8ToUtf16(" " + intToString(host->isDebugMode() ? mId : mNumber));
}

StringW SLUnit::getFullName() const
{
    const StringW type = theSLUnitManager != nullptr ? theSLUnitManager->getTypeDisplayName(mTypeNode) : StringW();
    return type + utf8ToUtf16(" ") + getDisplayName();
}

// Empty once the ship has an airgroup id, so a template is given only while that id is -1.
std::string SLUnit::getAirgroupTemplate() const
{
    if (mKind != KIND_SHIP || mAirgroupId != -1)
        return std::string();
    return getStringAttribute(mTypeNode, "Airgroup", "");
}

void SLUnit::setStatus(const std::string& key)
{
    if (key.empty())
    {
        mStatus = "IDS_FT_None";
        return;
    }
    const bool cargoKey = key == LOADING || key == UNLOADING;
    // Once merged, the status stays merged through further cargo keys; without this test the next
    // one would narrow it to a single direction.
    if (cargoKey && mStatus == LOADING_UNLOADING)
        return;
    if ((key == LOADING && mStatus == UNLOADING) || (key == UNLOADING && mStatus == LOADING))
    {
        mStatus = LOADING_UNLOADING;
        return;
    }
    mStatus = key;
}

bool SLUnit::isLoadingCargo() const
{
    return mStatus == LOADING || mStatus == UNLOADING;
}

void SLUnit::setPlayerId(std::uint8_t playerId)
{
    mPlayerId = playerId;
    if (playerId != NO_PLAYER && theSLUnitManager != nullptr)
        theSLUnitManager->assignNumber(*this, playerId);
}
