/*
 * Turns a caption, a text and button labels into an SDL message box and returns the index of the
 * chosen button. In non-interactive mode, and when SDL gives no answer, the text goes to standard
 * error and the default button is returned.
 */
#include "SystemMessageBox.h"

#include <SDL.h>

#include <cstdio>
#include <cstdlib>

namespace
{
void writeToStandardError(const std::string& caption, const std::string& text)
{
    std::fprintf(stderr, "%s: %s\n", caption.c_str(), text.c_str());
    std::fflush(stderr);
}

Uint32 iconFlag(MessageBoxIcon icon)
{
    switch (icon)
    {
    case MessageBoxIcon::Error:
        return SDL_MESSAGEBOX_ERROR;
    case MessageBoxIcon::Warning:
        return SDL_MESSAGEBOX_WARNING;
    case MessageBoxIcon::Information:
        break;
    }
    return SDL_MESSAGEBOX_INFORMATION;
}
}

bool SystemMessageBox::isNonInteractive()
{
    // Only the presence of the variable counts, so setting it to "0" also switches the mode on.
    return std::getenv("QM_NONINTERACTIVE") != nullptr;
}

int SystemMessageBox::show(const std::string& caption, const std::string& text, MessageBoxIcon icon,
                           const std::vector<std::string>& buttons, int defaultButton)
{
    const std::vector<std::string> labels = buttons.empty() ? std::vector<std::string>{"OK"} : buttons;
    // An index outside the list becomes the first button: 5 with two labels gives 0.
    if (defaultButton < 0 || defaultButton >= static_cast<int>(labels.size()))
        defaultButton = 0;
    if (isNonInteractive())
    {
        writeToStandardError(caption, text);
        return defaultButton;
    }

    std::vector<SDL_MessageBoxButtonData> data;
    for (std::size_t i = 0; i < labels.size(); ++i)
    {
        Uint32 flags = 0;
        if (static_cast<int>(i) == defaultButton)
            flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
        // The id is the index, so SDL's answer can be returned directly. The entry points into
        // labels, which must stay alive and unchanged until the box closes.
        data.push_back({flags, static_cast<int>(i), labels[i].c_str()});
    }
    const SDL_MessageBoxData box{iconFlag(icon), nullptr, caption.c_str(), text.c_str(),
                                 static_cast<int>(data.size()), data.data(), nullptr};
    // A negative id means that no button was chosen.
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0 || chosen < 0)
    {
        // No display (or the window system refused): the text must still reach someone.
        writeToStandardError(caption, text);
        return defaultButton;
    }
    return chosen;
}
