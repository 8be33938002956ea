// The cockpits' commands 22 to 24 and the cockpit pass the units fill.

#include "TacticLevelModule.h"

#include "NetDebugInfo.h"
#include "TLCockpitCommand.h"
#include "TLCockpitRenderPass.h"
#include "TLCommandLayer.h"
#include "TLUnit.h"
#include "TLUnitCockpit.h"

#include <cmath>

namespace
{
// Carries the cockpit commands through the command layer: sendCockpitCommand writes them, and the
// decoders made by cockpitRow read them back and run them. For each kind both sides must agree on
// the fields, their order and their types, beginning with the unit's name, so a change to one
// switch needs the same change in the other. A decoder only reads and checks; the work is done by
// the action it returns, which also gives the text for the log.
TLCommandDecoder cockpitRow(TLCockpitCommand::Kind kind)
{
    return [kind](TLCommandReader& in) {
        TLCockpitCommand command;
        command.kind = kind;
        command.unitName = in.readString();
        std::string text;
        switch (kind)
        {
        case TLCockpitCommand::SET_ACTIVE_COCKPIT:
            command.index = in.read<std::int32_t>();
            text = "net: nmdtSetActiveCockpit: " + std::to_string(command.index);
            break;
        case TLCockpitCommand::FIRE_FROM_COCKPIT:
            command.ownerFlag = in.read<std::uint32_t>();
            command.fire = in.read<std::uint8_t>();
            text = "net: nmdtFireFromCockpit ";
            break;
        case TLCockpitCommand::FORCED_SET_ORIENTATION:
            command.yaw = in.read<float>();
            command.pitch = in.read<float>();
            // No sender gives such an angle; a gun turned by it would
            // spread the fault into every later step.
            if (!std::isfinite(command.yaw) || !std::isfinite(command.pitch))
                in.reject("its angle is not a number");
            text = "net: nmdtForcedSetOrientation";
            break;
        }
        // Captured by copy, because the action is returned and outlives this call's `command` and
        // `text`.
        return TLCommandAction([command, text] {
            if (command.kind == TLCockpitCommand::FIRE_FROM_COCKPIT)
            {
                // A named object, so that the scope lasts until the command has run; an unnamed
                // one would end at its own semicolon.
                const NetDebugInfo scope("TLUnitCockpit::fireFromNet");
                command.run();
            }
            else
                command.run();
            return text;
        });
    };
}
}

// Needs mCommands to exist already; createCommandLayer makes it before it calls registerCommands.
void TacticLevelModule::registerCockpitCommands()
{
    for (const auto kind : {TLCockpitCommand::SET_ACTIVE_COCKPIT, TLCockpitCommand::FIRE_FROM_COCKPIT,
                            TLCockpitCommand::FORCED_SET_ORIENTATION})
        mCommands->registerRow(kind, TLCR_PLAIN, cockpitRow(kind));
}

// False only when there is no command layer. True means that the command was handed to the layer,
// not that it went out: the module's host drops packets while the network game has not started.
bool TacticLevelModule::sendCockpitCommand(const TLCockpitCommand& command)
{
    if (!mCommands)
        return false;
    const auto player = static_cast<std::uint8_t>(getMyPlayerNum());
    mCommands->send(command.kind, player, [&command](TLCommandWriter& out) {
        out.writeString(command.unitName);
        switch (command.kind)
        {
        case TLCockpitCommand::SET_ACTIVE_COCKPIT:
            out.write(command.index);
            break;
        case TLCockpitCommand::FIRE_FROM_COCKPIT:
            out.write(command.ownerFlag).write(command.fire);
            break;
        case TLCockpitCommand::FORCED_SET_ORIENTATION:
            out.write(command.yaw).write(command.pitch);
            break;
        }
    });
    return true;
}

// Gives -1 when the unit has no active cockpit, so callers need no null test of their own.
int TacticLevelModule::activeCockpitKind(const TLUnit& unit) const
{
    const TLUnitCockpit* cockpit = unit.getActiveCockpit();
    return cockpit != nullptr ? cockpit->kind : -1;
}
