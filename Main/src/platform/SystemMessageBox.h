#pragma once

#include <string>
#include <vector>

enum class MessageBoxIcon
{
    Information,
    Warning,
    Error
};

// The operating system's message box, usable before the engine exists (the
// program entry needs it for its start-up failures).  Shown through SDL2;
// where no display exists it falls back to standard error.  With the
// environment variable QM_NONINTERACTIVE set, every box only writes its caption
// and text to standard error and answers its default button at once, so the
// game can run unattended.  Main thread.
class SystemMessageBox
{
public:
    // Texts are UTF-8.  Returns the index of the chosen button, the default
    // one when nobody could be asked.  An empty button list counts as "OK".
    static int show(const std::string& caption, const std::string& text, MessageBoxIcon icon,
                    const std::vector<std::string>& buttons = {"OK"}, int defaultButton = 0);

    static bool isNonInteractive();
};
