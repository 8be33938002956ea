#pragma once

// FFmpeg writes its messages to standard error, which the player never sees
// and which clutters a terminal.  Once installed they go to the game log
// instead: FFmpeg's errors (and worse) as warnings, its warnings as normal
// lines, and nothing of lower levels, so that a sound video leaves the log
// quiet.  Lines FFmpeg sends in fragments are joined per thread.
namespace FfmpegLog
{
// Idempotent and thread-safe; every FFmpeg user calls it before opening.
void install();
}
