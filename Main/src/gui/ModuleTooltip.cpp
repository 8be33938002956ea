/*
 * Creates a tooltip element from the shared template and makes it the GUI system's current one, or
 * destroys it again by name. Both functions do nothing without a GUI system.
 */
#include "ModuleTooltip.h"

#include "Log.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/GuiSystem.h>
#include <QMGuiCtrls/CTooltipGuiElement.h>

#include <OgreOverlayElement.h>

#include <exception>

void installModuleTooltip(const std::string& name, float showDelay, const char* function)
{
    OgreExt::GuiSystem* gui = OgreExt::GuiSystem::getSingletonPtr();
    if (gui == nullptr)
        return;
    OgreExt::GuiElement* tooltip = nullptr;
    try
    {
        // A failure leaves the pointer null, so the function returns below and the tooltip
        // installed before stays in use.
        tooltip = OgreExt::GuiManager::getSingleton().createGuiElementFromTemplate("Common/ToolTip", "", name);
    }
    catch (const std::exception& error)
    {
        logError(function, "Cannot make the tooltip " + name + ": " + error.what());
    }
    if (tooltip == nullptr)
        return;
    // The cast yields null when the created element does not listen to mouse motion.
    gui->setTooltipGui(tooltip, dynamic_cast<OgreExt::MouseMotionListener*>(tooltip));
    tooltip->getOverlayElement()->hide();
    if (auto* control = dynamic_cast<QM::CTooltipGuiElement*>(tooltip))
        control->setShowDelay(showDelay);
}

void removeModuleTooltip(const std::string& name)
{
    if (OgreExt::GuiSystem::getSingletonPtr() == nullptr)
        return;
    OgreExt::GuiManager& gui = OgreExt::GuiManager::getSingleton();
    // Looked up first, so removing a tooltip that was never made, or is gone already, does
    // nothing.
    if (gui.findGuiElement(name) != nullptr)
        gui.destroyGuiElement(name);
}
