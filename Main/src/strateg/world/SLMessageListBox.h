#pragma once

#include "SLMessageList.h"

#include <OgreExt/ActionListener.h>

#include <string>

namespace QM
{
class CListBoxGuiElementNew;
}

// SLMessageList over a list box of the screen, looked up by element name
// when made.  A missing element or one of another kind is logged once and
// leaves an empty list that ignores every change.  The click handler hears
// the list's action events; it is unregistered by the destructor.  Main
// thread only.
//
// A list made to hide while empty shows only while it holds a line: an empty
// window would cover the board for nothing.
class SLMessageListBox : public SLMessageList, private OgreExt::ActionListener
{
public:
    enum Emptiness
    {
        SHOWN_WHEN_EMPTY,
        HIDDEN_WHEN_EMPTY
    };
    explicit SLMessageListBox(const std::string& elementName, Emptiness emptiness = SHOWN_WHEN_EMPTY);
    ~SLMessageListBox() override;
    SLMessageListBox(const SLMessageListBox&) = delete;
    SLMessageListBox& operator=(const SLMessageListBox&) = delete;

    int addItem(const StringW& text) override;
    void insertFirst(const StringW& text) override;
    void setItemColour(int index, const Ogre::ColourValue& colour) override;
    void removeItem(int index) override;
    void removeAll() override;
    int getItemCount() const override;
    StringW getItem(int index) const override;
    int getSelectedIndex() const override;
    void selectItem(int index) override;
    void showItem(int index) override;
    void setClickHandler(ClickHandler handler) override;

    // Null when the element was missing or has been destroyed since.
    QM::CListBoxGuiElementNew* getListBox() const;

private:
    void actionPerformed(OgreExt::ActionEvent* event) override;
    void showWhetherEmpty();

    // The list box is the GUI system's and may go before this view does;
    // its end unregisters this listener, which is how the view notices.
    QM::CListBoxGuiElementNew* mList = nullptr;
    ClickHandler mClickHandler;
    Emptiness mEmptiness;
};
