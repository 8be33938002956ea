#pragma once

#include "OgreExt/WideText.h"

#include <cstddef>

namespace OgreExt
{
// The editing of a one-line text box, apart from its drawing.  Positions are in
// UTF-16 units.  Typed characters (code ≥ 0x20) go in at the caret while the
// symbol limit allows; Backspace, Delete, Left, Right, Home and End edit on
// key-pressed events; Enter (main or numeric pad) confirms.
class TextEditLine
{
public:
    enum class KeyResult
    {
        Ignored,     // not an editing key: the event goes on
        Edited,      // handled: the event is consumed
        Confirmed    // Enter: the box sends its action, the event goes on
    };

    // Cut to the symbol limit; the caret moves to the end.
    void setText(const StringW& text);
    const StringW& getText() const { return mText; }

    void setCaret(std::size_t position);   // clamped to the text
    std::size_t getCaret() const { return mCaret; }

    // 0: no limit.  Text beyond a new limit is cut.
    void setMaxSymbols(std::size_t limit);
    std::size_t getMaxSymbols() const { return mMaxSymbols; }

    // False when refused (control character or limit reached).
    bool insert(char16_t c);
    // A key-pressed event with a key code of KeyCode.h.
    KeyResult keyPressed(int key);

private:
    StringW mText;
    std::size_t mCaret = 0;
    std::size_t mMaxSymbols = 0;
};
}
