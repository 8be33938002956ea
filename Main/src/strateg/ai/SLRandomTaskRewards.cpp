/*
 * Turns a script's report that a task is done or failed into a message for the local player and a
 * change to that player's money, resources, morale and units. Both reports find the task, copy it,
 * announce the outcome with the matching reward or penalty text, and only then apply the
 * parameters to the player. The texts come from tables of parameter names while the changes are
 * made in separate branches, so a new parameter needs an entry in both. Amounts shown can differ
 * from amounts applied.
 */
#include "SLRandomTaskManager.h"

#include "ConfigValues.h"
#include "Log.h"
#include "SLBase.h"
#include "SLBaseManager.h"
#include "SLEconomicResources.h"
#include "SLEconomist.h"
#include "SLLevelHost.h"
#include "SLMainAI.h"
#include "SLMessageManager.h"
#include "SLPlayer.h"
#include "SLStrategist.h"
#include "SLUnit.h"
#include "SLUnitManager.h"
#include "TreeValues.h"

#include <OgreString.h>
#include <OgreStringConverter.h>

#include <cstdlib>

// What a task's script reports when it is done or failed, and the texts
// that list what the task grants and takes.

namespace
{
const char* const ON_COMPLETE = "SLRandomTaskManager::onTaskComplete";
const char* const ON_FAILED = "SLRandomTaskManager::onTaskFailed";
const char* const FAILED_COLOUR = "1.0 0.8 0.8";

SLPlayer* localPlayer()
{
    return theSLMainAI != nullptr ? theSLMainAI->getPlayer(theSLMainAI->getMyPlayerId()) : nullptr;
}

// Dereferences the level host unchecked, so the texts can only be built while a host exists.
StringW text(const char* key)
{
    return SLLevelHost::get()->getText(key);
}

// One line of a task's texts: text(key) + separator + the amount shown +
// ending, or, without an ending, text(key) + ";\n" alone.
struct TextLine
{
    // The name looked up in the task's integer parameters.
    const char* param;
    const char* key;
    // Null marks a line that shows no amount.
    const char16_t* ending;
};

using ShownAmount = std::int32_t (*)(const std::string& param, std::int32_t value);

// The lines of the parameters present, under the header; empty without any.
StringW listLines(const std::map<std::string, std::int32_t>& params, const char* header,
                  const std::vector<TextLine>& lines, const char16_t* separator, ShownAmount shown)
{
    StringW list;
    // Walking the table rather than the parameters fixes the order of the lines; a parameter the
    // table does not name is left out of the text.
    for (const TextLine& line : lines)
    {
        const auto found = params.find(line.param);
        if (found == params.end())
            continue;
        list += text(line.key);
        if (line.ending != nullptr)
            list += separator + intToStringW(shown(found->first, found->second)) + line.ending;
        else
            list += u";\n";
    }
    return list.empty() ? list : text(header) + u"\n" + list;
}

// The money reward is shown in the local player's own currency; what is
// credited stays the value itself.
std::int32_t shownBonus(const std::string& param, std::int32_t value)
{
    if (param != "PlusMoney")
        return value;
    const bool usa = theSLMainAI != nullptr && theSLMainAI->getPlayerName(theSLMainAI->getMyPlayerId()) == "usa";
    // A reward of 500 reads 500 for "usa" and 2000 for any other player, also when there is no
    // main AI to ask.
    return usa ? value : value * 4;
}

// Makes the amount a deduction whichever sign the script gave it: 300 and -300 both become -300.
std::int32_t penalty(std::int32_t value)
{
    return -std::abs(value);
}

// The parameter name is unused; it is there so that the function fits ShownAmount.
std::int32_t shownPenalty(const std::string& param, std::int32_t value)
{
    (void)param;
    return penalty(value);
}

// Some reward or penalty cannot reach anyone: said once per outcome.
bool haveLocalPlayer(const char* function, const std::string& task)
{
    if (localPlayer() != nullptr)
        return true;
    logWarning(function, "no local player: task '" + task + "' grants and takes nothing");
    return false;
}

// One unit of each (modification, non-zero count) pair, unformed on the
// main base.  A pair whose name gives no modification is passed over.
void grantUnits(SLPlayer& player, const std::string& list)
{
    // The list alternates names and counts: "A.B.C|2|A.B.D|0" gives four items, of which the first
    // pair yields one unit and the second none.
    const std::vector<std::string> items = Ogre::StringUtil::split(list, "|");
    SLBase* base = theSLBaseManager != nullptr ? theSLBaseManager->getBase(player.getMainBaseId()) : nullptr;
    if (base == nullptr || theSLUnitManager == nullptr)
        return;
    const ObjectAttributeRef table = player.getEconomist().getModifications();
    // An odd number of items refuses the whole list before any unit exists; the loop below relies
    // on it when it reads items[i + 1].
    if (items.size() % 2 != 0)
    {
        if (LogSink* sink = getLogSink())
            sink->write(list + " --- in SLRandomTaskManager error params for PlusUnits", 2);
        return;
    }
    for (std::size_t i = 0; i < items.size(); i += 2)
    {
        const std::string& name = items[i];
        // Text that is no number also counts as zero here, so its pair is passed over without a
        // log line.
        if (std::atoi(items[i + 1].c_str()) == 0)
            continue;
        const std::vector<std::string> parts = Ogre::StringUtil::split(name, ".");
        // A name with fewer than two parts never reaches the lookup, which also keeps parts[1]
        // valid below.
        const ObjectAttributeRef modification =
            parts.size() < 2 ? ObjectAttributeRef()
                             : getAttributeByPath<ObjectAttribute>(table, AttributePath(name), false);
        if (!modification)
        {
            logWarning(ON_COMPLETE, "Invalid fullModName " + name);
            continue;
        }
        // The unit is created from the first two parts, "A.B" for "A.B.C", while the modification
        // was looked up by the full name.
        const std::int32_t id = theSLUnitManager->createUnit(parts[0] + "." + parts[1], modification, -1);
        const SharedRef<SLUnit> unit = theSLUnitManager->getUnit(id);
        if (!unit)
        {
            logError(ON_COMPLETE, name + " - in SLRandomTaskManager error params for PlusUnits in modification name");
            continue;
        }
        unit->assignCrew(false, -1, -1.0f);
        unit->setPlayerId(player.getId());
        // The base receives only the id, after the unit has its crew and its owner.
        base->addUnformedUnit(id);
    }
}

void grantRewards(SLPlayer& player, const SLRandomTask& task)
{
    const auto& params = task.TaskParamsInt;
    // Writes `out` only when the parameter is present, so the shared `amount` is read only after a
    // true result.
    const auto value = [&params](const char* key, float& out) {
        const auto found = params.find(key);
        if (found == params.end())
            return false;
        out = static_cast<float>(found->second);
        return true;
    };
    SLEconomist& economist = player.getEconomist();
    float amount = 0.0f;
    if (value("PlusMoney", amount))
        economist.addStatistics("Money", amount);
    if (value("PlusOilOnMainBase", amount))
        player.addOilToMainBase(amount);
    if (value("PlusAllum", amount))
        economist.addStatistics("Aluminium", amount);
    if (value("PlusIron", amount))
        economist.addStatistics("Iron", amount);
    if (value("PlusMorale", amount))
        player.getArmedForces().changeFormationsMood(amount);
    if (value("PlusAllRes", amount))
        player.changeZonesResource("Money", amount);
    // The units are a list, so they are read from the string parameters, unlike the amounts above.
    const auto units = task.TaskParamsString.find("PlusUnits");
    if (units != task.TaskParamsString.end())
        grantUnits(player, units->second);
}

// Each amount passes through penalty() first, so a penalty can never add money or morale, even if
// the script stored it as a negative number.
void takePenalties(SLPlayer& player, const SLRandomTask& task)
{
    const auto& params = task.TaskParamsInt;
    SLEconomist& economist = player.getEconomist();
    auto found = params.find("MinusMoney");
    if (found != params.end())
    {
        const float taken = static_cast<float>(penalty(found->second));
        // The monthly record may be missing; the money is then still taken through addStatistics
        // below.
        if (SLEconomicResources* booked = economist.getMonthStatistics(1, 9))
            booked->getResource("Money") -= taken;
        economist.addStatistics("Money", taken);
    }
    found = params.find("MinusMorale");
    if (found != params.end())
        player.getArmedForces().changeFormationsMood(static_cast<float>(penalty(found->second)));
    found = params.find("MinusAllRes");
    if (found != params.end())
        player.changeZonesResource("Money", static_cast<float>(penalty(found->second)));
}
}

