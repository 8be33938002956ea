/*
 * Registers the script names of the list-box methods and forwards each call to the control behind
 * the element. The methods get that control through listOf before they do anything else, so a
 * wrong object raises a script error with nothing changed. Captions are converted between UTF-8
 * and the control's UTF-16 on the way, except in set_items, which hands its text over as it came.
 */
#include "ListBoxScriptClass.h"

#include "Log.h"
#include "ScriptError.h"

#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <cmath>
#include <vector>

ListBoxScriptClass* theListBoxScriptClass = nullptr;

ListBoxScriptClass::ListBoxScriptClass(const ScriptContextRef& context) : ScriptClass(context)
{
    theListBoxScriptClass = this;
    registerMethod("get_selected_index", &ListBoxScriptClass::getSelectedIndexImpl);
    registerMethod("get_selected_indexes", &ListBoxScriptClass::getSelectedIndexesImpl);
    registerMethod("get_item_caption", &ListBoxScriptClass::getItemCaptionImpl);
    registerMethod("set_item_caption", &ListBoxScriptClass::setItemCaptionImpl);
    registerMethod("get_selected_caption", &ListBoxScriptClass::getSelectedCaptionImpl);
    registerMethod("clear", &ListBoxScriptClass::clearImpl);
    registerMethod("set_items", &ListBoxScriptClass::setItemsImpl);
    registerMethod("add_item", &ListBoxScriptClass::addItemImpl);
    registerMethod("select", &ListBoxScriptClass::selectImpl);
    registerMethod("unselect", &ListBoxScriptClass::unselectImpl);
}

ListBoxScriptClass::~ListBoxScriptClass()
{
    // If another instance has been made since, the pointer is that one's and must stay.
    if (theListBoxScriptClass == this)
        theListBoxScriptClass = nullptr;
}

QM::CListBoxGuiElementNew* ListBoxScriptClass::listOf(const LuaObject& self, const char* method)
{
    OgreExt::GuiElement* element = getPtr(self);
    if (!element)
        throw ScriptError(std::string("listbox:") + method + " needs a list-box object before the colon");
    // The script object may wrap any element, so the type of its overlay element decides. The cast
    // gives null for another kind of control, and the error then names both the method and the
    // element.
    auto* list = dynamic_cast<QM::CListBoxGuiElementNew*>(element->getOverlayElement());
    if (!list)
        throw ScriptError(std::string("listbox:") + method + ": element '" + element->getOverlayElement()->getName()
                          + "' is no list box");
    return list;
}

int ListBoxScriptClass::getSelectedIndexImpl(LuaObject self)
{
    return listOf(self, "get_selected_index")->getSelectIndex();
}

LuaObject ListBoxScriptClass::getSelectedIndexesImpl(LuaObject self)
{
    std::vector<int> indexes;
    listOf(self, "get_selected_indexes")->getSelectedIndexes(indexes);
    const LuaObject table = getContext()->newTable();
    // The table's keys start at 1, as Lua's length and ipairs expect, while the values stay item
    // indexes from 0: with items 0 and 3 selected, the table is {0, 3}.
    for (std::size_t i = 0; i < indexes.size(); ++i)
        table.setField(static_cast<int>(i) + 1, getContext()->newNumber(indexes[i]));
    return table;
}

std::string ListBoxScriptClass::getItemCaptionImpl(LuaObject self, int index)
{
    return utf16ToUtf8(listOf(self, "get_item_caption")->getItemCaption(index));
}

void ListBoxScriptClass::setItemCaptionImpl(LuaObject self, int index, LuaObject caption)
{
    // Looked up before the caption is checked, so a wrong object is reported even when the caption
    // would be ignored. An empty caption is ignored too and leaves the item's text as it was.
    QM::CListBoxGuiElementNew* list = listOf(self, "set_item_caption");
    // Lua holds wide strings as UTF-8 too; a number is no caption here.
    if (!caption.isString())
        return;
    const StringW text = caption.getWString();
    if (!text.empty())
        list->setItem(index, text);
}

std::string ListBoxScriptClass::getSelectedCaptionImpl(LuaObject self)
{
    QM::CListBoxGuiElementNew* list = listOf(self, "get_selected_caption");
    return utf16ToUtf8(list->getItemCaption(list->getSelectIndex()));
}

void ListBoxScriptClass::clearImpl(LuaObject self)
{
    listOf(self, "clear")->removeAll();
}

void ListBoxScriptClass::setItemsImpl(LuaObject self, std::string text)
{
    listOf(self, "set_items")->setItems(text);
}

void ListBoxScriptClass::addItemImpl(LuaObject self, std::string text)
{
    listOf(self, "add_item")->addItem(utf8ToUtf16(text), -1);
}

void ListBoxScriptClass::selectImpl(LuaObject self, LuaObject item)
{
    QM::CListBoxGuiElementNew* list = listOf(self, "select");
    // -1 means nothing to select: a caption that no item has, or the number -1 itself, leaves the
    // present selection alone.
    int index = -1;
    if (item.isNumber())
    {
        // Fractions are cut towards zero: 2.7 becomes 2, and -1.5 becomes -1, which selects
        // nothing.
        index = ScriptBinding::toInteger<int>(std::trunc(item.getNumber()));
    }
    else if (item.isString())
    {
        // The first item with exactly this caption; upper and lower case differ.
        const StringW caption = item.getWString();
        // The test of index ends the search at the first match, so a later duplicate is not
        // reached.
        for (int i = 0; i < list->getItemCount() && index < 0; ++i)
            if (list->getItemCaption(i) == caption)
                index = i;
    }
    else
    {
        // A wrong argument type is the script's fault: a Lua error, not an
        // exception that would end the program.
        logError("ListBoxScriptClass::selectImpl", "Unknown item type! ('" + item.typeName() + "' for list box '"
                                                       + list->getName() + "')");
        throw ScriptError("Unknown item type!");
    }
    if (index != -1)
        list->setSelectIndex(index);
}

void ListBoxScriptClass::unselectImpl(LuaObject self)
{
    listOf(self, "unselect")->resetSelections();
}
