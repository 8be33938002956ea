// The formation tree's captions, problem colours and tooltips, and the box
// that renames a row's formation or unit.

#include "SLFormationTree.h"

#include "ConfigValues.h"
#include "SLFormation.h"
#include "SLHelpers.h"
#include "SLLevelHost.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeGuiElement.h"

#include <OgreExt/EventProcessor.h>
#include <OgreExt/Exception.h>
#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/TextBoxGuiElement.h>
#include <OgreExt/WideText.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>
#include <QMGuiCtrls/CPictTextGuiElement.h>

#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreStringConverter.h>

#include <algorithm>

const Ogre::ColourValue SLFormationTree::PROBLEM_COLOUR(0.49f, 0.12f, 0.07f, 1.0f);
const Ogre::ColourValue SLFormationTree::EMPTY_COLOUR(0.68f, 0.68f, 0.68f, 1.0f);
const Ogre::ColourValue SLFormationTree::JOINED_COLOUR(0.02f, 0.26f, 0.0f, 1.0f);

namespace
{
// These bits must match what `getProblems` of units and formations returns; the remaining ones are
// constants of `SLFormation`.
constexpr std::uint32_t CREW_MISSING = 0x01;
constexpr std::uint32_t PREPARATION_MISSING = 0x02;
constexpr std::uint32_t SCOUTING = 0x10;
constexpr std::uint32_t MODIFICATION_CHANGE = 0x20;
constexpr std::uint32_t DOCKS_WORK = 0x100;
// The rename box sits a little above the caption and keeps clear of the
// expand box and the row's right edge.
constexpr float RENAME_RAISE = 3.0f;
constexpr float RENAME_RIGHT_GAP = 5.0f;
constexpr float RENAME_BOX_GAP = 31.0f;
constexpr float RENAME_SHRINK = 8.0f;

// An id of -1 gives an empty reference, so the unit id of a formation row can be passed without a
// check.
SharedRef<SLUnit> findUnit(std::int32_t unitId)
{
    return theSLUnitManager != nullptr && unitId != -1 ? theSLUnitManager->getUnit(unitId) : SharedRef<SLUnit>();
}

// The formation works for one of its owner's tasks; its units share it.
bool isOnTask(const SLFormation* formation)
{
    return formation != nullptr && formation->getTask() == FT_TASK;
}

StringW withTaskMark(StringW caption, bool onTask)
{
    if (onTask)
        caption += u" (" + SLLevelHost::get()->getText("OnTask") + u")";
    return caption;
}

// Each line, the last one too, ends in a line break.
void addLine(StringW& text, const char* key)
{
    text += SLLevelHost::get()->getText(key) + u"\n";
}
}

// The caption control is the row's second child element. The functions that caption or decorate a
// row get it here and do nothing to the row when it is null.
QM::CPictTextGuiElement* SLFormationTree::captionControl(const TreeGuiItem* row)
{
    Ogre::OverlayElement* element = row != nullptr ? row->getChildElement(1) : nullptr;
    if (element == nullptr || element->getTypeName() != QM::CPictTextGuiElement::TypeName)
        return nullptr;
    return dynamic_cast<QM::CPictTextGuiElement*>(element);
}

// Covers just the rows the tree lists at the moment; rows that come into view later get their
// captions at a later refresh.
void SLFormationTree::captionShownRows()
{
    for (TreeGuiItem* row : mTree->getRowItems())
        captionRow(row);
}

void SLFormationTree::captionRow(TreeGuiItem* row)
{
    const FormationTreeRowId* id = rowId(row);
    if (id == nullptr)
        return;
    // A unit row has formation id -1 and falls through to the unit lookup. If neither object
    // exists any more, the row keeps its last caption and decoration.
    if (const SLFormation* formation = SLFormation::find(id->formationId))
        setRowCaption(row, withTaskMark(formation->getDisplayName(true), isOnTask(formation)), std::string());
    else if (const SharedRef<SLUnit> unit = findUnit(id->unitId))
        setRowCaption(row, withTaskMark(unit->getDisplayName(), isOnTask(unit->getFormation())),
                      ICON_PREFIX + getStringAttribute(unit->getTypeNode(), "QMU", ""));
    updateRowProblems(row);
}

void SLFormationTree::setRowCaption(TreeGuiItem* row, const StringW& caption, const std::string& iconMaterial)
{
    QM::CPictTextGuiElement* control = captionControl(row);
    if (control == nullptr)
        return;
    row->setCaption(caption);
    control->setLeft(CAPTION_LEFT);
    // The control fills the rest of the row: in a row 300 wide it starts at 30 and is 270 wide.
    control->setWidth(row->getRow()->getWidth() - CAPTION_LEFT);
    if (iconMaterial.empty())
    {
        // Width 0 takes back the room of an icon set earlier; formation rows come this way.
        control->setPictureWidth(0);
        return;
    }
    control->setPictureWidth(ICON_WIDTH);
    control->setPictureHeight(ICON_HEIGHT);
    control->setPictureMaterialName(iconMaterial);
}

