/*
 * Turns the XML text of a terrain mesh into scaled vertices, submeshes with 16-bit indexes, and a
 * bounding box. The text passes through a repair and a check before TinyXML parses it; the shared
 * geometry is then read ahead of the submeshes, because face indexes are checked against the
 * vertices already held. Each reader stops at its first problem and returns false, and its caller
 * logs a line of its own and returns false too. A bad vertex therefore shows in the log as several
 * lines, from the innermost reader outwards.
 */
#include "TLTerrainMeshFile.h"

#include "Log.h"
#include "XmlTextGuard.h"

#include <tinyxml.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <stdexcept>

namespace
{
const char* const CREATE_ENTITY = "TLTerrainMesh::createEntity";
const char* const READ_VB = "TLTerrainMesh::readVB";
const char* const READ_VERTEX = "TLTerrainMesh::readVertex";
const char* const READ_SUBMESH = "TLTerrainMesh::readSubMesh";
// Faces index the vertices with 16 bits.
const long long MOST_VERTICES = 65536;

// Returns false in every case, so a reader can log its reason and give up in one return statement.
bool fail(const char* function, const std::string& message)
{
    logError(function, message);
    return false;
}

// The match is exact and a missing attribute counts as a mismatch, so "True" or "1" does not pass
// where "true" is expected.
bool attributeIs(const TiXmlElement* element, const char* name, const char* expected)
{
    const char* value = element->Attribute(name);
    return value != nullptr && std::strcmp(value, expected) == 0;
}

// A missing attribute, a text that is no number and one beyond float's range
// are all unreadable.
bool readFloat(const TiXmlElement* element, const char* name, float& out)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    try
    {
        // stod reports text without a number and values beyond double's range with exceptions that
        // both derive from logic_error. It also accepts "nan" and "inf", and 1e39 fits a double
        // but not a float, so the result still needs the finite check below.
        out = float(std::stod(text));
    }
    catch (const std::logic_error&)
    {
        return false;
    }
    return std::isfinite(out);
}

// The value is parsed as an int and only then widened: with a 32-bit int, "3000000000" is refused
// rather than wrapped. The wider type lets callers compare and multiply it without overflow.
bool readInt(const TiXmlElement* element, const char* name, long long& out)
{
    const char* text = element->Attribute(name);
    if (text == nullptr)
        return false;
    try
    {
        out = std::stoi(text);
    }
    catch (const std::logic_error&)
    {
        return false;
    }
    return true;
}

// Stops at the first unreadable coordinate, so after a failure `out` may be partly overwritten.
bool readXYZ(const TiXmlElement* element, Ogre::Vector3& out)
{
    return readFloat(element, "x", out.x) && readFloat(element, "y", out.y) && readFloat(element, "z", out.z);
}

bool readUV(const TiXmlElement* element, Ogre::Vector2& out)
{
    return readFloat(element, "u", out.x) && readFloat(element, "v", out.y);
}
}

