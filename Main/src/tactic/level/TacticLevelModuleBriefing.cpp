// The briefing of a battle another module handed over, written into the
// mission description that the mission information window shows: the kind
// of battle, the planner's task and both sides' forces.

#include "ConfigValues.h"
#include "SLLevelHost.h"
#include "StringUtils.h"
#include "TLBattlePlacerView.h"
#include "TLModuleServices.h"
#include "TLUnit.h"
#include "TLUnitManager.h"
#include "TacticLevelModule.h"

#include <algorithm>
#include <map>
#include <string>
#include <utility>

namespace
{
// The defences a side's list counts by itself, with the text key that
// names them.
struct StaticDefence
{
    // Compared without regard to case, so 'PU_V1' also matches a unit whose template is spelled
    // 'pu_v1'.
    const char* templateName;
    const char* textKey;
};
// Both guns share one text key, so they end up in one line of the briefing.
constexpr StaticDefence STATIC_DEFENCES[] = {
    {"pushka_01", "IDS_NAME_PUSHKA2"}, {"pushka_02", "IDS_NAME_PUSHKA2"},   {"bunker_big", "IDS_NAME_BUNKER_BIG"},
    {"PU_V1", "IDS_NAME_PU_V1"},       {"PU_V2", "IDS_NAME_PU_V2"},         {"PU_Rheintochter", "IDS_NAME_PU_Rheintochter"},
};

// Null means that the unit is no listed defence and is left out of the count.
const char* staticDefenceKey(const std::string& templateName)
{
    for (const StaticDefence& defence : STATIC_DEFENCES)
        if (compareNoCase(templateName, defence.templateName))
            return defence.textKey;
    return nullptr;
}

// The planner's task by its kind: destroy all, hold out, capture, defend.
const char* plannerTaskKey(std::int32_t task)
{
    switch (task)
    {
    case 0:
        return "IDS_BP_KILLEMALL_DESC";
    case 1:
        return "IDS_BP_STAND_DESC";
    case 2:
        return "IDS_BP_CAPTURE_DESC";
    case 3:
        return "IDS_BP_DEFEND_DESC";
    // Also reached for -1, which fillMissionData passes when there is no battle placer; the task
    // line is then left out.
    default:
        return nullptr;
    }
}

// A space and not an empty string, because addToMissionInfo adds no line for empty text.
const StringW BLANK = u" ";
} // namespace

// Adds one line, indented by `tabs`, to the description. With `alsoLast` the text also becomes the
// last message, even when it is empty and no line was added.
void TacticLevelModule::addToMissionInfo(const StringW& text, std::int32_t tabs, bool alsoLast)
{
    if (!text.empty())
    {
        // A negative count would turn into a huge size in the cast, so it is raised to zero first.
        mMissionDescr.append(static_cast<std::size_t>(std::max(tabs, 0)), u'\t');
        mMissionDescr += text + u"\n";
    }
    if (alsoLast)
        mLastMessage = text;
}

