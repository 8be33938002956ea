// The placer's units list: one row per modification the local player still
// has in stock, its tooltip, and the selection kept across a rebuild.

#include "BattlePlacer.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLTextHelpers.h"
#include "SLUnit.h"
#include "TLUnitHost.h"
#include "TLPlacerHost.h"

#include "OgreExt/Exception.h"
#include "OgreExt/GuiElement.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"

#include <OgreOverlayElement.h>
#include <OgreStringConverter.h>

#include <algorithm>
#include <vector>

namespace
{
// Serves both the log lines and the exception below as the source name, so title and hint errors
// are also reported under the list build.
const char* const BUILD_LIST = "BattlePlacer::buildUnitTypesList";
const char* const ROW_TEMPLATE = "SL/Templates/ArialBold10";
constexpr int ROW_WIDTH = 220;
constexpr int DESCRIPTION_WIDTH = 430;

// One describer is shared by all placers. It is a function-local static, so it is constructed on
// first use whatever the order of static initialisation, and it stays empty until one is
// installed; typeHint tests for that before calling it.
BattlePlacer::ModificationDescriber& describer()
{
    static BattlePlacer::ModificationDescriber installed;
    return installed;
}

// Yields an empty reference when the tree is absent, is not an object, or holds something other
// than an object at the path. The type code is tested before each conversion to an object
// reference.
ObjectAttributeRef modificationAt(const AttributeRef& tree, const std::string& path)
{
    if (!tree || tree->typeCode() != ATTR_OBJECT)
        return ObjectAttributeRef();
    const AttributeRef found = ObjectAttributeRef(tree)->findByDottedPath(path);
    return found && found->typeCode() == ATTR_OBJECT ? ObjectAttributeRef(found) : ObjectAttributeRef();
}
}

// Hints already stored in mTypeHints keep their text, because buildUnitTypesList computes a hint
// just for paths that have none yet.
void BattlePlacer::setModificationDescriber(ModificationDescriber describerFunction)
{
    describer() = std::move(describerFunction);
}

// Expects a path of three dotted parts, such as "Ships.A.B", where the middle part goes into the
// title. A player number that is too high or another count of parts gives the placeholder text,
// and just the former is logged.
StringW BattlePlacer::rowTitle(const std::string& path, const DelayedUnitInfo& info)
{
    const Ogre::StringVector parts = Ogre::StringUtil::split(path, ".");
    if (info.mPlayerID >= PLAYERS)
        logError(BUILD_LIST, "Where is unit");
    if (info.mPlayerID >= PLAYERS || parts.size() != 3)
        return utf8ToUtf16("Where is unit ?!");
    return makeModificationTitle(modificationAt(mModificationsByPlayer[info.mPlayerID], path), parts[1]);
}

// The caller must pass a path of three parts, since parts[1] is read here without a check. The
// description comes from the local player's modifications and the title from those of the record's
// owner; buildUnitTypesList passes records where the two are the same player.
StringW BattlePlacer::typeHint(const std::string& path, const DelayedUnitInfo& info)
{
    const Ogre::StringVector parts = Ogre::StringUtil::split(path, ".");
    const bool plane = parts[0] == "Airplanes";
    StringW description;
    if (describer())
        describer()(modificationAt(mModificationsByPlayer[static_cast<std::size_t>(mHost.getUnitHost().getMyPlayerNum())], path), plane,
                    description, DESCRIPTION_WIDTH);
    const ObjectAttributeRef params = mHost.getUnitHost().getGameParams();
    // The type belongs to the unit and not to its modification: for "Airplanes.A.B" the value read
    // is "Airplanes.A.Type". Without game parameters the type is 0, and a type that has no name
    // leaves that part of the hint empty.
    const std::int32_t type =
        params ? getIntValue(params->findByDottedPath(parts[0] + "." + parts[1] + ".Type"), 0) : 0;
    StringW title;
    if (info.mPlayerID >= PLAYERS)
        logError(BUILD_LIST, "mPlayerID error");
    else
        title = makeModificationTitle(modificationAt(mModificationsByPlayer[info.mPlayerID], path), parts[1]);
    const auto name = mUnitTypeNames.find(type);
    return utf8ToUtf16(" ") + title + utf8ToUtf16(". ") + (name != mUnitTypeNames.end() ? name->second : StringW()) +
           utf8ToUtf16("\n") + description;
}

