/*
 * Parses a command line in one pass from left to right and then checks that nothing mandatory is
 * missing. CommandLine moves one Cursor along the text: a dash starts an option, whose key is
 * looked up and whose item then consumes its own parameters, while words left over go to the
 * positional items in the order they were registered. Items and their parameters must be declared
 * before parse. Afterwards isSet answers from the tables that parse filled, and values are read
 * from the Parameter objects. The first result that is neither ParseOk nor ParseNotGiven ends the
 * parse.
 */
#include "CommandLine.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

// ---------------------------------------------------------------- Cursor

bool CommandLine::Cursor::atSpace() const
{
    // The cast matters: isspace is undefined for negative values, which bytes from 128 up become
    // where char is signed.
    return !atEnd() && std::isspace(static_cast<unsigned char>(text[pos])) != 0;
}

bool CommandLine::Cursor::atAlnum(std::size_t offset) const
{
    return pos + offset < text.size() &&
           std::isalnum(static_cast<unsigned char>(text[pos + offset])) != 0;
}

void CommandLine::Cursor::skipSpace()
{
    while (atSpace())
        ++pos;
}

// ---------------------------------------------------------------- Items

CommandLine::Item::Item(std::string text, bool mandatory) : mText(std::move(text))
{
    if (mandatory)
        mFlags |= 1u;
}

// A switch keeps this version, so it takes nothing beyond its key; in "-fx" the "x" stays at the
// cursor and is read as a positional word.
CommandLine::ResultRef CommandLine::Item::parse(Cursor&)
{
    return successResult();
}

std::string CommandLine::Parameter::usageFragment() const
{
    return isMandatory() ? " " + mText : " [" + mText + "]";
}

// Takes at most one value. The loop's second round only skips the blanks behind it, so the cursor
// ends on the next word, on a dash or at the end of the text; ParamOption::parse relies on that
// when it looks for a dash.
CommandLine::ResultRef CommandLine::Parameter::parse(Cursor& cursor)
{
    for (;;)
    {
        cursor.skipSpace();
        // Another option where the value is due counts like the end of the
        // text: a mandatory parameter is then reported missing, so that
        // isSet never answers true for an option whose value cannot be read.
        if (cursor.atEnd() || cursor.peek() == '-')
            break;
        if (!mValues.empty())
            return successResult();
        std::string value;
        // Quotes let a value hold blanks, begin with a dash or be empty; "" still counts as given.
        // Without a closing quote the value runs to the end of the text.
        if (cursor.peek() == '"')
        {
            ++cursor.pos;
            const std::size_t close = cursor.text.find('"', cursor.pos);
            const std::size_t stop = close == std::string::npos ? cursor.text.size() : close;
            value = cursor.text.substr(cursor.pos, stop - cursor.pos);
            cursor.pos = close == std::string::npos ? stop : stop + 1;
        }
        else
        {
            const std::size_t start = cursor.pos;
            while (!cursor.atEnd() && !cursor.atSpace())
                ++cursor.pos;
            value = cursor.text.substr(start, cursor.pos - start);
        }
        mValues.push_back(value);
    }
    if (!mValues.empty())
        return successResult();
    return makeShared<Result>(isMandatory() ? ParseParameterOmitted : ParseNotGiven, std::string());
}

const std::string& CommandLine::Parameter::getValue(std::size_t index) const
{
    if (index >= mValues.size())
        throw std::out_of_range("vector");
    return mValues[index];
}

CommandLine::Option::Option(std::string shortName, std::string longName, std::string help,
                            bool mandatory)
    : Item(std::move(help), mandatory), mShortName(std::move(shortName)),
      mLongName(std::move(longName))
{
}

std::string CommandLine::Option::usageFragment() const
{
    return isMandatory() ? " --" + mLongName : " [--" + mLongName + "]";
}

std::string CommandLine::Option::writtenForm() const
{
    return mLongName.empty() ? "-" + mShortName : "--" + mLongName;
}

// The order of these calls is the order in which the option's parameters take words.
CommandLine::ParameterRef CommandLine::ParamOption::addParameter(const std::string& name,
                                                                 bool mandatory)
{
    ParameterRef parameter = makeShared<Parameter>(name, mandatory);
    mParameters.push_back(parameter);
    return parameter;
}

std::string CommandLine::ParamOption::usageFragment() const
{
    std::string text = " ";
    if (!isMandatory())
        text += "[";
    text += "--" + mLongName;
    for (const ParameterRef& parameter : mParameters)
        text += parameter->usageFragment();
    if (!isMandatory())
        text += "]";
    return text;
}