QM::CPictTextGuiElement* SLFormationTree::updateRowProblems(TreeGuiItem* row)
{
    const FormationTreeRowId* id = rowId(row);
    if (id == nullptr)
        return nullptr;
    if (id->unitId != -1)
    {
        const SharedRef<SLUnit> unit = findUnit(id->unitId);
        return unit ? showProblems(unit->getProblems(), row) : nullptr;
    }
    const SLFormation* formation = SLFormation::find(id->formationId);
    return formation != nullptr ? showProblems(formation->getProblems(), row) : nullptr;
}

QM::CPictTextGuiElement* SLFormationTree::showProblems(std::uint32_t flags, TreeGuiItem* row)
{
    QM::CPictTextGuiElement* control = captionControl(row);
    if (control == nullptr)
        return nullptr;
    // White and an empty tooltip are the starting point on each call, so a mark from an earlier
    // call disappears once the flags are 0. A negative join mode leaves the row plain whatever its
    // flags.
    control->setColour(Ogre::ColourValue::White);
    StringW tooltip;
    const std::int32_t joinMode = SLLevelHost::get()->getBaseJoinMode();
    if (flags != 0 && joinMode > 0)
        tooltip = joinModeTooltip(joinMode, flags, rowId(row), *control);
    else if (flags != 0 && joinMode == 0)
    {
        control->setColour(problemColour(flags));
        tooltip = problemTooltip(flags);
    }
    OgreExt::GuiElement::from(control)->setToolTip(tooltip);
    return control;
}

// A refusal is tested first and wins in each join mode: a row flagged both refused and joined gets
// `PROBLEM_COLOUR`. The joined mark belongs to mode 1 and the possible transport to mode 2, which
// sets a colour but returns no text.
StringW SLFormationTree::joinModeTooltip(std::int32_t joinMode, std::uint32_t flags, const FormationTreeRowId* id,
                                         QM::CPictTextGuiElement& control) const
{
    const SLLevelHost* host = SLLevelHost::get();
    if (flags & SLFormation::PROBLEM_JOIN_REFUSED)
    {
        const bool formationRow = id != nullptr && id->formationId != -1;
        control.setColour(PROBLEM_COLOUR);
        // The text key ends in the host's reason for that formation; unit rows share one fixed
        // reason.
        return host->getString("IDS_JoinCheck_"
                               + (formationRow ? host->getJoinProblem(id->formationId) : "NoAirplaneTransporting"));
    }
    if (joinMode == 1 && (flags & SLFormation::PROBLEM_JOINED))
    {
        control.setColour(JOINED_COLOUR);
        return host->getText("IDS_JoinedToForm");
    }
    if (joinMode == 2 && (flags & SLFormation::PROBLEM_POSSIBLE_TRANSPORT))
        control.setColour(Ogre::StringConverter::parseColourValue(
            getStringValue(host->getConfigValue("StrategLevel.GUI.Colours.BlueForLight"), "")));
    return StringW();
}

// A formation without units is grey unless it is also flagged as an empty root. After that
// `DOCKS_WORK` outranks the other bits: 0x101 (docks work and missing crew) stays white, though
// the tooltip still has the crew line.
Ogre::ColourValue SLFormationTree::problemColour(std::uint32_t flags)
{
    if ((flags & SLFormation::PROBLEM_NO_UNITS) && !(flags & SLFormation::PROBLEM_EMPTY_ROOT))
        return EMPTY_COLOUR;
    return (flags & DOCKS_WORK) ? Ogre::ColourValue::White : PROBLEM_COLOUR;
}

// Gives one line per problem, in the order of the tests: 0x03 lists crew, then preparation. The
// empty root line replaces the line for no units, and `DOCKS_WORK` alone gives an empty text.
StringW SLFormationTree::problemTooltip(std::uint32_t flags)
{
    StringW text;
    if (flags & CREW_MISSING)
        addLine(text, "IDS_Need_Crew_Problem");
    if (flags & PREPARATION_MISSING)
        addLine(text, "IDS_Preparation_Problem");
    if (flags & MODIFICATION_CHANGE)
        addLine(text, "IDS_ChangeMod_Problem");
    if (flags & SLFormation::PROBLEM_EMPTY_ROOT)
        addLine(text, "IDS_Root_Empty_Problem");
    else if (flags & SLFormation::PROBLEM_NO_UNITS)
        addLine(text, "IDS_Empty_Problem");
    if (flags & SCOUTING)
        addLine(text, "IDS_Scouting_Problem");
    return text;
}

// ---- renaming ------------------------------------------------------------

void SLFormationTree::RenameListener::actionPerformed(OgreExt::ActionEvent*)
{
    if (theSLFormationTree != nullptr)
        theSLFormationTree->commitRename();
}

// There is no member for this state: the box has one fixed name, so a box opened through another
// tree counts as well. The overlay manager is checked first, so the answer is false when the
// overlay system is gone.
bool SLFormationTree::isRenaming() const
{
    return Ogre::OverlayManager::getSingletonPtr() != nullptr
           && OgreExt::GuiManager::getSingleton().findGuiElement(RENAME_BOX) != nullptr;
}

