/*
 * Writes the campaign AI's state into an attribute tree and rebuilds it from there. The section
 * "SLMainAI" holds the local player, the minute loop's progress, the flags and the relation codes;
 * the player list, the sonar flag and the players' own data lie beside it. Loading depends on its
 * order: the player list is checked first, then the loop is restored, the players are created from
 * their names, the relations are laid over the fixed one, and last the players read their own
 * sections.
 */
#include "SLMainAI.h"

#include "Log.h"
#include "SLPlayer.h"
#include "ScriptManager.h"
#include "TreeValues.h"

#include <cctype>

namespace
{
const char* const PLAYERS_SCRIPT_OPEN = "_player = sl_create_player(\"";
const char* const PLAYERS_SCRIPT_CLOSE = "\") ";
// A loaded campaign always has exactly this relationship besides the
// defaults: the table itself is not saved.
const char* const PLAYERS_SCRIPT_RELATIONSHIP = "sl_set_relationship(\"USA\", \"Japan\", \"enemy\")";

// A name ends up inside quoted script text and in the name of a Lua global, so only letters,
// digits and underscores pass: "usa" does, a name with a quote or a space does not.
bool mainAIIsNameText(const std::string& name)
{
    if (name.empty())
        return false;
    // The cast is needed because isalnum() is undefined for a negative char.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_')
            return false;
    return true;
}

// compare() cuts the range at the end of the text, so a remainder that is too short is merely
// unequal. `at` may equal the text's size but not exceed it, or compare() throws.
bool mainAIStartsWith(const std::string& text, std::size_t at, const std::string& part)
{
    return text.compare(at, part.size(), part) == 0;
}

// The codes row by row, each followed by "_": "1_2_2_1_".
std::string mainAIRelationshipsText(const std::vector<std::uint8_t>& table)
{
    std::string text;
    for (std::uint8_t code : table)
        text += std::to_string(int(code)) + "_";
    return text;
}

// False for anything but `count` codes of neutral, ally or enemy.
bool mainAIReadRelationships(const std::string& text, std::size_t count, std::vector<std::uint8_t>& table)
{
    table.clear();
    std::size_t at = 0;
    while (at < text.size())
    {
        // A code is exactly one digit and its underscore: "1_2_" gives 1 and 2, while "1_2" fails
        // for the missing end and "10_" for its second digit.
        if (at + 1 >= text.size() || text[at] < '0' || text[at] > '2' || text[at + 1] != '_')
            return false;
        table.push_back(static_cast<std::uint8_t>(text[at] - '0'));
        at += 2;
    }
    // On false the table may hold the codes read so far, so use it only after true.
    return table.size() == count;
}
}

// Lists the players in id order, which becomes the order in which load() creates them. A player
// named usa gives sl_usa_player = sl_create_player("usa") and a space, which parsePlayersScript()
// expects letter for letter.
std::string SLMainAI::makePlayersScript() const
{
    std::string text;
    for (std::int32_t id = 0; id < mPlayerCount; ++id)
    {
        const std::string name = getPlayerName(id);
        text += "sl_" + name + PLAYERS_SCRIPT_OPEN + name + PLAYERS_SCRIPT_CLOSE;
    }
    return text + PLAYERS_SCRIPT_RELATIONSHIP;
}

// The save is outside input: of its text only the form written above is
// understood, and nothing of it is ever run as Lua.
bool SLMainAI::parsePlayersScript(const std::string& text, std::vector<std::string>& names)
{
    names.clear();
    const std::string open = PLAYERS_SCRIPT_OPEN;
    const std::string close = PLAYERS_SCRIPT_CLOSE;
    std::size_t at = 0;
    // The whole rest must equal the closing line, so text added after it is refused. If that line
    // is absent, `at` reaches the end of the text and the prefix test below fails.
    while (text.compare(at, std::string::npos, PLAYERS_SCRIPT_RELATIONSHIP) != 0)
    {
        if (!mainAIStartsWith(text, at, "sl_"))
            return false;
        const std::size_t openAt = text.find(open, at);
        if (openAt == std::string::npos)
            return false;
        // For the entry of usa this is "sl_usa", the part before "_player".
        const std::string variable = text.substr(at, openAt - at);
        const std::size_t nameAt = openAt + open.size();
        const std::size_t closeAt = text.find(close, nameAt);
        if (closeAt == std::string::npos)
            return false;
        const std::string name = text.substr(nameAt, closeAt - nameAt);
        // The search for the opening part can jump over foreign text, which then sits in
        // `variable`; comparing it with the quoted name refuses such an entry.
        if (!mainAIIsNameText(name) || variable != "sl_" + name)
            return false;
        // After a later failure the list keeps the names found so far, so callers must heed the
        // result.
        names.push_back(name);
        at = closeAt + close.size();
    }
    return true;
}

