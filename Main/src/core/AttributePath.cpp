/*
 * Cuts the text at its first dot and recurses on the remainder, so "A." yields "A" and an empty
 * last component; toString rejoins them.
 */
#include "AttributePath.h"

AttributePath::AttributePath(const std::string& text, bool split)
{
    const std::size_t dot = split ? text.find('.') : std::string::npos;
    if (dot == std::string::npos)
    {
        mHead = text;
        return;
    }
    mHead = text.substr(0, dot);
    mRest = SharedRef<AttributePath>(new AttributePath(text.substr(dot + 1), true));
}

std::string AttributePath::toString() const
{
    return mRest ? mHead + "." + mRest->toString() : mHead;
}
