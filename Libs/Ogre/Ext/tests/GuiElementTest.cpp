/*
 * Checks the parameters that the layer's overlay elements offer, mostly by setting a value and
 * reading it back as text. One table drives the test of good values along three routes: a parsed
 * script, a copy made from a template and a direct setParameter. Two further tests feed short or
 * garbled values, one to see that nothing breaks and one to see that the earlier value stays. Each
 * test first needs a GuiHeadless, which provides the managers, and then makeFixtures, which
 * provides the materials and templates the values refer to.
 */
#include "GuiHeadless.h"

#include "OgreExt/GuiElement.h"
#include "OgreExt/GuiManager.h"

#include <OgreMaterialManager.h>

#include <gtest/gtest.h>

using namespace OgreExt;

namespace
{
struct ParameterCase
{
    const char* type;
    const char* parameter;
    const char* value;
    // Kept apart from value because the two can differ: uv_coords answers with a leading space.
    const char* readBack;   // as the element reports it
};

// Every parameter the layer's classes offer to overlay scripts, with a value
// that differs from the default.  Fonts need a render system and are covered
// by the render tests.
const ParameterCase PARAMETER_CASES[] = {
    {"Panel", "tooltip", "Speichern", "Speichern"},
    {"Panel", "tooltip_mode", "1", "1"},
    {"Panel", "event_transparent", "true", "true"},
    {"Panel", "visible", "false", "false"},
    {"Panel", "transparent", "true", "true"},
    {"Panel", "tiling", "0 2 3", "0 2 3"},
    {"Panel", "uv_coords", "0.25 0.25 0.75 0.5", " 0.25 0.25 0.75 0.5"},
    {"Panel", "auto_size", "true", "true"},
    {"BorderPanel", "tooltip", "Rand", "Rand"},
    {"BorderPanel", "event_transparent", "true", "true"},
    {"BorderPanel", "border_left_material", "P/Left", "P/Left"},
    {"BorderPanel", "border_right_material", "P/Right", "P/Right"},
    {"TextArea", "tooltip", "Text", "Text"},
    {"TextArea", "tooltip_mode", "1", "1"},
    {"TextArea", "event_transparent", "true", "true"},
    {"TextArea", "caption", "Hallo", "Hallo"},
    {"TextArea", "char_height", "12", "12"},
    {"TextArea", "space_width", "5", "5"},
    {"TextArea", "colour", "1 0 0 1", "1 0 0 1"},
    {"TextArea", "colour_top", "0 1 0 1", "0 1 0 1"},
    {"TextArea", "colour_bottom", "0 0 1 1", "0 0 1 1"},
    {"TextArea", "alignment", "center", "center"},
    {"TextArea", "vertical_alignment", "center", "center"},
    {"TextArea", "word_wrap", "true", "true"},
    {"TextArea", "paragraph_tab", "8", "8"},
    {"Button", "tooltip", "Knopf", "Knopf"},
    {"Button", "button_up_material", "P/Up", "P/Up"},
    {"Button", "button_down_material", "P/Down", "P/Down"},
    {"Button", "button_hilite_up_material", "P/UpHL", "P/UpHL"},
    {"Button", "button_hilite_down_material", "P/DownHL", "P/DownHL"},
    {"Button", "button_disabled_material", "P/Off", "P/Off"},
    {"Button", "caption", "OK", "OK"},
    {"Button", "caption_char_height", "14", "14"},
    {"Button", "caption_colour", "1 1 0 1", "1 1 0 1"},
    {"Button", "change_mode", "0", "0"},
    {"BorderButton", "button_up_material", "P/Up", "P/Up"},
    {"BorderButton", "button_disabled_material", "P/Off", "P/Off"},
    {"BorderButton", "caption", "Abbrechen", "Abbrechen"},
    {"BorderButton", "caption_colour", "0 1 1 1", "0 1 1 1"},
    {"BorderButton", "change_mode", "0", "0"},
    {"BorderButton", "border_left_material", "P/Left", "P/Left"},
    {"ScrollBar", "tooltip", "Rollen", "Rollen"},
    {"ScrollBar", "orientation", "horizontal", "horizontal"},
    {"ScrollBar", "up_button", "P/Arrow", "P/Arrow"},
    {"ScrollBar", "down_button", "P/Arrow", "P/Arrow"},
    {"ScrollBar", "thumb", "P/Thumb", "P/Thumb"},
    {"ScrollBar", "track_material", "P/Track", "P/Track"},
    {"TextBox", "tooltip", "Name", "Name"},
    {"TextBox", "caption", "Bismarck", "Bismarck"},
    {"TextBox", "max_symbols", "50", "50"},
    {"TextBox", "caret_material", "P/Caret", "P/Caret"},
    {"TextBox", "click_focus", "false", "false"},
    {"TextBox", "char_height", "18", "18"},
    {"TextBox", "space_width", "6", "6"},
    {"TextBox", "colour", "1 0 1 1", "1 0 1 1"},
    {"TextBox", "colour_top", "0 1 0 1", "0 1 0 1"},
    {"TextBox", "colour_bottom", "0 0 1 1", "0 0 1 1"},
};

// Must run after GuiHeadless is made and before a script or setParameter uses these names. P/Arrow
// and P/Thumb are templates and not materials, since the scroll bar builds its parts from them.
void makeFixtures()
{
    for (const char* name : {"P/Left", "P/Right", "P/Up", "P/Down", "P/UpHL", "P/DownHL", "P/Off", "P/Track",
                             "P/Caret"})
        Ogre::MaterialManager::getSingleton().create(name, "General");
    GuiHeadless::parse("template container Button(P/Arrow) {}\ntemplate container Panel(P/Thumb) {}\n",
                       "parts.overlay");
}

const char* keyword(const std::string& type)
{
    // TextArea is the one type in the table that cannot hold children, and the script has to say
    // so.
    return type == "TextArea" ? "element" : "container";
}
}

