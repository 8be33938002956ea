/*
 * Checks how text keys become display text, using a string table handed out by a fake resource
 * provider, first by direct lookup and then on captions, tooltips and list items of real elements.
 * A key without a usable text stands for itself, so ordinary captions pass through unchanged. Each
 * test puts its table into the provider before it constructs the localizer.
 */
#include "GuiTextLocalizer.h"

#include "GuiHeadless.h"
#include "TableTestSupport.h"

#include <OgreExt/GuiElement.h>
#include <OgreExt/GuiManager.h>
#include <OgreOverlay.h>
#include <OgreOverlayContainer.h>
#include <OgreOverlayManager.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <gtest/gtest.h>

namespace
{
OgreExt::GuiElement* element(const std::string& name)
{
    return OgreExt::GuiManager::getSingleton().getGuiElement(name);
}
}

TEST(GuiTextLocalizer, getTextAnswersAMissingOrEmptyTextWithTheKey)
{
    FakeResourceProvider provider;
    // After a header line, keys and texts take turns line by line. S_Empty is followed by a blank
    // line, so it exists with an empty text, whereas S_Missing does not occur at all; both must
    // come back as the key.
    provider.copies["GUI.st"] = {tableBytes("header\nOK\nOkay\nS_Empty\n\nS_Yes\nJa")};
    GuiTextLocalizer localizer;
    struct Case { const char* key; std::u16string text; };
    const Case cases[] = {{"OK", u"Okay"}, {"S_Yes", u"Ja"}, {"S_Empty", u"S_Empty"}, {"S_Missing", u"S_Missing"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(c.text, localizer.getText(c.key));
    }
}

TEST(GuiTextLocalizer, localisesCaptionsAndTooltipsOfEveryOverlayDownToGrandchildren)
{
    FakeResourceProvider provider;
    provider.copies["GUI.st"] = {tableBytes("h\nIDS_TITLE\nTitle\nIDS_OK\nÜbernehmen\nIDS_TIP\nA hint\nIDS_BLANK\n")};
    GuiHeadless gui;
    // The root carries a tooltip itself, D/Title is its child, and D/Ok sits one level deeper in
    // D/Inner, so the walk has to handle a container as well as descend into it.
    GuiHeadless::parse("D/Dialog\n{\n"
                       " container Panel(D/Root)\n {\n"
                       "  tooltip IDS_TIP\n"
                       "  element TextArea(D/Title) { caption IDS_TITLE }\n"
                       "  container Panel(D/Inner)\n  {\n"
                       "   element Button(D/Ok)\n   {\n    caption IDS_OK\n    tooltip IDS_MISSING\n   }\n"
                       "   element TextArea(D/Plain) { caption Score }\n"
                       "   element TextArea(D/Blank) { caption IDS_BLANK }\n"
                       "  }\n }\n}\n",
                       "dialog.overlay");
    GuiTextLocalizer localizer;
    localizer.localizeAllOverlays();
    EXPECT_EQ(u"A hint", element("D/Root")->getToolTip());
    EXPECT_EQ(u"Title", element("D/Title")->getCaptionW());
    EXPECT_EQ(u"Übernehmen", element("D/Ok")->getCaptionW());
    EXPECT_EQ(u"IDS_MISSING", element("D/Ok")->getToolTip());   // no such key: shown as written
    EXPECT_EQ(u"Score", element("D/Plain")->getCaptionW());
    EXPECT_EQ(u"IDS_BLANK", element("D/Blank")->getCaptionW());
}

TEST(GuiTextLocalizer, guiTextWithoutALocalizerIsTheKey)
{
    // The localizer behind getGuiText is shared by the whole program, so it is cleared first to be
    // independent of earlier tests.
    setGuiTextLocalizer(nullptr);
    EXPECT_EQ(u"S_No", getGuiText("S_No"));
    FakeResourceProvider provider;
    provider.copies["GUI.st"] = {tableBytes("h\nS_No\nNein")};
    GuiTextLocalizer localizer;
    setGuiTextLocalizer(&localizer);
    EXPECT_EQ(u"Nein", getGuiText("S_No"));
    // The localizer is a local object, so the shared pointer must be cleared before it goes out of
    // scope.
    setGuiTextLocalizer(nullptr);
}

TEST(GuiTextLocalizer, localisesTheItemsOfListBoxes)
{
    FakeResourceProvider provider;
    provider.copies["GUI.st"] = {tableBytes("h\nIDS_EASY\nEasy\nIDS_HARD\nHard")};
    GuiHeadless gui;
    auto* panel = OgreExt::GuiManager::getSingleton().createGuiElement("Panel", "L/Panel");
    auto* list = new QM::CListBoxGuiElementNew("L/List");
    for (const char16_t* item : {u"IDS_EASY", u"Medium", u"IDS_HARD"})
        list->addItem(item);
    static_cast<Ogre::OverlayContainer*>(panel->getOverlayElement())->addChild(list);
    GuiTextLocalizer localizer;
    // Only the panel is passed in; the list box has to be found as its child, and its items
    // translated one by one. Medium is no key and keeps its text and its place.
    localizer.localizeElement(panel->getOverlayElement());
    std::vector<StringW> captions;
    list->getAllCaptions(&captions);
    EXPECT_EQ((std::vector<StringW>{u"Easy", u"Medium", u"Hard"}), captions);
    // The test created the list box with new and must delete it. It is detached first, because the
    // panel lives on and would keep a pointer to it.
    static_cast<Ogre::OverlayContainer*>(panel->getOverlayElement())->removeChild("L/List");
    list->uninitialise();
    delete list;
}