// The table is built once, on the first call, but it holds only keys: the texts and the currency
// are looked up anew each time. Morale and the all-bases money are shown as percentages.
StringW SLRandomTask::getBonusText() const
{
    static const std::vector<TextLine> LINES = {
        {"PlusMoney", "IDS_RANDOM_MESSAGE_MONEY", u";\n"},
        {"PlusOilOnMainBase", "IDS_RANDOM_MESSAGE_OIL_ON_MAIN_BASE", u";\n"},
        {"PlusAllum", "IDS_RANDOM_MESSAGE_ALLUM", u";\n"},
        {"PlusIron", "IDS_RANDOM_MESSAGE_IRON", u";\n"},
        {"PlusMorale", "IDS_RANDOM_MESSAGE_MORAL", u"%;\n"},
        {"PlusAllRes", "IDS_RANDOM_MESSAGE_MONEY_ON_ALL_BASES", u"%;\n"},
        {"PlusUnits", "IDS_RANDOM_MESSAGE_PLUS_UNITS", nullptr},
    };
    return listLines(TaskParamsInt, "IDS_RANDOM_MESSAGE_ON_BONUS", LINES, u" +", shownBonus);
}

StringW SLRandomTask::getPenaltyText() const
{
    static const std::vector<TextLine> LINES = {
        {"MinusMoney", "IDS_RANDOM_MESSAGE_MONEY", u";\n"},
        {"MinusMorale", "IDS_RANDOM_MESSAGE_MORAL", u"%;\n"},
        {"MinusAllRes", "IDS_RANDOM_MESSAGE_MONEY_ON_ALL_BASES", u"%;\n"},
    };
    // The separator has no sign because the shown amount brings its own minus: 300 gives " -300;",
    // where a bonus gets its plus from the separator.
    return listLines(TaskParamsInt, "IDS_RANDOM_MESSAGE_ON_PENALTY", LINES, u" ", shownPenalty);
}

