/*
 * Checks the plug-in as a whole: that it is loaded once, that its type names create the right
 * classes, that script parameters survive being set and read, and that several controls draw
 * correctly together. Elements are created by type name through the GUI manager, the way a script
 * asks for them, and then inspected through the overlay element interface. Most checks run from
 * tables, so a new control or parameter is covered by adding a row. The last test goes to the
 * screen and compares single pixels with the places worked out from the layout.
 */
#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CCustomListBoxGuiElement.h"
#include "QMGuiCtrls/CCheckBoxGuiElement.h"
#include "QMGuiCtrls/CComboBoxGuiElement.h"
#include "QMGuiCtrls/CFlyPanelGuiElement.h"
#include "QMGuiCtrls/CGroupBoxGuiElement.h"
#include "QMGuiCtrls/CLayoutGuiElement.h"
#include "QMGuiCtrls/CLineGuiElement.h"
#include "QMGuiCtrls/CListBoxGuiElementNew.h"
#include "QMGuiCtrls/CMultiStringGuiElement.h"
#include "QMGuiCtrls/CNeedleIndicatorGuiElement.h"
#include "QMGuiCtrls/CPictTextGuiElement.h"
#include "QMGuiCtrls/CPopupMenuGuiElement.h"
#include "QMGuiCtrls/CTooltipGuiElement.h"
#include "QMGuiCtrls/CTreeNodeGuiElement.h"
#include "QMGuiCtrls/QuillmarGuiPlugin.h"

#include <OgreExt/GuiManager.h>
#include <OgreExt/PanelGuiElement.h>

#include <OgreDynLib.h>
#include <OgreDynLibManager.h>
#include <OgreOverlayElementFactory.h>
#include <OgreRoot.h>
#include <OgreOverlayManager.h>

#include <algorithm>
#include <functional>

// Declared here just to take its address; the test compares it with the symbol found in the loaded
// library.
extern "C" void dllStartPlugin();

namespace
{
class QuillmarGuiPlugin : public GuiPluginTest
{
};

// The names must differ within a test, because the manager keeps elements by name; the tests give
// theirs a "P/" prefix.
Ogre::OverlayElement* make(const std::string& type, const std::string& name)
{
    return OgreExt::GuiManager::getSingleton().createGuiElement(type, name)->getOverlayElement();
}
}

TEST_F(QuillmarGuiPlugin, pluginListAndProgramShareOneLibrary)
{
    const Ogre::Root::PluginInstanceList& plugins = Ogre::Root::getSingleton().getInstalledPlugins();
    // Counts instead of searching, so that a plug-in installed twice fails as well.
    const auto installed = std::count_if(plugins.begin(), plugins.end(),
                                         [](Ogre::Plugin* p) { return p->getName() == "QuillmarGUI"; });
    EXPECT_EQ(1, installed);
    // The engine's handle on the file the plug-in list names gives this
    // program's own entry point: one copy of the factories and commands.
    Ogre::DynLib* library =
        Ogre::DynLibManager::getSingleton().load(std::string(QMGUI_PLUGIN_FOLDER) + "/Plugin_QuillmarGUI.so");
    // Equal addresses mean that both sides use the same loaded image. With two copies, each would
    // have its own static data, and a class seen by the test would not be the one the factories
    // create.
    EXPECT_EQ(reinterpret_cast<void*>(&dllStartPlugin), library->getSymbol("dllStartPlugin"));
}

