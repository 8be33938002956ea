#pragma once

#include "NetAddress.h"
#include "NetGameDescription.h"
#include "TextConvert.h"

#include <memory>

// One host a search found: what the join menu lists and what connect takes.
struct NetHostInfo
{
    StringW sessionName;
    NetAddress hostAddress;     // connect here; its URL is the host's key
    NetAddress deviceAddress;   // our own socket the search went out on
    NetGameDescription description;
};

using NetHostInfoRef = std::shared_ptr<NetHostInfo>;
