#pragma once

#include <string>

// The text of the system clipboard.  The console copies its prompt into it and
// pastes from it; tests install a fake.
class Clipboard
{
public:
    virtual ~Clipboard() = default;
    // False when the clipboard cannot take the text.
    virtual bool setText(const std::u16string& text) = 0;
    // False (and `text` untouched) when it holds no text or cannot be read.
    virtual bool getText(std::u16string& text) = 0;
};

// The window system's clipboard through SDL2.  Without SDL's video subsystem
// (no display yet, or none at all) the text is kept inside the process, so
// copying and pasting within the game still work.
class SystemClipboard : public Clipboard
{
public:
    bool setText(const std::u16string& text) override;
    bool getText(std::u16string& text) override;

private:
    std::u16string mLocalText;
    bool mHasLocalText = false;
};

// The process's one system clipboard.
Clipboard& getSystemClipboard();
