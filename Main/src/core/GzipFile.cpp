/*
 * Moves whole files between memory and gzip form through zlib. Reading and writing each open and
 * close their own handle and share no state. Both work in chunks, since zlib reports the bytes it
 * moved as an int. Error text has to be fetched before gzclose, which frees the handle that owns
 * it.
 */
#include "GzipFile.h"

#include <zlib.h>

#include <algorithm>
#include <limits>

namespace
{
std::string lastError(gzFile file)
{
    int code = Z_OK;
    const char* text = gzerror(file, &code);
    return text != nullptr && *text != '\0' ? std::string(text) : "error " + std::to_string(code);
}
}

GzipFile::ReadResult GzipFile::read(const std::string& path)
{
    ReadResult result;
    gzFile file = gzopen(path.c_str(), "rb");
    if (file == nullptr)
    {
        result.error = "cannot be opened";
        return result;
    }
    result.opened = true;
    // zlib accepts a new buffer size only before the first read.
    gzbuffer(file, 128 * 1024);
    char chunk[64 * 1024];
    int got = 0;
    while ((got = gzread(file, chunk, sizeof chunk)) > 0)
        result.data.append(chunk, static_cast<std::size_t>(got));
    // A stream cut short hands over what it held, then reports the cut.
    int code = Z_OK;
    gzerror(file, &code);
    // A truncated stream can also end with a count of 0, so the error code is needed to tell it
    // from a proper end.
    result.complete = got == 0 && code == Z_OK;
    if (!result.complete)
        result.error = lastError(file);
    // zlib passes other files through as they are; a cache is never one.
    if (gzdirect(file) != 0)
    {
        result.data.clear();
        result.complete = false;
        result.error = "no gzip stream";
    }
    gzclose(file);
    return result;
}

bool GzipFile::write(const std::string& path, const std::string& data, std::string& error)
{
    gzFile file = gzopen(path.c_str(), "wb9");
    if (file == nullptr)
    {
        error = "cannot be opened for writing";
        return false;
    }
    std::size_t done = 0;
    // Keeps each count within int, so the result of gzwrite can be compared with it.
    constexpr std::size_t STEP = std::numeric_limits<int>::max() / 2;
    while (done < data.size())
    {
        const std::size_t n = std::min(STEP, data.size() - done);
        if (gzwrite(file, data.data() + done, static_cast<unsigned>(n)) != static_cast<int>(n))
        {
            error = lastError(file);
            gzclose(file);
            return false;
        }
        done += n;
    }
    // Closing flushes what zlib still buffers, so a full disk may show only here, after every
    // gzwrite succeeded.
    const int closed = gzclose(file);
    if (closed != Z_OK)
    {
        error = "the file could not be closed whole (zlib " + std::to_string(closed) + ")";
        return false;
    }
    return true;
}