TEST_F(QuillmarGuiPlugin, eachRegisteredTypeNameMakesItsClass)
{
    using Check = std::function<bool(Ogre::OverlayElement*)>;
    // The check is a function because the class in a `dynamic_cast` has to be known at compile
    // time and cannot be stored in the table.
    struct Case { const char* type; Check isClass; };
    const Case cases[] = {
        {"ComboBox", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CComboBoxGuiElement*>(e) != nullptr; }},
        {"FlyPanel", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CFlyPanelGuiElement*>(e) != nullptr; }},
        {"ListBox", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CListBoxGuiElementNew*>(e) != nullptr; }},
        {"PictText", [](Ogre::OverlayElement* e) {
             // A check box is also a picture with text, so the cast alone would accept a factory
             // that makes the wrong one of the two.
             return dynamic_cast<QM::CPictTextGuiElement*>(e) != nullptr
                 && dynamic_cast<QM::CCheckBoxGuiElement*>(e) == nullptr;
         }},
        {"CheckBox", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CCheckBoxGuiElement*>(e) != nullptr; }},
        {"GroupBox", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CGroupBoxGuiElement*>(e) != nullptr; }},
        {"QMPopupMenu",
         [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CPopupMenuGuiElement*>(e) != nullptr; }},
        {"Layout", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CLayoutGuiElement*>(e) != nullptr; }},
        {"NeedleIndicator",
         [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CNeedleIndicatorGuiElement*>(e) != nullptr; }},
        {"ToolTip", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CTooltipGuiElement*>(e) != nullptr; }},
        {"CustomListBox",
         [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CCustomListBoxGuiElement*>(e) != nullptr; }},
        {"TreeNode", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CTreeNodeGuiElement*>(e) != nullptr; }},
        {"FlyBorderPanel",
         [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CFlyBorderPanelGuiElement*>(e) != nullptr; }},
        {"Line", [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CLineGuiElement*>(e) != nullptr; }},
        {"MultiString",
         [](Ogre::OverlayElement* e) { return dynamic_cast<QM::CMultiStringGuiElement*>(e) != nullptr; }},
    };
    // Ties the table to the plug-in's own list: a type added there fails here until it has a row.
    ASSERT_EQ(std::size(cases), QM::QuillmarGuiPlugin::getTypeNames().size());
    const auto& factories = Ogre::OverlayManager::getSingleton().getOverlayElementFactoryMap();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.type);
        // Stops the test before `at` below, which would throw for an unknown name.
        ASSERT_EQ(1u, factories.count(c.type));
        EXPECT_EQ(c.type, factories.at(c.type)->getTypeName());
        Ogre::OverlayElement* element = make(c.type, std::string("P/") + c.type);
        EXPECT_TRUE(c.isClass(element));
        // The element must report the name it was registered under, not just have the right class.
        EXPECT_EQ(c.type, element->getTypeName());
    }
    // This name must not be registered; the list box comes under "ListBox" alone.
    EXPECT_EQ(0u, factories.count("ListBoxOld"));
}

