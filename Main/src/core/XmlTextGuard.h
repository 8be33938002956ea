#pragma once

#include <cstddef>
#include <string>

// What every reader of XML text does before TinyXML sees the text: the parser
// recurses once per level of elements and takes a UTF-8 lead byte's length on
// trust, so deep nesting overflows the stack and a cut or faulty character
// makes it read past the text.  Game files and peers' texts go through here.
namespace XmlTextGuard
{
// How much the parser would build from a text: an upper bound, for readers of
// untrusted text that bound their work.  TinyXML looks every attribute up
// among its element's earlier ones, so many on one element cost their square.
struct MarkupCount
{
    std::size_t elements = 0;
    std::size_t attributes = 0;
    std::size_t mostAttributesOnOneElement = 0;
    // Levels of elements nested in one another.
    std::size_t deepest = 0;
};

// Why the text must not be parsed (elements nested too deeply, a character cut
// short at its end); empty when it may be.  `count`, when given, receives the
// markup the text holds up to where the check stopped.
std::string refusal(const char* text, MarkupCount* count = nullptr);

// True when the text held faulty UTF-8; `repaired` then holds it with each
// faulty sequence read as U+FFFD, as everywhere else in the game.
bool repairUtf8(const char* text, std::string& repaired);
}
