#pragma once

#include "AICommand.h"
#include "AIOrder.h"
#include "AIOrderFunctionRegistry.h"
#include "TreeValues.h"

#include <functional>
#include <string>
#include <vector>

// What the test commands and orders were told and asked, in order: "A+2" is
// event 2 given to A, "A.u" an update of A and "A~" its deletion.
class AITestJournal
{
public:
    AITestJournal() { msCurrent = this; }
    ~AITestJournal() { msCurrent = nullptr; }
    AITestJournal(const AITestJournal&) = delete;
    AITestJournal& operator=(const AITestJournal&) = delete;

    static void note(const std::string& label, const std::string& what)
    {
        if (msCurrent != nullptr)
            msCurrent->entries.push_back(label + what);
    }
    // The entries of one label, in order.
    std::vector<std::string> of(const std::string& label) const
    {
        std::vector<std::string> found;
        for (const std::string& entry : entries)
            if (entry.compare(0, label.size(), label) == 0 && entry.size() > label.size()
                && std::string("+.~").find(entry[label.size()]) != std::string::npos)
                found.push_back(entry);
        return found;
    }
    int count(const std::string& entry) const
    {
        int found = 0;
        for (const std::string& e : entries)
            found += e == entry ? 1 : 0;
        return found;
    }

    std::vector<std::string> entries;

private:
    static inline AITestJournal* msCurrent = nullptr;
};

// A command that finishes at its `finishAt`-th update (0: never) and
// answers `startAnswer` to its start; it saves its label and progress.
class RecordingCommand : public virtual AICommand
{
public:
    static constexpr const char* NAME = "TestRecordingCommand";

    explicit RecordingCommand(std::string label = std::string(), int finishAt = 1, int startAnswer = ANSWER_CONTINUE)
        : mLabel(std::move(label)), mFinishAt(finishAt), mStartAnswer(startAnswer)
    {
    }
    ~RecordingCommand() override { AITestJournal::note(mLabel, "~"); }

    int onEvent(int event) override
    {
        AITestJournal::note(mLabel, "+" + std::to_string(event));
        if (event == EVENT_STARTED && onStart)
            onStart(*this);
        return event == EVENT_STARTED ? mStartAnswer : ANSWER_CONTINUE;
    }
    int update() override
    {
        AITestJournal::note(mLabel, ".u");
        ++mUpdates;
        return mFinishAt != 0 && mUpdates >= mFinishAt ? FINISHED : RUNNING;
    }
    const std::string& getName() const override
    {
        static const std::string name = NAME;
        return name;
    }
    bool save(const ObjectAttributeRef& node) const override
    {
        writeChildValue<StringAttribute>(node, "Label", mLabel);
        writeChildValue<IntegerAttribute>(node, "FinishAt", mFinishAt);
        writeChildValue<IntegerAttribute>(node, "Updates", mUpdates);
        return saveAnswer;
    }
    bool load(const ObjectAttributeRef& node) override
    {
        mLabel = readChildValue<StringAttribute>(node, "Label", std::string(), false, "test");
        mFinishAt = readChildValue<IntegerAttribute>(node, "FinishAt", 1, false, "test");
        mUpdates = readChildValue<IntegerAttribute>(node, "Updates", 0, false, "test");
        return mLabel != "refuses to load";
    }

    const std::string& label() const { return mLabel; }
    int updates() const { return mUpdates; }

    std::function<void(RecordingCommand&)> onStart;
    bool saveAnswer = true;

private:
    std::string mLabel;
    std::int32_t mFinishAt;
    int mStartAnswer;
    std::int32_t mUpdates = 0;
};

// An order that notes its events and destruction and answers `checkAnswer`
// to checks; by default it runs its commands as every order does.
class RecordingOrder : public AIOrder
{
public:
    static constexpr const char* NAME = "TestRecordingOrder";

    explicit RecordingOrder(std::string label = std::string()) : mLabel(std::move(label)) { ++msConstructed; }
    ~RecordingOrder() override
    {
        AITestJournal::note(mLabel, "~");
        ++msDestroyed;
    }

    int onEvent(int event) override
    {
        AITestJournal::note(mLabel, "+" + std::to_string(event));
        return event == EVENT_CHECK ? checkAnswer : ANSWER_GO_ON;
    }
    int update() override
    {
        AITestJournal::note(mLabel, ".u");
        return AIOrder::update();
    }
    const std::string& getName() const override
    {
        static const std::string name = NAME;
        return name;
    }

    int checkAnswer = ANSWER_GO_ON;
    static inline int msConstructed = 0;
    static inline int msDestroyed = 0;

private:
    std::string mLabel;
};

// Order functions for plans under test, registered under names of their own.
struct AITestFunctions
{
    static bool yes(AIOrder*) { return true; }
    static bool no(AIOrder*) { return false; }
    // Answers true from its third call on; counts every call.
    static bool third(AIOrder*) { return ++calls >= 3; }
    static inline int calls = 0;

    static void registerAll()
    {
        AIOrderFunctionRegistry& registry = AIOrderFunctionRegistry::instance();
        registry.registerOrderFunction("AITest::yes", &yes);
        registry.registerOrderFunction("AITest::no", &no);
        registry.registerOrderFunction("AITest::third", &third);
    }
};