TEST_F(QuillmarGuiPlugin, scriptParametersRoundTrip)
{
    // `value` goes in as a script would write it, and `readBack` is the text expected from the
    // getter. They differ where the control normalises its input.
    struct Case { const char* type; const char* name; const char* value; const char* readBack; };
    // Rows with differing texts show the parsing rules. Whole-number settings drop the fraction
    // (3.7 gives 3), and "x" for a height reads as 0. A double space between list items counts as
    // one separator. Layout words are trimmed, and unknown ones are dropped: "Left|middle|nothing"
    // leaves "middle", so case matters. A needle shape may be split by spaces, tabs or line
    // breaks, while a round point keeps two numbers and ignores a third. The combo box gives back
    // its list template without the items that followed it.
    const Case cases[] = {
        {"PictText", "text_element", "T/Text two words", "T/Text two words"},
        {"PictText", "picture_element", "T/Picture", "T/Picture"},
        {"PictText", "picture_mode", "2", "2"},
        {"PictText", "picture_left", "3", "3"},
        {"PictText", "picture_top", "4.5", "4.5"},
        {"PictText", "picture_width", "2.5", "2.5"},
        {"PictText", "picture_height", "x", "0"},
        {"CheckBox", "text_element", "T/Text On", "T/Text On"},
        {"CheckBox", "on_state_material", "Test/Green", "Test/Green"},
        {"CheckBox", "off_state_material", "Test/Red", "Test/Red"},
        {"ListBox", "scroll_bar", "T/Scroll", "T/Scroll"},
        {"ListBox", "item_list", "alpha beta  gamma", "alpha beta gamma"},
        {"ListBox", "item_element", "T/Text", "T/Text"},
        {"ListBox", "item_material", "Test/Grey", "Test/Grey"},
        {"ListBox", "select_item_material", "Test/Green", "Test/Green"},
        {"ListBox", "select_item_colour", "1 0 0 1", "1 0 0 1"},
        {"ListBox", "always_scrollbar", "true", "true"},
        {"ListBox", "multistring", "true", "true"},
        {"ListBox", "can_select_items", "false", "false"},
        {"ListBox", "interval", "5", "5"},
        {"ListBox", "border_enable", "true", "true"},
        {"ListBox", "indention", "3.7", "3"},
        {"ListBox", "select_color_as_unselect", "false", "false"},
        {"ComboBox", "expand_button", "T/Expand", "T/Expand"},
        {"ComboBox", "text_field", "T/Text", "T/Text"},
        {"ComboBox", "list_field", "T/List a b c", "T/List"},
        {"ComboBox", "expand_button_width", "16", "16"},
        {"ComboBox", "height", "20", "20"},
        {"ComboBox", "list_field_height", "3.9", "3"},
        {"FlyPanel", "left", "10", "10"},
        {"FlyBorderPanel", "width", "50", "50"},
        {"Layout", "layout", " right |  bottom ", "right|bottom"},
        {"Layout", "layout", "Left|middle|nothing", "middle"},
        {"Layout", "layout", "", ""},
        {"NeedleIndicator", "needle_shape", "0 0\t1 0\n0 1", "0 0 1 0 0 1"},
        {"NeedleIndicator", "round_point", "0.25 0.75 9", "0.25 0.75"},
        {"NeedleIndicator", "needle_material", "Test/Red", "Test/Red"},
        {"TreeNode", "ctrl_element", "T/Expand", "T/Expand"},
        {"MultiString", "text_area", "T/Text", "T/Text"},
        {"ToolTip", "text_area", "T/Text", "T/Text"},
        {"QMPopupMenu", "sub_menu_template", "T/Text", "T/Text"},
        {"QMPopupMenu", "select_material", "Test/Green", "Test/Green"},
        {"QMPopupMenu", "column_count", "2", "2"},
        {"ToolTip", "tooltip_delay", "0.5", "0.5"},
        {"ToolTip", "tooltip_delay", "0.0015", "0.001"},
        {"MultiString", "scroll_bar", "T/Scroll", "T/Scroll"},
    };
    // Several rows share a type, so a running number keeps the element names apart: "P/R0", "P/R1"
    // and so on.
    int n = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.name);
        Ogre::OverlayElement* element = make(c.type, "P/R" + std::to_string(n++));
        // Set before the parameter, so that lengths such as a left of 10 are taken and returned as
        // pixels and not as fractions of the window.
        element->setMetricsMode(Ogre::GMM_PIXELS);
        // True means that the parameter is known to the element's dictionary, not that the value
        // made sense: the row with "x" passes here too.
        EXPECT_TRUE(element->setParameter(c.name, c.value));
        EXPECT_EQ(c.readBack, element->getParameter(c.name));
    }
}

// Ogre keeps one parameter dictionary per class name, and the first instance fills it. Comparing
// the pointers shows that a second instance finds the existing one.
TEST_F(QuillmarGuiPlugin, controlsOfOneClassShareOneDictionary)
{
    for (const char* type : {"PictText", "CheckBox", "ListBox", "ComboBox", "FlyPanel"})
    {
        SCOPED_TRACE(type);
        Ogre::OverlayElement* a = make(type, std::string("P/A/") + type);
        Ogre::OverlayElement* b = make(type, std::string("P/B/") + type);
        // Two null pointers would compare equal below, so the first has to be ruled out.
        ASSERT_NE(nullptr, a->getParamDictionary());
        EXPECT_EQ(a->getParamDictionary(), b->getParamDictionary());
    }
    // The check box adds its own two to the picture-with-text parameters.
    Ogre::OverlayElement* pict = make("PictText", "P/C/Pict");
    Ogre::OverlayElement* check = make("CheckBox", "P/C/Check");
    // If the check box used the dictionary of its base class, its own parameters would turn up on
    // plain pictures with text as well.
    EXPECT_NE(pict->getParamDictionary(), check->getParamDictionary());
    EXPECT_EQ(pict->getParameters().size() + 2, check->getParameters().size());
}