bool TLTerrainMeshFile::read(const std::string& text, const std::string& meshName, const Ogre::Matrix4& scale)
{
    // Clearing first lets one object read several files in turn. The box must become null because
    // merge only ever grows it, and old bounds would otherwise stay inside the new ones.
    vertices.clear();
    subMeshes.clear();
    bounds.setNull();
    std::string repaired;
    // `checked` refers to either `text` or `repaired`, so `repaired` has to stay in scope until
    // parsing is done.
    const std::string& checked = XmlTextGuard::repairUtf8(text.c_str(), repaired) ? repaired : text;
    const std::string refusal = XmlTextGuard::refusal(checked.c_str());
    if (!refusal.empty())
        return fail(CREATE_ENTITY, "Cannot parse XML file " + meshName + " - " + refusal);
    TiXmlDocument document;
    document.Parse(checked.c_str(), nullptr, TIXML_ENCODING_UTF8);
    if (document.Error())
        return fail(CREATE_ENTITY, "Cannot parse XML file " + meshName + " - " + document.ErrorDesc());
    const TiXmlElement* mesh = document.FirstChildElement("mesh");
    if (mesh == nullptr)
        return fail(CREATE_ENTITY, "Cannot find <mesh> element!");
    const TiXmlElement* sharedGeometry = mesh->FirstChildElement("sharedgeometry");
    if (sharedGeometry == nullptr)
        return fail(CREATE_ENTITY, "Cannot find <sharedgeometry> element!");
    // Must come before the submeshes: with `vertices` still empty, readSubMesh would refuse every
    // face index.
    if (!readVB(sharedGeometry, scale))
        return fail(CREATE_ENTITY, "Cannot read vertex buffer!");
    const TiXmlElement* subMeshList = mesh->FirstChildElement("submeshes");
    if (subMeshList == nullptr)
        return fail(CREATE_ENTITY, "Cannot find <submeshes> element!");
    for (const TiXmlElement* subMesh = subMeshList->FirstChildElement("submesh"); subMesh != nullptr;
         subMesh = subMesh->NextSiblingElement("submesh"))
        if (!readSubMesh(subMesh))
            return fail(CREATE_ENTITY, "Cannot read SubMesh!");
    return true;
}

bool TLTerrainMeshFile::readVB(const TiXmlElement* sharedGeometry, const Ogre::Matrix4& scale)
{
    long long count = 0;
    if (!readInt(sharedGeometry, "vertexcount", count))
        return fail(READ_VB, "Cannot find 'vertexcount' attribute!");
    // A negative count has to stop here as well, since the cast to size_t below would turn it into
    // a huge size.
    if (count <= 0)
        return fail(READ_VB, "It is impossible to create zero-length vertex buffer!");
    // Exactly 65536 vertices are allowed, because the last one then has index 65535, the largest a
    // 16-bit index can hold.
    if (count > MOST_VERTICES)
        return fail(READ_VB, "A terrain mesh holds at most " + std::to_string(MOST_VERTICES) +
                                 " vertices; the file asks for " + std::to_string(count) + "!");
    const TiXmlElement* buffer = sharedGeometry->FirstChildElement("vertexbuffer");
    if (buffer == nullptr)
        return fail(READ_VB, "Cannot find <vertexbuffer> element!");
    if (!attributeIs(buffer, "positions", "true"))
        return fail(READ_VB, "Cannot create terrain mesh without positions!");
    if (!attributeIs(buffer, "normals", "true"))
        return fail(READ_VB, "Cannot create terrain mesh without normals!");
    if (!attributeIs(buffer, "texture_coords", "2"))
        return fail(READ_VB, "Cannot create terrain mesh without two texture coordinates!");
    const TiXmlElement* vertex = buffer->FirstChildElement("vertex");
    if (vertex == nullptr)
        return fail(READ_VB, "Cannot find first <vertex> element!");
    vertices.resize(std::size_t(count));
    // The declared count drives the loop: too few vertex elements refuse the file, while elements
    // beyond the count are not visited.
    for (TLTerrainVertex& out : vertices)
    {
        if (vertex == nullptr)
            return fail(READ_VB, "Cannot find next <vertex> element!");
        if (!readVertex(vertex, out, scale))
            return fail(READ_VB, "Cannot read vertex!");
        // Merged after readVertex has applied the scale, so the box is in the same space as the
        // stored positions.
        bounds.merge(out.position);
        vertex = vertex->NextSiblingElement("vertex");
    }
    return true;
}

