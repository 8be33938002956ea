/*
 * Supplies only the name; AIOrder itself works through the commands.
 */
#include "AIOExecuteCommands.h"

const std::string& AIOExecuteCommands::getName() const
{
    static const std::string NAME = "AIOExecuteCommands";
    return NAME;
}
