#include "QMCC.h"

namespace
{
int gUniqueNameCounter = 0;
int gUniqueNumberedNameCounter = 0;

std::string base36(unsigned value)
{
    static const char digits[] = "0123456789abcdefghijklmnopqrstuvwxyz";
    std::string text;
    do
    {
        text.insert(text.begin(), digits[value % 36]);
        value /= 36;
    } while (value);
    return text;
}

std::string nextName(int& counter, int id, const char* prefix)
{
    if (id != QMCC::NEXT_NAME)
    {
        counter = id;
        return std::string();
    }
    return prefix + base36(static_cast<unsigned>(counter++));
}
}

std::string QMCC::makeUniqueName(int id, bool query, int* counterOut)
{
    if (query)
    {
        if (counterOut)
            *counterOut = gUniqueNameCounter;
        return std::string();
    }
    return nextName(gUniqueNameCounter, id, "u");
}

std::string QMCC::makeUniqueNumberedName(int id)
{
    return nextName(gUniqueNumberedNameCounter, id, "un");
}