// A parameter must reach the element from a script, survive the copy from a
// template and answer what was set.
TEST(GuiElement, everyLayerParameterComesFromScriptsTemplatesAndSetParameter)
{
    GuiHeadless gui;
    makeFixtures();
    std::string script;
    for (std::size_t i = 0; i < std::size(PARAMETER_CASES); ++i)
    {
        const ParameterCase& c = PARAMETER_CASES[i];
        // Entry 0 becomes "template container Panel(T/0)" with the line "tooltip Speichern" in its
        // body. The index keeps the names apart where a type occurs more than once.
        script += std::string("template ") + keyword(c.type) + " " + c.type + "(T/" + std::to_string(i) + ")\n{\n    "
            + c.parameter + " " + c.value + "\n}\n";
    }
    GuiHeadless::parse(script, "parameters.overlay");

    GuiManager& manager = GuiManager::getSingleton();
    for (std::size_t i = 0; i < std::size(PARAMETER_CASES); ++i)
    {
        const ParameterCase& c = PARAMETER_CASES[i];
        SCOPED_TRACE(std::string(c.type) + " " + c.parameter);
        // The scripts define templates, so the lookup has to ask for them with true.
        GuiElement* scripted = manager.findGuiElement("T/" + std::to_string(i), true);
        ASSERT_NE(nullptr, scripted);
        EXPECT_EQ(c.type, scripted->getOverlayElement()->getTypeName());
        EXPECT_EQ(c.readBack, scripted->getOverlayElement()->getParameter(c.parameter));

        // The copy sees the value only if the element passes the parameter on when it is made from
        // a template.
        GuiElement* copy = manager.createGuiElementFromTemplate("T/" + std::to_string(i), "", "C/" + std::to_string(i));
        EXPECT_EQ(c.readBack, copy->getOverlayElement()->getParameter(c.parameter));

        // Starts from a fresh element with defaults. As the table's values differ from these, a
        // setParameter without effect would show in the answer.
        GuiElement* coded = manager.createGuiElement(c.type, "S/" + std::to_string(i));
        EXPECT_TRUE(coded->getOverlayElement()->setParameter(c.parameter, c.value));
        EXPECT_EQ(c.readBack, coded->getOverlayElement()->getParameter(c.parameter));
    }
}

// Scripts are data: a short or garbled value must be refused or read as well
// as it can, never bring the game down.
TEST(GuiElement, malformedParameterValuesNeverCrash)
{
    GuiHeadless gui;
    makeFixtures();
    GuiManager& manager = GuiManager::getSingleton();
    int made = 0;
    for (const char* type : {"Panel", "BorderPanel", "TextArea", "Button", "BorderButton", "ScrollBar", "TextBox"})
    {
        Ogre::OverlayElement* element = manager.createGuiElement(type, "M/" + std::to_string(made++))->getOverlayElement();
        // The names come from the element itself, so a newly added parameter is covered without a
        // change here. One element takes all values in turn, so what a bad value leaves behind is
        // carried into the next.
        for (const Ogre::ParameterDef& definition : element->getParameters())
            for (const char* value : {"", "1", "x y"})
            {
                SCOPED_TRACE(std::string(type) + " " + definition.name + " '" + value + "'");
                try
                {
                    element->setParameter(definition.name, value);
                }
                catch (const Ogre::Exception&)
                {
                    // A refusal the engine raises is a clean answer too.
                }
                // Reading must work after a refusal too. The answer is not compared; the test
                // fails through a crash or an exception that is not the engine's.
                element->getParameter(definition.name);
            }
    }
}

TEST(GuiElement, refusedParameterValuesKeepWhatWasThere)
{
    GuiHeadless gui;
    makeFixtures();
    struct Case
    {
        const char* type;
        const char* parameter;
        const char* good;
        const char* bad;
        const char* readBack;
    };
    // The bad values have too few numbers, no numbers at all, or name a material that makeFixtures
    // does not create.
    const Case cases[] = {
        {"Panel", "tiling", "0 2 3", "4", "0 2 3"},
        {"Panel", "uv_coords", "0 0 0.5 0.5", "0.1 0.2", " 0 0 0.5 0.5"},
        {"BorderPanel", "border_size", "1 2 3 4", "5", "1 2 3 4"},
        {"BorderPanel", "border_left_uv", "0 0 0.5 1", "x y z w", "0 0 0.5 1"},
        {"BorderPanel", "border_left_material", "P/Left", "No/Such/Material", "P/Left"},
    };
    int made = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.type) + " " + c.parameter + " '" + c.bad + "'");
        Ogre::OverlayElement* element =
            GuiManager::getSingleton().createGuiElement(c.type, "K/" + std::to_string(made++))->getOverlayElement();
        element->setParameter(c.parameter, c.good);
        // The good value is set first, so the comparison tells a kept value from one that fell
        // back to the default or was half overwritten.
        element->setParameter(c.parameter, c.bad);
        EXPECT_EQ(c.readBack, element->getParameter(c.parameter));
    }
}
