#include "GuiPluginWindow.h"

#include "QMGuiCtrls/CListBoxGuiElementNew.h"
#include "QMGuiCtrls/CListBoxGuiElementOld.h"
#include "QMGuiCtrls/ElementFactory.h"

#include <OgreExt/ActionListener.h>
#include <OgreExt/GuiManager.h>
#include <OgreExt/InputEvent.h>

#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace
{
constexpr char OldTypeName[] = "TestListBoxOldChoice";
constexpr char NewTypeName[] = "TestListBoxNewChoice";

// Either list with the mouse's choice of an item open to the tests.
template <class List, const char* Name>
struct Exposed : List
{
    using List::List;
    using List::selectItem;
    // The engine destroys an element through the factory of its type name.
    const Ogre::String& getTypeName() const override
    {
        static const Ogre::String name(Name);
        return name;
    }
};
using OldList = Exposed<QM::CListBoxGuiElementOld, OldTypeName>;
using NewList = Exposed<QM::CListBoxGuiElementNew, NewTypeName>;

// Destroys the list the first time it is told anything, as a window may close
// itself on a choice.
struct Destroyer : OgreExt::ActionListener
{
    explicit Destroyer(std::string listName) : name(std::move(listName)) {}
    void actionPerformed(OgreExt::ActionEvent*) override
    {
        if (++calls == 1)
            OgreExt::GuiManager::getSingleton().destroyGuiElement(name);
    }
    std::string name;
    int calls = 0;
};

// The steps of one list kind: make it with six items, select item 0, and make
// the next selection step reach the listener.
struct Kind
{
    const char* label;
    const char* typeName;
    std::function<void(Ogre::OverlayElement*)> prepare;
    std::function<void(Ogre::OverlayElement*, int, int, int)> choose;   // index, modifiers, kind
    std::function<int(Ogre::OverlayElement*, const std::vector<int>&)> setSelected;
};

// The old list tells of every selected item; the new one only of an
// arrangement it needs before selecting, as without rows.
const Kind kinds[] = {
    {"old", OldTypeName, [](Ogre::OverlayElement*) {},
     [](Ogre::OverlayElement* e, int index, int modifiers, int type) {
         static_cast<OldList*>(e)->selectItem(index, modifiers, OldList::_selectType(type));
     },
     [](Ogre::OverlayElement* e, const std::vector<int>& indexes) {
         return static_cast<OldList*>(e)->setSelectedItems(indexes);
     }},
    {"new", NewTypeName, [](Ogre::OverlayElement* e) { static_cast<NewList*>(e)->setIndention(1); },
     [](Ogre::OverlayElement* e, int index, int modifiers, int type) {
         static_cast<NewList*>(e)->selectItem(index, modifiers, NewList::_selectType(type));
     },
     [](Ogre::OverlayElement* e, const std::vector<int>& indexes) {
         return static_cast<NewList*>(e)->setSelectedItems(indexes);
     }},
};

class CListBoxGuiElementBase : public GuiPluginTest
{
protected:
    void SetUp() override
    {
        GuiPluginTest::SetUp();
        if (IsSkipped())
            return;
        static bool registered = false;
        if (!registered)
        {
            OgreExt::GuiManager& manager = OgreExt::GuiManager::getSingleton();
            manager.addGuiElementFactory(new ElementFactory<OldList, OldTypeName>());
            manager.addGuiElementFactory(new ElementFactory<NewList, NewTypeName>());
            registered = true;
        }
    }

    // A 100 × 100 list of six text items, item 0 selected, the destroyer listening.
    static Ogre::OverlayElement* make(const Kind& kind, Destroyer& destroyer)
    {
        Ogre::OverlayElement* list =
            OgreExt::GuiManager::getSingleton().createGuiElement(kind.typeName, destroyer.name)->getOverlayElement();
        list->setMetricsMode(Ogre::GMM_PIXELS);
        list->setDimensions(100, 100);
        list->setParameter("item_element", "T/Text");
        list->setParameter("item_list", "a b c d e f");
        kind.choose(list, 0, 0, OldList::ST_SINGLE);
        kind.prepare(list);
        OgreExt::GuiElement::from(list)->addActionListener(&destroyer);
        return list;
    }

    static bool exists(const std::string& name)
    {
        return OgreExt::GuiManager::getSingleton().findGuiElement(name) != nullptr;
    }
};
}

// The range used to go on writing its end (and the new list its anchor) into
// the list the listener had just destroyed.
TEST_F(CListBoxGuiElementBase, aListenerThatDestroysTheListEndsARangeSelection)
{
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.label);
        Destroyer destroyer(std::string("LBB/Range/") + kind.label);
        Ogre::OverlayElement* list = make(kind, destroyer);
        kind.choose(list, 3, OgreExt::InputEvent::BUTTON0_MASK, OldList::ST_RANGE);
        EXPECT_FALSE(exists(destroyer.name));
        EXPECT_EQ(1, destroyer.calls);
    }
}

// The new list used to go on selecting the next items of the destroyed list.
TEST_F(CListBoxGuiElementBase, aListenerThatDestroysTheListStopsSetSelectedItems)
{
    for (const Kind& kind : kinds)
    {
        SCOPED_TRACE(kind.label);
        Destroyer destroyer(std::string("LBB/Set/") + kind.label);
        Ogre::OverlayElement* list = make(kind, destroyer);
        EXPECT_EQ(0, kind.setSelected(list, {2, 4}));
        EXPECT_FALSE(exists(destroyer.name));
        EXPECT_EQ(1, destroyer.calls);
    }
}