void SLFormationTree::beginRename()
{
    std::vector<TreeGuiItem*> selected;
    mTree->getSelectedItems(selected);
    const TreeGuiItem* row = selected.size() == 1 ? selected.front() : nullptr;
    const QM::CPictTextGuiElement* control = captionControl(row);
    QM::CListBoxGuiElementNew* list = mTree->getListBox();
    if (control == nullptr || list == nullptr)
        return;
    // The new box takes the same fixed name, so an old one has to be destroyed first. This also
    // clears the typing flag, which is why the flag is set at the very end.
    if (isRenaming())
        endRename();
    const StringW caption = OgreExt::WideText::fromDisplay(control->getCaption());
    OgreExt::GuiElement* box =
        OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate(RENAME_TEMPLATE, "", RENAME_BOX);
    box->addActionListener(&mRenameListener);
    Ogre::OverlayElement& element = *box->getOverlayElement();
    element.setCaption(OgreExt::WideText::toDisplay(caption));
    placeRenameBox(element, *row, *control);
    list->addChild(&element);
    if (auto* text = dynamic_cast<OgreExt::TextBoxGuiElement*>(&element))
        text->setMaxSymbols(std::max(MIN_NAME_SYMBOLS, caption.size() + 1));
    if (OgreExt::EventProcessor* processor = OgreExt::EventProcessor::getSingletonPtr())
        processor->getDispatcher().enforceKeyTarget(box);
    SLLevelHost::get()->setNameEditing(true);
}

void SLFormationTree::placeRenameBox(Ogre::OverlayElement& box, const TreeGuiItem& row,
                                     const QM::CPictTextGuiElement& control) const
{
    const Ogre::OverlayContainer& rowElement = *row.getRow();
    const FormationTreeRowId* id = rowId(&row);
    const bool unitRow = id != nullptr && id->unitId != -1;
    const float picture = std::max(0.0f, control.getPictureWidth());
    // In a row 400 wide this gives 364 for a formation and 400 - 5 - 31 - 110 = 254 for a unit.
    // With the caption starting at 30, and the unit's icon taking 110 more, both boxes end at 394.
    float width = rowElement.getWidth() - RENAME_RIGHT_GAP - RENAME_BOX_GAP - (unitRow ? ICON_WIDTH : 0.0f);
    // Set before the position and size, because Ogre reads those numbers in the current metrics
    // mode. The box becomes a child of the list, so the row's own offset is added to that of the
    // control.
    box.setMetricsMode(Ogre::GMM_PIXELS);
    box.setPosition(control.getLeft() + rowElement.getLeft() + picture,
                    control.getTop() + rowElement.getTop() - RENAME_RAISE);
    box.setDimensions(std::max(MIN_RENAME_WIDTH, width), control.getHeight() - RENAME_SHRINK);
}

// The name goes to the row selected now, which must again be the only one. If the selection, the
// id pair or the box is missing, the box is closed and nothing is renamed.
void SLFormationTree::commitRename()
{
    std::vector<TreeGuiItem*> selected;
    mTree->getSelectedItems(selected);
    TreeGuiItem* row = selected.size() == 1 ? selected.front() : nullptr;
    const FormationTreeRowId* id = rowId(row);
    OgreExt::GuiElement* box = OgreExt::GuiManager::getSingleton().findGuiElement(RENAME_BOX);
    if (id == nullptr || box == nullptr)
    {
        endRename();
        return;
    }
    // Read before `endRename` destroys the box that holds the text.
    const StringW name = OgreExt::WideText::fromDisplay(box->getOverlayElement()->getCaption());
    StringW shown;
    if (SLFormation* formation = SLFormation::find(id->formationId))
    {
        formation->setUserName(name);
        // The caption is read back from the object, since the display name need not equal the
        // typed text. If the object is gone, `shown` stays empty and the row keeps its caption.
        shown = formation->getDisplayName(true);
    }
    else if (const SharedRef<SLUnit> unit = findUnit(id->unitId))
    {
        unit->setUserName(name);
        shown = unit->getDisplayName();
    }
    QM::CPictTextGuiElement* control = captionControl(row);
    if (!shown.empty() && control != nullptr)
    {
        row->setCaption(shown);
        control->setWidth(control->getParent()->getWidth() - control->getLeft());
    }
    endRename();
}

void SLFormationTree::endRename()
{
    // Comes before the early return, so the typing flag is cleared even when the box or the list
    // has already gone.
    SLLevelHost::get()->setNameEditing(false);
    QM::CListBoxGuiElementNew* list = mTree->getListBox();
    if (list == nullptr || !isRenaming())
        return;
    {
        OgreExt::ScopedSilentMode silent;
        try
        {
            // The box is detached before it is destroyed, so the list keeps no pointer to a dead
            // element. Ogre raises an exception when the box is not a child of this list; in that
            // case the box is left undestroyed.
            list->removeChild(RENAME_BOX);
        }
        catch (const Ogre::Exception&)
        {
            return;
        }
    }
    OgreExt::GuiManager::getSingleton().destroyGuiElement(RENAME_BOX);
}
