/*
 * Holds the text and caret of a one-line editor without any drawing, keeping the caret between 0
 * and the text size, both counted in UTF-16 units, through each edit.
 */
#include "OgreExt/TextEditLine.h"

#include "OgreExt/KeyCode.h"

#include <algorithm>

namespace OgreExt
{
void TextEditLine::setText(const StringW& text)
{
    mText = mMaxSymbols > 0 && text.size() > mMaxSymbols ? text.substr(0, mMaxSymbols) : text;
    mCaret = mText.size();
}

void TextEditLine::setCaret(std::size_t position)
{
    mCaret = std::min(position, mText.size());
}

void TextEditLine::setMaxSymbols(std::size_t limit)
{
    mMaxSymbols = limit;
    if (limit > 0 && mText.size() > limit)
    {
        // Shortening can leave the caret behind the new end, so it is pulled back: with 10 units,
        // caret 9 and limit 4, it lands on 4.
        mText.resize(limit);
        mCaret = std::min(mCaret, mText.size());
    }
}

bool TextEditLine::insert(char16_t c)
{
    if (c < 0x20 || c == 0x7F)
        return false;
    // A full line refuses the character instead of pushing out an old one; a limit of 0 turns this
    // check off.
    if (mMaxSymbols > 0 && mText.size() >= mMaxSymbols)
        return false;
    mText.insert(mText.begin() + std::ptrdiff_t(mCaret), c);
    ++mCaret;
    return true;
}

TextEditLine::KeyResult TextEditLine::keyPressed(int key)
{
    switch (key)
    {
    // Backspace at the start still reports Edited, as do the other editing keys when they change
    // nothing, so the caller treats the key as used.
    case KC_BACK:
        if (mCaret > 0)
        {
            mText.erase(mCaret - 1, 1);
            --mCaret;
        }
        return KeyResult::Edited;
    case KC_DELETE:
        if (mCaret < mText.size())
            mText.erase(mCaret, 1);
        return KeyResult::Edited;
    case KC_LEFT:
        if (mCaret > 0)
            --mCaret;
        return KeyResult::Edited;
    case KC_RIGHT:
        if (mCaret < mText.size())
            ++mCaret;
        return KeyResult::Edited;
    case KC_HOME:
        mCaret = 0;
        return KeyResult::Edited;
    case KC_END:
        mCaret = mText.size();
        return KeyResult::Edited;
    case KC_RETURN:
    case KC_NUMPADENTER:
        return KeyResult::Confirmed;
    default:
        return KeyResult::Ignored;
    }
}
}