std::string CommandLine::ParamOption::writtenForm() const
{
    std::string text = Option::writtenForm();
    for (const ParameterRef& parameter : mParameters)
        text += parameter->usageFragment();
    return text;
}

// Offers the cursor to each parameter in turn and stops early at a dash or the end of the text.
// Parameters after that point were not tried, so the second loop looks for mandatory ones absent
// from mGiven: with two mandatory parameters and the text "--x a", the first takes "a" and the
// second is reported by name.
CommandLine::ResultRef CommandLine::ParamOption::parse(Cursor& cursor)
{
    mGiven.clear();
    for (const ParameterRef& parameter : mParameters)
    {
        ResultRef result = parameter->parse(cursor);
        if (result->kind != ParseOk && result->kind != ParseNotGiven)
            return result;
        if (result->kind == ParseOk)
            mGiven.push_back(parameter);
        if (cursor.atEnd() || cursor.peek() == '-')
            break;
    }
    for (const ParameterRef& parameter : mParameters)
    {
        if (!parameter->isMandatory())
            continue;
        bool given = false;
        for (const ParameterRef& found : mGiven)
            given = given || found == parameter;
        if (!given)
            return makeShared<Result>(ParseParameterOmitted, parameter->getText());
    }
    return successResult();
}

// ---------------------------------------------------------------- CommandLine

CommandLine::ResultRef CommandLine::successResult()
{
    // One object serves every success, so a caller must not change the result it gets.
    static const ResultRef success = makeShared<Result>(ParseOk, std::string());
    return success;
}

CommandLine::OptionRef CommandLine::addSwitch(const std::string& shortName,
                                              const std::string& longName,
                                              const std::string& help, bool mandatory)
{
    OptionRef option = makeShared<Option>(shortName, longName, help, mandatory);
    registerItem(option);
    return option;
}

CommandLine::ParamOptionRef CommandLine::addParamOption(const std::string& shortName,
                                                        const std::string& longName,
                                                        const std::string& help, bool mandatory)
{
    ParamOptionRef option = makeShared<ParamOption>(shortName, longName, help, mandatory);
    registerItem(option);
    return option;
}

void CommandLine::registerItem(const SharedRef<Item>& item)
{
    if (!item)
        return;
    if (!item->isOption())
    {
        mPositional.push_back(item);
        return;
    }
    // An option with both names sits in both tables as the same object. This conversion and the
    // cast in isSet rest on isOption, which may be true only for classes derived from Option.
    SharedRef<Option> option(item);
    if (!option->getShortName().empty())
        mShortTable["-" + option->getShortName()] = option;
    if (!option->getLongName().empty())
        mLongTable["--" + option->getLongName()] = option;
}

// Forgets what was given before the error, so isSet answers false for every item afterwards.
CommandLine::ResultRef CommandLine::fail(const ResultRef& result)
{
    reset();
    return result;
}

// Reads "--name" or "-n" at the cursor.  False with an error result for a
// dash that no letter or digit follows.
bool CommandLine::parseOptionKey(Cursor& cursor, std::string& key, ResultRef& error)
{
    if (cursor.peekAt(1) == '-')
    {
        if (!cursor.atAlnum(2))
        {
            error = makeShared<Result>(ParseIncompleteOption, std::string());
            return false;
        }
        const std::size_t start = cursor.pos;
        cursor.pos += 2;
        // Only letters and digits belong to a long key: "--no-sound" yields "--no", so a long name
        // declared with a dash in it would not match.
        while (cursor.atAlnum())
            ++cursor.pos;
        key = cursor.text.substr(start, cursor.pos - start);
        return true;
    }
    if (!cursor.atAlnum(1))
    {
        error = makeShared<Result>(ParseIncompleteOption, std::string());
        return false;
    }
    // Further letters stay for the option's parameters: "-aMainMenu".
    key = cursor.text.substr(cursor.pos, 2);
    cursor.pos += 2;
    return true;
}

// Returns a null result when the key ends properly. The cursor must stand just behind the key, and
// keyStart on its first dash.
CommandLine::ResultRef CommandLine::checkKeyEnd(const Cursor& cursor, std::size_t keyStart, const Option& option)
{
    const bool longKey = cursor.text[keyStart + 1] == '-';
    // A short key's letters may go on into its value ("-aMainMenu"); a long
    // key ends at a blank.
    const bool glued = longKey ? !cursor.atEnd() && !cursor.atSpace() : cursor.peek() == '=';
    if (!glued)
        return ResultRef();
    // The reported word runs to the next blank: "-a=x y" gives "-a=x".
    std::size_t end = cursor.pos;
    while (end < cursor.text.size() && std::isspace(static_cast<unsigned char>(cursor.text[end])) == 0)
        ++end;
    return makeShared<Result>(ParseJoinedValue, cursor.text.substr(keyStart, end - keyStart), option.writtenForm());
}