bool SLMainAI::save(const ObjectAttributeRef& root) const
{
    if (!root)
        return false;
    const ObjectAttributeRef section = makeObjectAttribute("SLMainAI");
    section->addChild(AttributeRef(new IntegerAttribute("MyPlayerId", mMyPlayerId)));
    section->addChild(AttributeRef(new FloatAttribute("LastUpdate", mLoop.getAccount())));
    // The unsigned counter travels as a signed integer, and load() casts it back.
    section->addChild(
        AttributeRef(new IntegerAttribute("UpdateCount", static_cast<std::int32_t>(mLoop.getCount()))));
    // Only while a pause holds a minute open, so other saves stay as they were.
    if (mLoop.getNextStep() != SLMinuteLoop::STEP_PLAYERS)
        section->addChild(AttributeRef(new IntegerAttribute("NextMinuteStep", mLoop.getNextStep())));
    section->addChild(AttributeRef(new BooleanAttribute("IsWar", mIsWar)));
    section->addChild(AttributeRef(new BooleanAttribute("IsInit", mIsInit)));
    section->addChild(AttributeRef(new StringAttribute("Relationships", mainAIRelationshipsText(mRelationships))));
    root->addChild(AttributeRef(section));
    root->addChild(AttributeRef(new StringAttribute("PlayersScript", makePlayersScript())));
    root->addChild(AttributeRef(new BooleanAttribute("m_sl_rt_task_about_sonars_show", mSonarTaskShown)));
    const ObjectAttributeRef players = makeObjectAttribute("Players");
    // The players file themselves under their id as text, the same key by which load() finds them.
    for (const auto& [id, player] : mPlayers)
        player->save(players);
    root->addChild(AttributeRef(players));
    return true;
}

bool SLMainAI::load(const ObjectAttributeRef& root)
{
    const ObjectAttributeRef section = getChildObject(root, "SLMainAI", false);
    if (!section)
    {
        logError("SLMainAI::load", "the save has no section \"SLMainAI\"");
        return false;
    }
    // Both checks that can fail the load come before the first change of a member, so a false
    // result leaves this object as it was.
    const SharedRef<StringAttribute> script = getChildAttribute<StringAttribute>(root, "PlayersScript", false);
    std::vector<std::string> names;
    if (!script || !parsePlayersScript(script->readValue(), names))
    {
        logError("SLMainAI::load", "the section \"PlayersScript\" is missing or not a list of players");
        return false;
    }
    // The locals bridge the types: the player's id is kept as a byte, and the loop takes its
    // values through setters only.
    std::int32_t myPlayer = mMyPlayerId;
    double account = mLoop.getAccount();
    auto count = static_cast<std::int32_t>(mLoop.getCount());
    exchangeChildValue<IntegerAttribute>(section, "MyPlayerId", myPlayer, true);
    exchangeChildValue<FloatAttribute>(section, "LastUpdate", account, true);
    exchangeChildValue<IntegerAttribute>(section, "UpdateCount", count, true);
    exchangeChildValue<BooleanAttribute>(section, "IsWar", mIsWar, true);
    exchangeChildValue<BooleanAttribute>(section, "IsInit", mIsInit, true);
    mMyPlayerId = static_cast<std::uint8_t>(myPlayer);
    mLoop.setAccount(account);
    mLoop.setCount(static_cast<std::uint32_t>(count));
    loadNextMinuteStep(section);
    ScriptManager* scripts = ScriptManager::getSingletonPtr();
    const ScriptContextRef context = scripts != nullptr ? scripts->getCurrentContext() : ScriptContextRef();
    for (const std::string& name : names)
    {
        // Does by direct calls what the saved text spells out: creates the player and binds it to
        // the same global, sl_usa_player for usa.
        const LuaObject object = createPlayer(name);
        if (context)
            context->setGlobal("sl_" + name + "_player", object);
    }
    // Must come before loadRelationships(), which replaces the whole table when the save has a
    // valid one.
    setRelationship("USA", "Japan", "enemy");
    loadRelationships(section);
    const ObjectAttributeRef players = getChildObject(root, "Players", false);
    // A player without saved data costs a warning, not the load.
    for (const auto& [id, player] : mPlayers)
        if (!player->load(getChildObject(players, std::to_string(int(id)), false)))
            logWarning("SLMainAI::load", "no saved data of player " + std::to_string(int(id)));
    // A save without this flag leaves the present value.
    if (const SharedRef<BooleanAttribute> sonar =
            getChildAttribute<BooleanAttribute>(root, "m_sl_rt_task_about_sonars_show", false))
        mSonarTaskShown = sonar->readValue();
    return true;
}

// A save made while a pause held a minute open finishes that minute first,
// as the unsaved game would; an older save has none open.
void SLMainAI::loadNextMinuteStep(const ObjectAttributeRef& section)
{
    const std::int32_t step = readChildValue<IntegerAttribute>(section, "NextMinuteStep", SLMinuteLoop::STEP_PLAYERS,
                                                               false, "SLMainAI::load");
    // The range is tested before the cast, because 256 would wrap to 0 and pass as a valid step.
    if (step < 0 || step > 255 || !mLoop.setNextStep(std::uint8_t(step)))
    {
        logWarning("SLMainAI::load", "'NextMinuteStep' " + std::to_string(step) + " names no step of a minute; "
                                         "the next minute begins afresh");
        // A refused step changes nothing in the loop, so the step it held before the load has to
        // be reset here.
        mLoop.setNextStep(SLMinuteLoop::STEP_PLAYERS);
    }
}

// Relations a script set must survive the load; an older save without them
// keeps the fixed enmity set above.
void SLMainAI::loadRelationships(const ObjectAttributeRef& section)
{
    const SharedRef<StringAttribute> saved = getChildAttribute<StringAttribute>(section, "Relationships", false);
    if (!saved)
        return;
    std::vector<std::uint8_t> table;
    // The text is decoded into a separate table and swapped in only when complete, so a bad one
    // cannot leave the relations half replaced.
    if (mainAIReadRelationships(saved->readValue(), mRelationships.size(), table))
        mRelationships.swap(table);
    else
        logError("SLMainAI::load", "\"Relationships\" is not a table of " + std::to_string(int(mPlayerCount))
                                      + " players: the fixed relations stay");
}
