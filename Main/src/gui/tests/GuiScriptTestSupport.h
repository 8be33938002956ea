#pragma once

#include "GUIScriptManager.h"
#include "GuiHeadless.h"
#include "ScriptTestSupport.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/MouseEvent.h>

#include <string>

// The overlay system without a window, one script context whose _ALERT
// collects errors in the global "alerts", and the GUI script manager over it.
class GuiScriptFixture
{
public:
    GuiScriptFixture() : context(new ScriptContext("Default")), manager(context) { captureAlerts(*context); }

    int run(const std::string& code) { return context->doString(code); }
    std::string global(const std::string& name) { return context->getGlobal(name).getString(); }
    OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name);
    }
    // Hands one mouse event to the element as the event dispatcher does.
    void mouse(const std::string& name, int id, int modifiers = 0, float x = 0.25f, float y = 0.5f)
    {
        OgreExt::GuiElement* target = element(name);
        OgreExt::MouseEvent event(target, id, 0, modifiers, x, y);
        target->processEvent(&event);
    }

    ScriptTestEnvironment env;
    GuiHeadless gui;
    ScriptContextRef context;
    GUIScriptManager manager;
};
