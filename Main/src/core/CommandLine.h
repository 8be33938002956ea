#pragma once

#include "SharedRef.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A small option parser for the program's command line.  The program declares
// switches ("-f" / "--fullscreen"), options that take named parameters and,
// if it wants, positional parameters; it parses the raw command line once
// (without the program's own name), reads the result kind, asks isSet and
// reads parameter values.  Items are shared with the caller through SharedRef,
// so the caller keeps the handles it declared.  Main thread only.
class CommandLine
{
public:
    // The numbers are the program's exit codes after a wrong command line.
    enum ResultKind
    {
        ParseOk = 0,
        ParseNotGiven = 1,            // an optional parameter had no value: success for callers
        ParseOptionOmitted = 2,       // text: the option's long name
        ParseParameterOmitted = 4,    // text: the parameter's name, or empty at the end of the text
        ParseIncompleteOption = 5,
        ParseUnknownOption = 6,       // text: the key as typed, dashes included
        ParseTooManyParameters = 7,
        // "--activate=TacticLevel": text: the word as typed; expected: the
        // option as it must be written ("--activate module_name")
        ParseJoinedValue = 8
    };

    struct Result
    {
        Result(std::int32_t kind, std::string text, std::string expected = std::string())
            : kind(kind), text(std::move(text)), expected(std::move(expected))
        {
        }
        std::int32_t kind;
        std::string text;
        std::string expected;
    };
    using ResultRef = SharedRef<Result>;

    // The parser's read position in the command-line text.
    struct Cursor
    {
        explicit Cursor(const std::string& text) : text(text) {}
        bool atEnd() const { return pos >= text.size(); }
        char peek() const { return atEnd() ? '\0' : text[pos]; }
        char peekAt(std::size_t offset) const
        {
            return pos + offset < text.size() ? text[pos + offset] : '\0';
        }
        bool atSpace() const;
        bool atAlnum(std::size_t offset = 0) const;
        void skipSpace();

        const std::string& text;
        std::size_t pos = 0;
    };

    class Item
    {
    public:
        Item(std::string text, bool mandatory);
        virtual ~Item() = default;
        virtual bool isOption() const { return false; }
        virtual std::string usageFragment() const = 0;
        // Consumes what belongs to the item; the base consumes nothing.
        virtual ResultRef parse(Cursor& cursor);

        // An option's help line, a parameter's name.
        const std::string& getText() const { return mText; }
        bool isMandatory() const { return (mFlags & 1u) != 0; }

    protected:
        std::string mText;
        std::uint32_t mFlags = 0;
    };

    class Parameter : public Item
    {
    public:
        Parameter(std::string name, bool mandatory) : Item(std::move(name), mandatory) {}
        std::string usageFragment() const override;
        ResultRef parse(Cursor& cursor) override;

        // Throws std::out_of_range ("vector") for an index at or past the count.
        const std::string& getValue(std::size_t index) const;
        std::size_t getValueCount() const { return mValues.size(); }

    private:
        std::vector<std::string> mValues;   // never cleared: a second parse sees old values
    };
    using ParameterRef = SharedRef<Parameter>;

    // A switch: present or not.
    class Option : public Item
    {
    public:
        Option(std::string shortName, std::string longName, std::string help, bool mandatory);
        bool isOption() const override { return true; }
        std::string usageFragment() const override;

        // How the option is written, with its parameters: "--activate module_name".
        virtual std::string writtenForm() const;

        const std::string& getShortName() const { return mShortName; }
        const std::string& getLongName() const { return mLongName; }

    protected:
        std::string mShortName;   // one character, or empty
        std::string mLongName;    // may be empty: such an option stays out of the usage text
    };
    using OptionRef = SharedRef<Option>;

    // An option followed by its parameters ("-a MainMenu", "-aMainMenu").
    class ParamOption : public Option
    {
    public:
        using Option::Option;
        ParameterRef addParameter(const std::string& name, bool mandatory);
        std::string usageFragment() const override;
        std::string writtenForm() const override;
        ResultRef parse(Cursor& cursor) override;

    private:
        std::vector<ParameterRef> mParameters;
        std::vector<ParameterRef> mGiven;   // found by the last parse of this option
    };
    using ParamOptionRef = SharedRef<ParamOption>;

    CommandLine() = default;

    OptionRef addSwitch(const std::string& shortName, const std::string& longName,
                        const std::string& help, bool mandatory);
    ParamOptionRef addParamOption(const std::string& shortName, const std::string& longName,
                                  const std::string& help, bool mandatory);
    // Options go into the key tables (a key already present is re-pointed),
    // anything else is a positional parameter.
    void registerItem(const SharedRef<Item>& item);

    // Stops at the first error; every error is a new result, success is one
    // shared result of kind 0.
    ResultRef parse(const std::string& text);
    bool isSet(const SharedRef<Item>& item) const;
    std::string usage() const;
    void reset();

    // The line the program shows above the usage text for an error result;
    // empty for the kinds that are no error.
    static std::string describe(const Result& result);

private:
    static ResultRef successResult();
    ResultRef fail(const ResultRef& result);
    bool parseOptionKey(Cursor& cursor, std::string& key, ResultRef& error);
    // A known key with more glued to it ("--activate=x", "-a=x") is refused
    // rather than taken as a value beginning with "=".
    static ResultRef checkKeyEnd(const Cursor& cursor, std::size_t keyStart, const Option& option);

    std::map<std::string, SharedRef<Option>> mShortTable;   // "-" + short name
    std::map<std::string, SharedRef<Option>> mLongTable;    // "--" + long name
    std::map<std::string, SharedRef<Option>> mGivenTable;   // key as typed
    std::vector<SharedRef<Item>> mPositional;
    std::vector<SharedRef<Item>> mGivenPositional;
};
