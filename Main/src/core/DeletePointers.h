#pragma once

// Deletes every pointer of [first, last) and writes `value` (usually null)
// through the output iterator `out` once for each, as std::transform would;
// returns `out` past the last write.  With `out` == `first` the list keeps
// its length and holds no dangling pointer.
template <class Iterator, class Output, class Value>
Output deletePointers(Iterator first, Iterator last, Output out, const Value& value)
{
    for (; first != last; ++first, ++out)
    {
        delete *first;
        *out = value;
    }
    return out;
}
