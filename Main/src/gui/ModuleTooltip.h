#pragma once

#include <string>

// A level's or menu's own tooltip: the shared tooltip template made under the
// module's element name and installed as the GUI system's tooltip (with its
// mouse-motion listener), hidden until the hint delay has passed.  The module
// remembers the tooltip it replaces (GameModule::rememberTooltip) before
// installing its own and gives it back before removing it.  Main thread only.

// Nothing without the GUI system; a template that cannot be made is logged
// under `function`.
void installModuleTooltip(const std::string& name, float showDelay, const char* function);
// Destroys the element of that name when it exists.
void removeModuleTooltip(const std::string& name);
