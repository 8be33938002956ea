/*
 * Converts between the callers' UTF-16 and SDL's UTF-8. Each call checks the video subsystem anew,
 * so text kept locally is returned only while video is not running.
 */
#include "Clipboard.h"

#include "Log.h"
#include "TextConvert.h"

#include <SDL.h>

bool SystemClipboard::setText(const std::u16string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        mLocalText = text;
        mHasLocalText = true;
        return true;
    }
    if (SDL_SetClipboardText(utf16ToUtf8(text).c_str()) != 0)
    {
        logWarning("SystemClipboard::setText", std::string("the clipboard refused the text: '") + SDL_GetError() + "'");
        return false;
    }
    return true;
}

bool SystemClipboard::getText(std::u16string& text)
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
    {
        // The flag, not the text, decides, so a stored empty text still counts as held.
        if (mHasLocalText)
            text = mLocalText;
        return mHasLocalText;
    }
    if (SDL_HasClipboardText() != SDL_TRUE)
        return false;
    char* utf8 = SDL_GetClipboardText();
    if (!utf8)
        return false;
    text = utf8ToUtf16(utf8);
    // SDL allocated this string, so SDL_free must release it.
    SDL_free(utf8);
    return true;
}

Clipboard& getSystemClipboard()
{
    static SystemClipboard clipboard;
    return clipboard;
}
