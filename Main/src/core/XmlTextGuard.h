#pragma once

#include <string>

// What every reader of XML text does before TinyXML sees the text: the parser
// recurses once per level of elements and takes a UTF-8 lead byte's length on
// trust, so deep nesting overflows the stack and a cut or faulty character
// makes it read past the text.  Game files and peers' texts go through here.
namespace XmlTextGuard
{
// Why the text must not be parsed (elements nested too deeply, a character cut
// short at its end); empty when it may be.
std::string refusal(const char* text);

// True when the text held faulty UTF-8; `repaired` then holds it with each
// faulty sequence read as U+FFFD, as everywhere else in the game.
bool repairUtf8(const char* text, std::string& repaired);
}