CommandLine::ResultRef CommandLine::parse(const std::string& text)
{
    reset();
    Cursor cursor(text);
    std::size_t nextPositional = 0;
    for (;;)
    {
        cursor.skipSpace();
        if (cursor.atEnd())
            break;
        if (cursor.peek() == '-')
        {
            const std::size_t keyStart = cursor.pos;
            std::string key;
            ResultRef error;
            if (!parseOptionKey(cursor, key, error))
                return fail(error);
            const auto& table = key.size() > 1 && key[1] == '-' ? mLongTable : mShortTable;
            auto found = table.find(key);
            if (found == table.end())
                return fail(makeShared<Result>(ParseUnknownOption, key));
            // This comes after the lookup because the message needs the option's written form, and
            // before the option parses so that "=x" is not taken as a value.
            if (ResultRef joined = checkKeyEnd(cursor, keyStart, *found->second))
                return fail(joined);
            ResultRef result = found->second->parse(cursor);
            if (result->kind != ParseOk && result->kind != ParseNotGiven)
                return fail(result);
            // Recorded only once its parameters were read, and under the key as typed, so "-f" and
            // "--fullscreen" are separate entries for one option.
            mGivenTable[key] = found->second;
            continue;
        }
        if (nextPositional >= mPositional.size())
            return fail(makeShared<Result>(ParseTooManyParameters, std::string()));
        const SharedRef<Item>& parameter = mPositional[nextPositional++];
        ResultRef result = parameter->parse(cursor);
        if (result->kind != ParseOk && result->kind != ParseNotGiven)
            return fail(result);
        mGivenPositional.push_back(parameter);
    }
    // Both tables are walked because an option with a single name is in just one of them. The
    // error results below bypass fail, so isSet still tells what was given when something
    // mandatory is missing.
    for (const auto* table : {&mShortTable, &mLongTable})
    {
        for (const auto& [key, option] : *table)
        {
            if (option->isMandatory() && !isSet(option))
                return makeShared<Result>(ParseOptionOmitted, option->getLongName());
        }
    }
    for (const SharedRef<Item>& item : mPositional)
    {
        if (item->isMandatory() && !isSet(item))
            return makeShared<Result>(ParseParameterOmitted, item->getText());
    }
    return successResult();
}

bool CommandLine::isSet(const SharedRef<Item>& item) const
{
    if (!item)
        return false;
    if (!item->isOption())
    {
        for (const SharedRef<Item>& given : mGivenPositional)
        {
            if (given == item)
                return true;
        }
        return false;
    }
    // Options are matched by name, in either form. An empty name builds "-" or "--", which
    // parseOptionKey does not yield as a key, so it cannot match by accident.
    const Option* option = static_cast<const Option*>(item.get());
    return mGivenTable.count("-" + option->getShortName()) != 0 ||
           mGivenTable.count("--" + option->getLongName()) != 0;
}

std::string CommandLine::usage() const
{
    std::string text;
    // The map gives the options sorted by long name, not in the order of declaration.
    for (const auto& [key, option] : mLongTable)
        text += option->usageFragment();
    for (const SharedRef<Item>& item : mPositional)
        text += item->usageFragment();
    text += "\n\n";

    std::vector<std::pair<std::string, std::string>> rows;
    std::size_t widest = 0;
    for (const auto& [key, option] : mLongTable)
    {
        std::string left = option->getShortName().empty()
                               ? key
                               : "-" + option->getShortName() + ", " + key;
        widest = std::max(widest, left.size());
        rows.emplace_back(left, option->getText());
    }
    // The help texts line up three columns past the widest entry: beside "-f, --fullscreen" with
    // 16 characters, "--log" with 5 gets 16 + 3 - 5 = 14 blanks.
    for (const auto& [left, help] : rows)
        text += left + std::string(widest + 3 - left.size(), ' ') + help + "\n";
    return text;
}

// The declared items stay, and so do the values their parameters have stored.
void CommandLine::reset()
{
    mGivenTable.clear();
    mGivenPositional.clear();
}

std::string CommandLine::describe(const Result& result)
{
    switch (result.kind)
    {
    case ParseOptionOmitted: return "Mandatory option omitted: " + result.text;
    case ParseParameterOmitted: return "Mandatory parameter omitted";
    case ParseIncompleteOption: return "Incomplete option";
    case ParseUnknownOption: return "Unknown option: " + result.text;
    case ParseTooManyParameters: return "Too many parameters";
    case ParseJoinedValue: return "Option not understood: " + result.text + " (write it as " + result.expected + ")";
    default: return std::string();
    }
}