// Writes the kind of battle, then the planner's task if there is one, then both sides' forces, own
// side first. Without a handed-over object it returns before the clear, so the description keeps
// its former text.
void TacticLevelModule::fillMissionData()
{
    const AttributeRef handedOver = mShell->getInterModuleData();
    if (!handedOver || handedOver->typeCode() != ATTR_OBJECT)
        return;
    const ObjectAttributeRef tree(handedOver);
    const auto line = [this](const StringW& text) { addToMissionInfo(text, 0, false); };
    mMissionDescr.clear();
    line(BLANK);
    const ObjectAttributeRef common = getChildObject(tree, "CommonInfo", false);
    if (getBoolValue(common ? common->getChild("IsFromPlanner") : AttributeRef(), false))
    {
        line(getTacticLevelText("IDS_BATTLE_PLANNER_BATTLE"));
        line(getTacticLevelText("IDS_BATTLE_PLANNER_TASK"));
        line(BLANK);
        const TLBattlePlacerView* placer = mUnitManager != nullptr ? mUnitManager->getBattlePlacer() : nullptr;
        const std::int32_t task = placer != nullptr ? placer->getGameDescriptor().GameTask : -1;
        if (const char* key = plannerTaskKey(task))
            line(getTacticLevelText(key));
        // The placer cannot be null here: without one the task is -1.
        if (task == 1)
            line(getTacticLevelText("IDS_BP_TIME") + u": " + placer->getGameDescriptor().StrTime);
    }
    else
        line(getTacticLevelText("IDS_STRATEG_LEVEL_BATTLE"));
    line(BLANK);
    line(getTacticLevelText("IDS_STRATEG_LEVEL_BATTLE_PARAMS"));
    line(BLANK);
    const ObjectAttributeRef forces = getChildObject(tree, "ForcesInfo", false);
    // Without force data the text ends after the heading of the parameters.
    if (!forces)
        return;
    ObjectAttributeRef ours = getChildObject(forces, "Player_0", false);
    ObjectAttributeRef enemy = getChildObject(forces, "Player_1", false);
    std::map<StringW, std::int32_t> ourCounts = countStaticDefences(0);
    std::map<StringW, std::int32_t> enemyCounts = countStaticDefences(1);
    // The records and the counts must be swapped together, or one side's defences would be listed
    // under the other. Player 1 thus sees Player_1 as its own side, while in a cooperative game
    // everyone sees Player_0 there.
    if (!mCooperative && mMyPlayerNum != 0)
    {
        std::swap(ours, enemy);
        std::swap(ourCounts, enemyCounts);
    }
    line(getTacticLevelText("IDS_STRATEG_LEVEL_BATTLE_OUR_UNITS"));
    line(BLANK);
    addForcesToMissionInfo(ours, ourCounts);
    line(BLANK);
    line(BLANK);
    line(getTacticLevelText("IDS_STRATEG_LEVEL_BATTLE_ENEMY_UNITS"));
    line(BLANK);
    addForcesToMissionInfo(enemy, enemyCounts);
    line(BLANK);
    line(BLANK);
}

// Counts by the translated text, not by template: three 'pushka_01' and two 'pushka_02' give one
// entry of 5. Without a unit manager the map is empty.
std::map<StringW, std::int32_t> TacticLevelModule::countStaticDefences(std::int32_t player) const
{
    std::map<StringW, std::int32_t> counts;
    if (mUnitManager == nullptr)
        return counts;
    TLUnitManager::UnitVector units;
    mUnitManager->getAllUnits(&units, player);
    for (const TLUnit* unit : units)
        if (unit->isShip() && unit->isGround())
            if (const char* key = staticDefenceKey(unit->TemplateName))
                ++counts[getTacticLevelText(key)];
    return counts;
}

// The line for no units appears only when the side's record and the counted defences are both
// empty; a side with nothing but guns still gets its list.
void TacticLevelModule::addForcesToMissionInfo(const ObjectAttributeRef& side,
                                               const std::map<StringW, std::int32_t>& counts)
{
    const auto line = [this](const StringW& text) { addToMissionInfo(text, 0, false); };
    if ((!side || side->childCount() == 0) && counts.empty())
    {
        line(getTacticLevelText("IDS_STRATEG_LEVEL_BATTLE_NO_UNITS"));
        return;
    }
    // The campaign's names of its units; the neutral host knows keys only.
    if (side && SLLevelHost::isInstalled())
        for (auto it = side->childrenBegin(); it != side->childrenEnd(); ++it)
            line(getStrategicText(it->first) + u"  " + utf8ToUtf16(std::to_string(getIntValue(it->second, 0))));
    // The defences follow the side's own units, in the order of their translated names, as the map
    // sorts them.
    for (const auto& [text, count] : counts)
        line(text + u": " + utf8ToUtf16(std::to_string(count)));
}
