/*
 * Replaces FFmpeg's log callback for the whole process with one that writes to the game log.
 * routeMessage() drops unimportant messages, gathers fragments in a buffer of each thread's own,
 * and flush() sends the joined line once its line feed arrives.
 */
#include "FfmpegLog.h"

#include "Log.h"

#include <cstdarg>
#include <mutex>
#include <string>

extern "C"
{
#include <libavutil/log.h>
}

namespace
{
const char* const SOURCE = "FFmpeg";

// One message may arrive in several calls; it ends with a line feed.
struct PendingLine
{
    std::string text;
    int level = AV_LOG_QUIET;
    // Updated by each formatting call, so that only the start of a line gets the prefix.
    int printPrefix = 1;
};

void flush(PendingLine& pending)
{
    while (!pending.text.empty() && (pending.text.back() == '\n' || pending.text.back() == '\r'))
        pending.text.pop_back();
    if (!pending.text.empty())
    {
        if (pending.level <= AV_LOG_ERROR)
            logWarning(SOURCE, pending.text);
        else
            logInfo(SOURCE, pending.text);
    }
    pending.text.clear();
    pending.level = AV_LOG_QUIET;
}

void routeMessage(void* source, int level, const char* format, va_list arguments)
{
    if (level > AV_LOG_WARNING)
        return;
    thread_local PendingLine pending;
    char fragment[1024];
    // The prefix names the component ("[mp3 @ 0x...]"), as FFmpeg itself prints it.
    av_log_format_line2(source, level, format, arguments, fragment, sizeof(fragment), &pending.printPrefix);
    // Lower numbers are graver, and a line takes its gravest fragment's level. The first fragment
    // must set it outright, because AV_LOG_QUIET lies below every real level.
    if (pending.text.empty() || level < pending.level)
        pending.level = level;
    pending.text += fragment;
    if (!pending.text.empty() && pending.text.back() == '\n')
        flush(pending);
}
}

void FfmpegLog::install()
{
    static std::once_flag installed;
    std::call_once(installed, [] { av_log_set_callback(routeMessage); });
}
