/*
 * Builds the unit bar's screen from overlay script text, so that bars can be tested without the
 * game's own overlay files. The constructor creates the materials, parses the script and only then
 * registers the action panel and three bars. Tests make units, call rebuild and read the outcome
 * back from the overlay elements by name or position. The destructor removes the registry before
 * the overlay elements its members work on.
 */
#pragma once

#include "PanelTestSupport.h"
#include "TLUIActionPanel.h"
#include "TLUIUnitBar.h"
#include "TLUserInterface.h"

#include "OgreExt/GuiManager.h"
#include "OgreExt/GuiSystem.h"

#include <OgreDataStream.h>
#include <OgreMaterialManager.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <OgreOverlaySystem.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

// The single unit's panel: its picture, type, status icons, the two
// ammunition slots with their counts and the stars.
inline std::string infoPanelParts()
{
    // The result is pasted inside the TL/Main/UnitInfo container of the script below, so it holds
    // bare element blocks and no overlay of its own.
    std::string parts;
    for (const char* part : {"Icon", "Type", "Status1", "Status2", "Status3", "Status4", "ExperienceStars"})
        parts += std::string("        element Panel(TL/Main/UnitInfo/") + part + ") {}\n";
    for (const char* slot : {"Weapon1", "Weapon2"})
    {
        // The slot is a container because it has a child: Weapon1 gives "TL/Main/UnitInfo/Weapon1"
        // holding "TL/Main/UnitInfo/Weapon1/Count".
        const std::string name = std::string("TL/Main/UnitInfo/") + slot;
        parts += "        container Panel(" + name + ")\n        {\n            element Panel(" + name +
                 "/Count) {}\n        }\n";
    }
    return parts;
}

// The bar's elements and templates, in pixels: the unit panel with its
// focus frame, the information panel with its retreat button, the text
// panel and the action panel's container.
inline std::string unitBarScript()
{
    // Children of a template have short names; Ogre puts the copy's name and a slash in front,
    // which is why a button's picture is found under its own name plus "/Pic".
    std::string script = "template container Panel(TL/Main/UnitButton)\n{\n    metrics_mode pixels\n"
                         "    width 64\n    height 64\n"
                         "    element Button(Pic)\n    {\n        metrics_mode pixels\n        width 64\n"
                         "        height 64\n    }\n";
    // Left runs 0, 16, 32, 48 at top 48, so the four 16-pixel icons fill the bottom row of the 64
    // by 64 button exactly.
    for (int i = 1; i <= 4; ++i)
        script += "    element Panel(Status" + std::to_string(i) + ")\n    {\n        metrics_mode pixels\n" +
                  "        top 48\n        left " + std::to_string(16 * (i - 1)) +
                  "\n        width 16\n        height 16\n    }\n";
    script += "}\n";
    // These templates fix only the metrics mode, so positions and sizes given to their copies
    // count in pixels.
    for (const char* bar : {"TL/Main/UnitHealthRedButton", "TL/Main/UnitHealthGreenButton",
                            "TL/Main/UnitStarExperience", "TL/UnitInfo/UnitHealthRedButton",
                            "TL/UnitInfo/UnitHealthGreenButton"})
        script += std::string("template element Panel(") + bar + ")\n{\n    metrics_mode pixels\n}\n";
    // The panel's own offset of 100, 500 does not enter the positions the helpers compare, since
    // getLeft and getTop are relative to the parent.
    script += "TL/UnitBarTest\n{\n"
              "    container Panel(TL/Main/UnitPanel)\n    {\n        metrics_mode pixels\n        left 100\n"
              "        top 500\n        width 666\n        height 64\n"
              "        element Panel(TL/Main/UnitPanel/PS)\n        {\n            metrics_mode pixels\n"
              "            width 64\n            height 64\n        }\n    }\n"
              "    container Panel(TL/Main/UnitInfo)\n    {\n        metrics_mode pixels\n        width 300\n"
              "        height 60\n        element Button(TL/Main/UnitInfo/RetreatUnit) {}\n" +
              infoPanelParts() + "    }\n"
              "    container Panel(TL/Main/MoreUnitInfo) {}\n"
              "    container Panel(TL/Main/ActionButtons) {}\n}\n";
    return script;
}

