#pragma once

#include <string>

// The operations on data trees as a whole.
class QMCC
{
public:
    // The id that asks for the next generated name.
    static constexpr int NEXT_NAME = -10000;

    // Names for children that have none of their own: "u" + the counter in
    // base 36 (u0 … uz, u10).  With `query` the counter is stored in
    // `counterOut` and nothing changes; any other id sets the counter.  The
    // counter is part of a network battle's lock-step state.
    static std::string makeUniqueName(int id = NEXT_NAME, bool query = false, int* counterOut = nullptr);
    // The same with its own counter and the prefix "un" (no query form).
    static std::string makeUniqueNumberedName(int id = NEXT_NAME);
};
