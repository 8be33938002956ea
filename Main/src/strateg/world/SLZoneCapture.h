#pragma once

#include "TextConvert.h"

#include <cstdint>
#include <functional>
#include <string>

// A zone changed hands after the start of the campaign: what the players are
// told.  `key` is the message template ("IDS_MSG_OnZoneCapture" or
// "IDS_MSG_OnBaseCapture"), filled with `name` (the zone's or the base's) and
// `owner`.  A click on the line runs the action (kind, x, y, id, extra);
// `important` asks for the important-messages panel as well, with its own
// action.
struct SLZoneCaptureNotice
{
    struct Click
    {
        std::int32_t kind = 1;
        float x = 0.0f;
        float y = 0.0f;
        std::int32_t id = -1;
        std::int32_t extra = -1;
    };

    std::string key;
    StringW name;
    StringW owner;
    Click click;
    bool important = false;
    Click importantClick;
};

// Where capture notices go: the strategic message manager once it exists.
// Empty until something listens.
using SLZoneCaptureListener = std::function<void(const SLZoneCaptureNotice&)>;