// The bars of players 0, 3 and -1 over the elements above, the local
// player being 0; the action panel beside them.
class UnitBarFixture : public PanelUnitsFixture
{
protected:
    UnitBarFixture()
    {
        std::vector<std::string> materials = {"SL/FishIcons_HStar1", "SL/FishIcons_HStar2", "SL/FishIcons_HStar3"};
        for (const auto& kind : TLUIUnitStatusIcon::createAll())
            materials.push_back(kind->getMaterialName());
        // Creating a material under a name already in use throws in Ogre, and the destructor
        // leaves the materials in place, so each is made only when absent.
        for (const std::string& material : materials)
            if (!Ogre::MaterialManager::getSingleton().resourceExists(material))
                Ogre::MaterialManager::getSingleton().create(material, Ogre::RGN_DEFAULT);
        const std::string script = unitBarScript();
        // The stream reads the string's own memory without copying it: `script` must outlive the
        // parse, and the false keeps the stream from freeing memory it does not own.
        Ogre::DataStreamPtr stream(
            new Ogre::MemoryDataStream("UnitBarTest.overlay", const_cast<char*>(script.data()), script.size(), false,
                                       true));
        // From here on the named elements and templates exist, before the first bar is made.
        Ogre::OverlayManager::getSingleton().parseScript(stream, "General");
        registry->addElement(TLUIElementRef(new TLUIActionPanel()));
        for (int player : {0, 3, -1})
        {
            // The registry's reference owns the bar; `bars` keeps a plain pointer, valid until the
            // registry goes or another element of the same name replaces it.
            auto* made = new TLUIUnitBar(player);
            registry->addElement(TLUIElementRef(made));
            bars.push_back(made);
        }
        bar = bars[0];
    }
    ~UnitBarFixture() override
    {
        // Goes first, while the overlay elements still exist. The calls after it destroy the
        // overlays, then the element instances (false), then the templates (true).
        registry.reset();
        Ogre::OverlayManager::getSingleton().destroyAll();
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(false);
        Ogre::OverlayManager::getSingleton().destroyAllOverlayElements(true);
        // This setting is static and would otherwise carry over into the next test.
        TLUIUnitBar::setMoreUnitInfoShown(false);
    }

    static OgreExt::GuiElement* element(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name);
    }
    // The name must belong to an existing element, as the result is used without a null check.
    static bool visible(const std::string& name) { return element(name)->getOverlayElement()->isVisible(); }
    static Ogre::OverlayContainer& panel()
    {
        return *static_cast<Ogre::OverlayContainer*>(element(TLUIUnitBar::UNIT_PANEL)->getOverlayElement());
    }
    // The panel's children whose names begin so, left to right (then bottom
    // to top).
    static std::vector<Ogre::OverlayElement*> placed(const std::string& prefix)
    {
        std::vector<Ogre::OverlayElement*> found;
        // rfind with position 0 matches only at the start of the name, so it is a prefix test.
        for (const auto& child : panel().getChildren())
            if (child.first.rfind(prefix, 0) == 0)
                found.push_back(child.second);
        // Children are keyed by name, which says nothing about their place. Top grows downwards,
        // so of two children at the same left, tops 60 and 50, the one at 60 comes first.
        std::sort(found.begin(), found.end(), [](Ogre::OverlayElement* a, Ogre::OverlayElement* b) {
            return a->getLeft() != b->getLeft() ? a->getLeft() < b->getLeft() : a->getTop() > b->getTop();
        });
        return found;
    }
    // Health bars are left out: their names begin with the kind, as in "RedTL/Main/UnitButton",
    // and so fail the prefix test.
    static std::vector<Ogre::OverlayElement*> buttons() { return placed("TL/Main/UnitButton"); }
    // The bar of a kind ("Red", "Green") at a place on the panel; null when none.
    static OgreExt::GuiElement* barAt(const std::string& kind, float x, float y)
    {
        // Both coordinates are relative to the panel and may be off by less than 0.01, which
        // absorbs float rounding.
        for (Ogre::OverlayElement* child : placed(kind + "TL/Main/UnitButton"))
            if (std::fabs(child->getLeft() - x) < 0.01f && std::fabs(child->getTop() - y) < 0.01f)
                return element(child->getName());
        return nullptr;
    }
    static std::string pictureTip(Ogre::OverlayElement* button)
    {
        return utf16ToUtf8(element(button->getName() + "/Pic")->getToolTip());
    }
    // Units of a template, named as given, their visible names their own.
    TLUnit& unitOf(const std::string& name, const std::string& templateName, std::int32_t player = 0)
    {
        TorpedoTestShip& built = ship(name, player);
        built.TemplateName = templateName;
        // Widened char by char, which is right for plain ASCII names only.
        built.setVisibleName(std::wstring(name.begin(), name.end()));
        return built;
    }
    // Refreshes the bar of player 0 alone; the others must be updated through `bars`.
    void rebuild() { bar->update(true); }

    // Members are built in this order, before the constructor's body: the overlay system brings
    // the overlay manager the body needs, and it is destroyed after the two below.
    std::unique_ptr<Ogre::OverlaySystem> overlays = std::make_unique<Ogre::OverlaySystem>();
    std::unique_ptr<OgreExt::GuiSystem> gui = std::make_unique<OgreExt::GuiSystem>();
    std::unique_ptr<TLUserInterface> registry = std::make_unique<TLUserInterface>();
    // Index 0 is player 0, 1 is player 3 and 2 is player -1.
    std::vector<TLUIUnitBar*> bars;
    TLUIUnitBar* bar = nullptr;
};
