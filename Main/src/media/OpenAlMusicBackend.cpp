/*
 * Passes the player's device check to the shared context and its file requests to
 * OpenAlMusicStream.
 */
#include "OpenAlMusicBackend.h"

#include "OpenAlContext.h"
#include "OpenAlMusicStream.h"

bool OpenAlMusicBackend::isDeviceOpen() const
{
    return mContext.isOpen();
}

std::unique_ptr<MusicStream> OpenAlMusicBackend::openStream(const std::string& path)
{
    return OpenAlMusicStream::open(path);
}