TEST_F(QuillmarGuiPlugin, composedPanelDrawsEachControlWhereItsLayoutPutsIt)
{
    auto* back = dynamic_cast<OgreExt::PanelGuiElement*>(make("Panel", "P/Shot/Back"));
    // The mode comes before position and size, so that the numbers are taken as pixels. The panel
    // then covers (50, 50) to (350, 250), and its children's positions count from its corner.
    back->setMetricsMode(Ogre::GMM_PIXELS);
    back->setPosition(50, 50);
    back->setDimensions(300, 200);
    back->setMaterialName("Test/Blue");

    auto* label = dynamic_cast<QM::CPictTextGuiElement*>(make("PictText", "P/Shot/Label"));
    label->setMetricsMode(Ogre::GMM_PIXELS);
    label->setPosition(10, 10);
    label->setDimensions(100, 20);
    // The first word names the template, the rest is the caption.
    label->setTextElementTemplate("T/Text Name");
    label->setPictureElementTemplate("T/Picture");
    label->setPictureWidth(16);
    back->addChild(label);

    auto* check = dynamic_cast<QM::CCheckBoxGuiElement*>(make("CheckBox", "P/Shot/Check"));
    check->setMetricsMode(Ogre::GMM_PIXELS);
    check->setPosition(10, 40);
    check->setDimensions(100, 20);
    check->setTextElementTemplate("T/Text");
    check->setPictureElementTemplate("T/Picture");
    check->setPictureWidth(16);
    check->setPictureMode(2);
    // The picture template is red, so green on screen proves that the material of the on state has
    // replaced it.
    check->setOnStateMaterialName("Test/Green");
    check->setState(true, false);
    back->addChild(check);

    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(make("ListBox", "P/Shot/List"));
    list->setMetricsMode(Ogre::GMM_PIXELS);
    list->setPosition(10, 70);
    list->setDimensions(120, 60);
    // This row template is a plain grey panel 20 pixels high, so the rows can be told apart by
    // colour without any text in the way.
    list->setParameter("item_element", "T/RowPanel");
    list->setParameter("select_item_material", "Test/Green");
    list->setParameter("item_list", "a b");
    back->addChild(list);
    window().overlay("P/Shot")->add2D(back);
    window().render();
    // Indices start at 0, so this picks the second row, "b". The render after it brings the change
    // to the screen.
    list->setSelectIndex(1);
    window().render();

    struct Probe { int x, y; Ogre::ColourValue colour; };
    // Screen places are the panel's 50 plus the control's own position. The label starts at (60,
    // 60), with its picture from x = 60 to 76. The check box spans x = 60 to 160, so a picture 16
    // wide at its right edge starts at 144. The list starts at y = 120, with rows at 120, 140 and,
    // were there a third item, 160.
    const Probe probes[] = {
        {300, 200, Ogre::ColourValue::Blue},    // the background
        {65, 70, Ogre::ColourValue::Red},       // the label's picture, at its left
        {152, 100, Ogre::ColourValue::Green},   // the check box's picture, at its right edge (mode 2)
        {70, 100, Ogre::ColourValue::Blue},     // the check box itself is transparent
        {100, 130, Ogre::ColourValue(0.5f, 0.5f, 0.5f)},   // first row, unselected
        {100, 150, Ogre::ColourValue::Green},   // second row, selected
        {100, 170, Ogre::ColourValue::Blue},    // no third item: the list shows the background
        {20, 20, Ogre::ColourValue::Black},     // outside the panel
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        // Compared with a tolerance, since colours read back from the window are rounded; on
        // failure the colour found is printed.
        EXPECT_TRUE(GuiPluginWindow::near(p.colour, window().pixel(p.x, p.y)))
            << window().pixel(p.x, p.y);
    }
}
