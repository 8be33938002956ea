/*
 * Sets up a real action panel for tests over an overlay generated from the panel's own button
 * names, so no game data is read. The base fixture supplies the units and the host's values. A
 * test changes the selection, calls refresh(), and reads the result through shown(),
 * stancePressed() and containerShown(), which look at the live GUI elements rather than at copies.
 */
#pragma once

#include "PanelTestSupport.h"
#include "TLUIActionPanel.h"
#include "TLUserInterface.h"

#include "OgreExt/ButtonGuiElement.h"
#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreDataStream.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The overlay of the screen's sixteen panel buttons.
inline std::string panelScript()
{
    std::string script = "TL/PanelTest\n{\n    container Panel(TL/Main/ActionButtons)\n    {\n";
    for (const char* name : TLUIActionPanel::FIXED_BUTTONS)
        script += std::string("        element Button(") + name + ") {}\n";
    for (const char* name : TLUIActionPanel::GRID_BUTTONS)
        script += std::string("        element Button(") + name + ") {}\n";
    return script + "    }\n}\n";
}

// The panel over the screen's sixteen buttons, made after the overlays as
// the level makes it.
class TLUIActionPanelTest : public PanelUnitsFixture
{
protected:
    TLUIActionPanelTest()
    {
        std::string script = panelScript();
        // The stream reads the string's own buffer and does not free it (the first false), so
        // script has to outlive the stream.
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("PanelTest.overlay", script.data(), script.size(), false, true));
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
        panel = new TLUIActionPanel();
        registry->addElement(TLUIElementRef(panel));
        // Called directly with a null configuration root; the registry's own init() would read
        // ui.xml.
        panel->init(AttributeRef());
    }
    ~TLUIActionPanelTest() override
    {
        // The panel goes first, while the overlay elements still exist; after this line the panel
        // pointer dangles. The overlays and then the element instances follow, so the next test
        // can parse the same names again.
        registry.reset();
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
    }

    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name);
    }
    static OgreExt::ButtonGuiElement* button(const std::string& name)
    {
        return dynamic_cast<OgreExt::ButtonGuiElement*>(element(name));
    }
    bool containerShown() const { return element(TLUIActionPanel::CONTAINER)->getOverlayElement()->isVisible(); }
    // Slot → action of every grid button shown.
    std::map<int, std::string> shown() const
    {
        std::map<int, std::string> actions;
        for (int slot = 0; slot < TLUIActionPanel::SLOT_COUNT; ++slot)
        {
            // Empty slots and hidden buttons leave no entry, so the map's size is the number of
            // buttons shown.
            OgreExt::ButtonGuiElement* grid = panel->getGUIElement(slot);
            if (grid != nullptr && grid->isVisible())
                actions[slot] = panel->getButtonAction(grid->getName());
        }
        return actions;
    }
    std::vector<bool> stancePressed() const
    {
        std::vector<bool> pressed;
        for (std::size_t i = 0; i < 6; ++i)
            pressed.push_back(button(TLUIActionPanel::FIXED_BUTTONS[i])->getPressState());
        return pressed;
    }
    void refresh()
    {
        // The panel hears of the selection first, so the update that follows can act on it.
        panel->onSelectionChanged();
        panel->update();
    }

    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    // The panel lives in the registry, which tells the units about it.
    std::unique_ptr<TLUserInterface> registry = std::make_unique<TLUserInterface>();
    // Owned by the registry, not by the fixture.
    TLUIActionPanel* panel = nullptr;
};