// `task` must not refer to the register's own entry, as the pause below may remove that. When the
// message is appended to an open box, the task's name and the colour are not used.
void SLRandomTaskManager::announceOutcome(const SLRandomTask& task, const StringW& message,
                                          const Ogre::ColourValue& colour, bool intoOpenBox)
{
    SLLevelHost* host = SLLevelHost::get();
    if (intoOpenBox && host->isMessageBoxOpen())
        host->appendToMessageBox(message);
    else
        host->showPictureMessageBox(message, task.TaskName, colour, false);
    pauseRunningCalendar();
    if (theSLMessageManager != nullptr)
        theSLMessageManager->addLine(message, false);
}

void SLRandomTaskManager::onTaskComplete(const std::string& name)
{
    const SLRandomTask* task = findTask(name);
    if (task == nullptr)
        return;
    // The announcement runs the script's pause, which may remove the task:
    // the rewards are those the task held when it was reported.
    const SLRandomTask reported = *task;
    // A mission suppresses the message and with it the pause, but the rewards below are still
    // granted.
    if (!SLLevelHost::get()->isMissionMode())
        announceOutcome(reported,
                        text("IDS_RANDOM_MESSAGE_COMPLETE_MESSAGE") + u"\n" + reported.TaskDesc + u"\n\n"
                            + reported.getBonusText(),
                        Ogre::ColourValue(1, 1, 1, 1), true);
    // The player is looked up only after the announcement and its script have run; the check
    // guards the dereference on the next line.
    if (haveLocalPlayer(ON_COMPLETE, name))
        grantRewards(*localPlayer(), reported);
}

void SLRandomTaskManager::onTaskFailed(const std::string& name)
{
    const SLRandomTask* task = findTask(name);
    if (task == nullptr)
        return;
    // Copied for the same reason as in onTaskComplete: the task may be gone once the announcement
    // returns.
    const SLRandomTask reported = *task;
    // The built-in colour serves twice: as the default for the configured value, and again as the
    // result when the configured text does not parse as a colour.
    const std::string colour =
        getStringValue(SLLevelHost::get()->getConfigValue("StrategLevel.GUI.Colours.OnTaskFailed"), FAILED_COLOUR);
    // Unlike a completion, a failure is announced during a mission too, and in a box of its own
    // even if one is already open.
    announceOutcome(reported,
                    text("IDS_RANDOM_MESSAGE_FAILED_MESSAGE") + u"\n" + reported.TaskDesc + u"\n\n"
                        + reported.getPenaltyText(),
                    Ogre::StringConverter::parseColourValue(colour, Ogre::StringConverter::parseColourValue(
                                                                        FAILED_COLOUR)),
                    false);
    if (haveLocalPlayer(ON_FAILED, name))
        takePenalties(*localPlayer(), reported);
}

void SLRandomTaskManager::onTaskCompleteImpl(std::string task)
{
    onTaskComplete(task);
}

void SLRandomTaskManager::onTaskFailedImpl(std::string task)
{
    onTaskFailed(task);
}
