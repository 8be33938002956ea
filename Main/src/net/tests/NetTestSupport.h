#pragma once

#include "NetMessage.h"
#include "ObjectAttribute.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<std::uint8_t>;

// "02 03 00" → the three bytes.
Bytes hexBytes(const std::string& hex);
std::string toHex(const Bytes& bytes);
Bytes concat(const Bytes& a, const Bytes& b);

// The message's block as the sender hands it to the transport; fails the
// test when write does not stop exactly at getSize.
Bytes encodeMessage(const NetMessage& message);

// A player-created (1) or player-description (5) block, for the player of
// that number, whose description carries the text as its compressed forces,
// as a peer could send it: any text, not only one the game would write.
Bytes descriptionBlockWithForcesText(std::uint16_t type, const std::string& text, std::uint32_t number = 0);

// Forces text with forty thousand levels behind a form that hides them from
// a plain reading, such as a character reference: it runs to the first ';'
// behind it, over the quote that seems to open in front of the levels.
std::string forcesNestedBehind(const std::string& form = "&#x<q v=\"x41;");

// A small forces tree: a fleet with two named ships.
ObjectAttributeRef makeForcesTree();
std::string treeText(const AttributeRef& tree);

// Largest single heap block asked for between start and stop.  Tests use it to
// prove that a count from the wire reserves nothing before it is checked.
namespace AllocationProbe
{
void start();
std::size_t stop();
}