// Expects position, normal and two texcoord elements; the first texcoord in document order becomes
// uv0 and the next one uv1. Only the position goes through `scale`, while the normal is kept as
// read.
bool TLTerrainMeshFile::readVertex(const TiXmlElement* vertex, TLTerrainVertex& out, const Ogre::Matrix4& scale)
{
    const TiXmlElement* position = vertex->FirstChildElement("position");
    if (position == nullptr)
        return fail(READ_VERTEX, "Cannot find <position> element!");
    if (!readXYZ(position, out.position))
        return fail(READ_VERTEX, "Cannot read <position> element!");
    const TiXmlElement* normal = vertex->FirstChildElement("normal");
    if (normal == nullptr)
        return fail(READ_VERTEX, "Cannot find <normal> element!");
    if (!readXYZ(normal, out.normal))
        return fail(READ_VERTEX, "Cannot read <normal> element!");
    const TiXmlElement* first = vertex->FirstChildElement("texcoord");
    if (first == nullptr)
        return fail(READ_VERTEX, "Cannot find first <texcoord> element!");
    if (!readUV(first, out.uv0))
        return fail(READ_VERTEX, "Cannot read first <texcoord> element!");
    const TiXmlElement* second = first->NextSiblingElement("texcoord");
    if (second == nullptr)
        return fail(READ_VERTEX, "Cannot find second <texcoord> element!");
    if (!readUV(second, out.uv1))
        return fail(READ_VERTEX, "Cannot read second <texcoord> element!");
    // The length check is stricter than checking each coordinate, because length() squares them: a
    // coordinate of 2e19 is a valid float, but its square, 4e38, overflows and the vertex is
    // refused.
    out.position = scale * out.position;
    // A scale far out would carry a readable position past float's range.
    if (!out.position.isNaN() && std::isfinite(out.position.length()))
        return true;
    return fail(READ_VERTEX, "Cannot read <position> element!");
}

// Collects the faces in a local object and appends it to `subMeshes` only once all of them have
// passed, so a refused submesh leaves no half-filled entry.
bool TLTerrainMeshFile::readSubMesh(const TiXmlElement* subMesh)
{
    const char* material = subMesh->Attribute("material");
    if (material == nullptr)
        return fail(READ_SUBMESH, "Cannot find 'material' attribute!");
    if (!attributeIs(subMesh, "use32bitindexes", "false"))
        return fail(READ_SUBMESH, "32-bit indexes are not supported!");
    if (!attributeIs(subMesh, "usesharedvertices", "true"))
        return fail(READ_SUBMESH, "Only submeshes using shared geometry are supported!");
    if (!attributeIs(subMesh, "operationtype", "triangle_list"))
        return fail(READ_SUBMESH, "Only 'triangle_list' render operation is supported!");
    const TiXmlElement* faces = subMesh->FirstChildElement("faces");
    if (faces == nullptr)
        return fail(READ_SUBMESH, "Cannot find first <faces> element!");
    long long count = 0;
    if (!readInt(faces, "count", count))
        return fail(READ_SUBMESH, "Cannot find 'count' attribute!");
    // The attributes above have already been checked, so even an empty submesh must declare a
    // supported format.
    if (count == 0)
        return true;
    TLTerrainSubMeshData data;
    data.material = material;
    const char* const corners[3] = {"v1", "v2", "v3"};
    for (const TiXmlElement* face = faces->FirstChildElement("face"); face != nullptr;
         face = face->NextSiblingElement("face"))
        for (const char* corner : corners)
        {
            long long index = 0;
            if (!readInt(face, corner, index))
                return fail(READ_SUBMESH, "Cannot read face indexes!");
            // Checking here makes the narrowing to 16 bits below lossless, since `vertices` never
            // exceeds 65536 entries.
            if (index < 0 || index >= static_cast<long long>(vertices.size()))
                return fail(READ_SUBMESH, "Face index out of range!");
            data.indexes.push_back(std::uint16_t(index));
        }
    // Each face adds three indexes, so a count of 2 needs exactly 6. A negative count can never
    // match and is refused here.
    if (static_cast<long long>(data.indexes.size()) != 3 * count)
        return fail(READ_SUBMESH, "The real count of faces mismatch the 'count' attribute of the <faces> element!");
    subMeshes.push_back(std::move(data));
    return true;
}
