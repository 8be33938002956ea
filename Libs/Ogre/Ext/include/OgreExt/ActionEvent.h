#pragma once

#include "OgreExt/InputEvent.h"

#include <string>

namespace OgreExt
{
// What a control did (a button was clicked, a row chosen).  The command names
// the action, usually the element's name.
class ActionEvent : public InputEvent
{
public:
    static constexpr int ACTION_PERFORMED = 1001;

    ActionEvent(EventElement* source, int id, const std::string& command, std::uint32_t when,
                int modifiers)
        : InputEvent(source, id, when, modifiers), mActionCommand(command)
    {
    }

    const std::string& getActionCommand() const { return mActionCommand; }

private:
    std::string mActionCommand;
};
}
