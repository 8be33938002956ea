#pragma once

// A player's hands on the dialogs of the staged game: a click on an
// element, a digit typed into a text field, an item chosen in a drop-down
// list, all through SDL's event queue, with the frames that bring each to
// the game.

#include "StagedGame.h"
#include "TLPlayerInterface.h"

#include <OgreOverlayElement.h>
#include <QMGuiCtrls/CComboBoxGuiElement.h>
#include <QMGuiCtrls/CListBoxGuiElementNew.h>

#include <SDL.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <string>

namespace dialog_hands
{
// A left click on the middle of the element with the keys held.
inline ::testing::AssertionResult clickElement(StagedGame& game, Ogre::OverlayElement* element,
                                               std::initializer_list<SDL_Scancode> keys = {})
{
    if (element == nullptr)
        return ::testing::AssertionFailure() << "no element to click";
    const float width = float(game.window().getWidth());
    const float height = float(game.window().getHeight());
    const int x = int((element->_getDerivedLeft() + element->_getWidth() / 2) * width);
    const int y = int((element->_getDerivedTop() + element->_getHeight() / 2) * height);
    const player_hands::WindowHands hands(game.window());
    hands.hold(keys);
    const bool held = game.frame();
    hands.click(x, y);
    const bool clicked = game.frame();
    hands.letGo(keys);
    if (!held || !clicked || !game.frame())
        return ::testing::AssertionFailure() << "the game ended";
    return ::testing::AssertionSuccess();
}

// The field clicked, emptied with Backspace and the text typed: the text
// the window system makes of the keys struck, as it hands it over.
inline ::testing::AssertionResult typeText(StagedGame& game, Ogre::OverlayElement* field, const std::string& text)
{
    const ::testing::AssertionResult clicked = clickElement(game, field);
    if (!clicked)
        return clicked;
    const player_hands::WindowHands hands(game.window());
    hands.tap(SDL_SCANCODE_END);
    for (std::size_t i = 0; i <= field->getCaption().length(); ++i)
        hands.tap(SDL_SCANCODE_BACKSPACE);
    if (!game.frame())
        return ::testing::AssertionFailure() << "the game ended";
    SDL_Event typed{};
    typed.type = SDL_TEXTINPUT;
    for (std::size_t at = 0; at < text.size(); at += sizeof(typed.text.text) - 1)
    {
        const std::string piece = text.substr(at, sizeof(typed.text.text) - 1);
        std::copy(piece.begin(), piece.end(), typed.text.text);
        typed.text.text[piece.size()] = '\0';
        SDL_PushEvent(&typed);
    }
    if (!game.frame())
        return ::testing::AssertionFailure() << "the game ended";
    return ::testing::AssertionSuccess();
}

// A row of a list clicked, with the keys held.
inline ::testing::AssertionResult clickRow(StagedGame& game, const QM::CListBoxGuiElementNew& list, int row,
                                           std::initializer_list<SDL_Scancode> keys = {})
{
    if (row < 0 || row >= list.getItemCount())
        return ::testing::AssertionFailure() << "no row " << row;
    return clickElement(game, list.getGuiElementByItemIndex(row), keys);
}

// The drop-down list opened with a click on the field and the row clicked.
inline ::testing::AssertionResult chooseInCombo(StagedGame& game, QM::CComboBoxGuiElement& combo, int row)
{
    const ::testing::AssertionResult opened = clickElement(game, &combo);
    if (!opened)
        return opened;
    if (combo.getList() == nullptr || !combo.getList()->isVisible())
        return ::testing::AssertionFailure() << "the list did not open";
    return clickRow(game, *combo.getList(), row);
}
} // namespace dialog_hands
