#pragma once

#include <OgreExt/DataChunk.h>
#include <OgreVector.h>

#include <string>

// Reads the text geometry files from which the strategic map takes its zone
// outlines: the whole file is held in memory and handed out line by line;
// only "g" (group) and "v" (vertex) lines mean anything.  A reader loops while
// !eof(), calling readLine and then getGroupName or getVertex by the kind.
class ObjParser : public OgreExt::DataChunk
{
public:
    enum LineKind { LK_OTHER = 0, LK_NONE = 1, LK_GROUP = 2, LK_VERTEX = 3 };

    // Throws OgreExt::Exception 8 "ObjParser '<path>' not found" when the file
    // cannot be read.
    explicit ObjParser(const std::string& path);

    // The stream's own line reader stays reachable beside the one below.
    using Ogre::MemoryDataStream::readLine;
    // The kind of the line read; LK_NONE (with the previous kind and text kept)
    // when no word was read: at the end, or where a line begins with a blank,
    // a tab or a line feed.
    int readLine();
    // For a "v" line, its three numbers; false and `vertex` unchanged otherwise.
    bool getVertex(Ogre::Vector3& vertex) const;
    // For a "g" line, the rest of the line; false otherwise.
    bool getGroupName(std::string& name) const;

    int getLineKind() const { return mLineKind; }
    const std::string& getLineText() const { return mLineText; }

private:
    std::string mLineText;
    int mLineKind = LK_NONE;
};
