#include "ObjParser.h"

#include <OgreExt/Exception.h>
#include <OgreStringConverter.h>

#include <fstream>

namespace
{
// Words longer than this are cut; the rest of them counts as the line text.
const std::size_t MAX_WORD = 32;
}

ObjParser::ObjParser(const std::string& path)
{
    // Binary: the chunk holds exactly the file's bytes; carriage returns are
    // dealt with per line.
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    if (!in)
        QM_THROW(8, "ObjParser '" + path + "' not found", "");
    const std::streamoff size = in.tellg();
    allocate(size > 0 ? static_cast<std::size_t>(size) : 0);
    in.seekg(0);
    if (size > 0 && !in.read(reinterpret_cast<char*>(getPtr()), size))
        QM_THROW(8, "ObjParser '" + path + "' not found", "");
}

int ObjParser::readLine()
{
    char word[MAX_WORD + 1];
    std::size_t length = readUpTo(word, MAX_WORD);
    if (length > 0 && word[length - 1] == '\r')
        word[--length] = '\0';
    if (length == 0)
        return LK_NONE;
    // A word that ended its line has no rest: the next line is not taken as its text.
    const bool endedLine = mPos > mData && mPos[-1] == '\n';
    mLineText = endedLine ? std::string() : getLine(true);
    const std::string first(word, length);
    mLineKind = first == "g" ? LK_GROUP : first == "v" ? LK_VERTEX : LK_OTHER;
    return mLineKind;
}

bool ObjParser::getVertex(Ogre::Vector3& vertex) const
{
    if (mLineKind != LK_VERTEX)
        return false;
    vertex = Ogre::StringConverter::parseVector3(mLineText, vertex);
    return true;
}

bool ObjParser::getGroupName(std::string& name) const
{
    if (mLineKind != LK_GROUP)
        return false;
    name = mLineText;
    return true;
}
