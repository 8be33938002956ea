/*
 * Swaps commands inside an engine parameter dictionary, either for a given command or for a
 * wrapper that checks a value before the engine parses it. The wrapper keeps the engine's command
 * and forwards reads and accepted writes to it. Since dictionaries are shared between elements,
 * one swap changes the parameter for every element using that dictionary.
 */
#include "ParameterGuard.h"

#include "OgreExt/LayerLog.h"

#include <OgreOverlayElement.h>
#include <OgreStringConverter.h>

#include <map>
#include <memory>
#include <utility>

namespace OgreExt
{
namespace ParameterGuard
{
namespace
{
// The dictionary keeps its command map protected; a member pointer taken through a
// derived class reaches them without touching the object's type.
struct DictionaryAccess : Ogre::ParamDictionary
{
    static constexpr Ogre::ParamCommandMap Ogre::ParamDictionary::*COMMANDS = &DictionaryAccess::mParamCommands;
};

class CountedCommand : public Ogre::ParamCommand
{
public:
    CountedCommand(Ogre::String name, Ogre::ParamCommand* engine, std::size_t count)
        : mName(std::move(name)), mEngine(engine), mCount(count)
    {
    }

    Ogre::String doGet(const void* target) const override { return mEngine->doGet(target); }

    void doSet(void* target, const Ogre::String& value) override
    {
        const Ogre::StringVector values = Ogre::StringUtil::split(value);
        // The size test comes first and stops the loop, so values[i] stays in range. With a count
        // of 3, "1 2" and "1 2 x" are refused, while "1 2 3 x" passes because only the first three
        // are checked.
        bool numbers = values.size() >= mCount;
        for (std::size_t i = 0; numbers && i < mCount; ++i)
            numbers = Ogre::StringConverter::isNumber(values[i]);
        if (!numbers)
        {
            const auto* element = dynamic_cast<const Ogre::OverlayElement*>(static_cast<Ogre::StringInterface*>(target));
            LayerLog::warning("ParameterGuard::doSet", "parameter '" + mName + "' of '"
                                  + (element ? element->getName() : Ogre::String()) + "' needs "
                                  + std::to_string(mCount) + " numbers, got '" + value + "'");
            return;
        }
        mEngine->doSet(target, value);
    }

private:
    Ogre::String mName;
    Ogre::ParamCommand* mEngine;
    std::size_t mCount;
};
}

void requireValueCount(Ogre::ParamDictionary* dictionary, const Ogre::String& name, std::size_t count)
{
    Ogre::ParamCommandMap& commands = dictionary->*DictionaryAccess::COMMANDS;
    auto it = commands.find(name);
    // A command that is already a guard is left alone, so a repeated call does not stack a second
    // one on it.
    if (it == commands.end() || dynamic_cast<CountedCommand*>(it->second) != nullptr)
        return;
    // Dictionaries live as long as the program; so do their commands.  One
    // guard serves every dictionary that shares the engine's command.
    static std::map<Ogre::ParamCommand*, std::unique_ptr<CountedCommand>> guards;
    // Keyed by the engine's command: the name and count of the first request stay with the guard
    // for later dictionaries.
    std::unique_ptr<CountedCommand>& guard = guards[it->second];
    if (!guard)
        guard = std::make_unique<CountedCommand>(name, it->second, count);
    it->second = guard.get();
}

void replaceCommand(Ogre::ParamDictionary* dictionary, const Ogre::String& name, Ogre::ParamCommand* command)
{
    Ogre::ParamCommandMap& commands = dictionary->*DictionaryAccess::COMMANDS;
    auto it = commands.find(name);
    if (it != commands.end())
        it->second = command;
}
}
}
