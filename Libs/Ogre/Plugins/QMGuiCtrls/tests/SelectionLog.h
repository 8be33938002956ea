#pragma once

#include <OgreExt/ActionEvent.h>
#include <OgreExt/ActionListener.h>

#include <string>
#include <utility>
#include <vector>

// What a list box told its action listener: each selection event as its
// command (the name of the item's element) and modifiers, and how many times it
// was called without an event (after an arrangement).
struct SelectionLog : OgreExt::ActionListener
{
    using Event = std::pair<std::string, int>;   // command, modifiers

    void actionPerformed(OgreExt::ActionEvent* event) override
    {
        if (event == nullptr)
            ++refreshes;
        else
            events.emplace_back(event->getActionCommand(), event->getModifiers());
    }

    std::vector<Event> events;
    int refreshes = 0;
};