// Rebuilds the rows from the stock counts. To carry a selection across, rememberSelectedTypes has
// to run before this and restoreSelectedTypes after it, because the old rows are dropped at the
// start, even when no valid local player follows.
void BattlePlacer::buildUnitTypesList()
{
    if (mUnitsList == nullptr)
        return;
    mUnitsList->removeAll();
    TLUnitHost& units = mHost.getUnitHost();
    const std::int32_t me = units.getMyPlayerNum();
    if (!isPlayerNumber(me))
        return;
    const auto& records = mDelayedUnitsByPlayer[static_cast<std::size_t>(me)];
    for (const auto& entry : mUnitsQuantityByPlayer[static_cast<std::size_t>(me)])
    {
        if (entry.second == 0)
            continue;
        // The cast turns a negative count into a huge one, -1 into 4294967295, so one comparison
        // covers negative counts as well as those above the bound.
        if (static_cast<std::uint32_t>(entry.second) > STOCK_BOUND)
            QM_THROW(9, " MyPlayer with negative units count: " + std::to_string(entry.second), BUILD_LIST);
        const auto first = records.find(entry.first);
        // Registration files the records of every counted path; a path
        // without one has nothing to show.
        if (first == records.end() || first->second->mPlayerID != me)
            continue;
        const DelayedUnitInfo& info = *first->second;
        // Splitting the path here upholds what typeHint requires. The result is cached by path, so
        // later rebuilds skip the attribute lookups.
        if (mTypeHints.count(entry.first) == 0 && Ogre::StringUtil::split(entry.first, ".").size() == 3)
            mTypeHints[entry.first] = typeHint(entry.first, info);
        // Dots fill the gap between the title on the left and the count with its unit text on the
        // right, measured in the font of the row template so that the counts line up.
        const StringW caption =
            fillLineToWidth(rowTitle(entry.first, info),
                            utf8ToUtf16(std::to_string(entry.second)) + units.getTacticalText("IDS_ADD_INFO_COUNT"),
                            utf8ToUtf16("."), ROW_WIDTH, ROW_TEMPLATE);
        mUnitsList->addItem(caption);
        // The list hands back captions alone, so this map is the way from a row to its path for
        // both the selection and the tooltips.
        mUnitsListKeys[caption] = entry.first;
    }
}

// Paths are kept instead of row numbers because a rebuild can shift rows: once the first type runs
// out, the second one moves up to row 0.
void BattlePlacer::rememberSelectedTypes()
{
    for (const std::string& path : selectedPaths())
        mSelectedTypeKeys.insert(path);
}

void BattlePlacer::restoreSelectedTypes()
{
    if (mUnitsList == nullptr)
        return;
    std::vector<int> rows;
    for (int row = 0; row < mUnitsList->getItemCount(); ++row)
    {
        // A remembered type whose stock ran out has no row any more and simply drops out of the
        // selection.
        const auto path = mUnitsListKeys.find(mUnitsList->getItem(row));
        if (path != mUnitsListKeys.end() && mSelectedTypeKeys.count(path->second) != 0)
            rows.push_back(row);
    }
    // Selecting adds to the selection: the old one goes first.
    mUnitsList->resetSelections();
    mUnitsList->setSelectedItems(rows);
    // rememberSelectedTypes adds to this set without emptying it, so leftovers would come back at
    // the next rebuild.
    mSelectedTypeKeys.clear();
    // When nothing remembered is left, the first row is chosen, so a filled list does not end up
    // without a selection.
    if (rows.empty() && mUnitsList->getItemCount() > 0)
        mUnitsList->setSelectIndex(0);
}

// Tooltips sit on the elements of the rows in view, so they have to be set again whenever other
// rows come into view or the list is rebuilt.
void BattlePlacer::showTypeHints()
{
    if (mUnitsList == nullptr)
        return;
    // Both ends are clamped to existing rows. For an empty list the last row is -1 and the loop
    // does not run.
    const int last = std::min(mUnitsList->getLastShownItem(), mUnitsList->getItemCount() - 1);
    for (int row = std::max(0, mUnitsList->getFirstShownItem()); row <= last; ++row)
    {
        const auto key = mUnitsListKeys.find(mUnitsList->getItem(row));
        const std::string path = key != mUnitsListKeys.end() ? key->second : std::string();
        const auto hint = mTypeHints.find(path);
        if (hint == mTypeHints.end())
        {
            logError("BattlePlacer::UnitTypesListener::actionPerformed", "Hint for " + path + " not found !!");
            continue;
        }
        if (OgreExt::GuiElement* element = OgreExt::GuiElement::from(mUnitsList->getGuiElementByItemIndex(row)))
            element->setToolTip(hint->second);
    }
}

void BattlePlacer::UnitTypesListener::actionPerformed(OgreExt::ActionEvent* event)
{
    // A null event is the signal to refresh the tooltips; real events are ignored here.
    if (event == nullptr)
        mPlacer.showTypeHints();
}
