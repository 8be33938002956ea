// The sample board's meshes and pictures (see BoardMeshes.h).

#include "BoardMeshes.h"

#include <Ogre.h>
#include <OgreDefaultHardwareBufferManager.h>
#include <OgreMeshSerializer.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>

namespace
{
// One submesh in the making: a triangle list whose indices count from this part's own first
// position. They are 16-bit, so a part can address at most 65536 positions. Normals and texture
// coordinates are added by writeBoardMesh.
struct MeshPart
{
    std::string material;
    std::vector<Ogre::Vector3> positions;
    std::vector<Ogre::uint16> indices;
};

// One quad facing up, from corner `a` to corner `b` at height y.
void addBoardQuad(MeshPart& part, float x0, float z0, float x1, float z1, float y)
{
    // Indices are offset by the positions already present, so several shapes can share one part.
    const auto first = Ogre::uint16(part.positions.size());
    part.positions.insert(part.positions.end(), {{x0, y, z0}, {x0, y, z1}, {x1, y, z1}, {x1, y, z0}});
    // With x0 < x1 and z0 < z1 both triangles run counter-clockwise seen from above; swapping just
    // one pair of limits would turn the quad face down.
    for (int k : {0, 1, 2, 0, 2, 3})
        part.indices.push_back(Ogre::uint16(first + k));
}

// The ring between an outer and an inner rectangle: what lies under the
// board or the table is never seen, and a software renderer pays for every
// pixel drawn over again.
void addBoardFrame(MeshPart& part, const Ogre::Vector2& outer, const Ogre::Vector2& inner, float y)
{
    // The first two strips take the full width and the other two fill only the gap between them,
    // so nothing overlaps. With outer (10, 10) and inner (4, 4) they cover z -10 to -4 and 4 to
    // 10, then x -10 to -4 and 4 to 10 for z -4 to 4. The inner rectangle must not exceed the
    // outer one, or strips turn over.
    addBoardQuad(part, -outer.x, -outer.y, outer.x, -inner.y, y);
    addBoardQuad(part, -outer.x, inner.y, outer.x, outer.y, y);
    addBoardQuad(part, -outer.x, -inner.y, -inner.x, inner.y, y);
    addBoardQuad(part, inner.x, -inner.y, outer.x, inner.y, y);
}

// A box from `low` to `high`: its top and four sides; a hole of the given
// half size in the middle of the top where something covers it.
void addBoardBox(MeshPart& part, const Ogre::Vector3& low, const Ogre::Vector3& high,
                 const Ogre::Vector2& hole = Ogre::Vector2::ZERO)
{
    // The frame is centred on the origin and uses only `high`, so a box with a hole needs low.x =
    // -high.x and low.z = -high.z, as the table has.
    if (hole == Ogre::Vector2::ZERO)
        addBoardQuad(part, low.x, low.z, high.x, high.z, high.y);
    else
        addBoardFrame(part, Ogre::Vector2(high.x, high.z), hole, high.y);
    const Ogre::Vector3 corners[4] = {{low.x, 0, low.z}, {low.x, 0, high.z}, {high.x, 0, high.z}, {high.x, 0, low.z}};
    for (int side = 0; side < 4; ++side)
    {
        const Ogre::Vector3& a = corners[side];
        const Ogre::Vector3& b = corners[(side + 1) % 4];
        const auto first = Ogre::uint16(part.positions.size());
        part.positions.insert(part.positions.end(),
                              {{a.x, high.y, a.z}, {a.x, low.y, a.z}, {b.x, low.y, b.z}, {b.x, high.y, b.z}});
        // The second six indices repeat the two triangles with reversed winding, so a side shows
        // from both directions.
        for (int k : {0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2})
            part.indices.push_back(Ogre::uint16(first + k));
    }
}

// Shoelace formula; the sign gives the direction of the outline. The corners (0,0), (2,0), (2,2),
// (0,2) give 4, the same corners in reverse order -4.
double signedArea(const std::vector<BoardPoint>& polygon)
{
    double area = 0;
    for (std::size_t k = 0, previous = polygon.size() - 1; k < polygon.size(); previous = k++)
        area += double(polygon[previous].x) * polygon[k].y - double(polygon[k].x) * polygon[previous].y;
    return area / 2;
}

// The point is inside when it lies on the same side of all three edges, whichever way the triangle
// winds. A point on an edge gives 0 there and counts as inside, so a corner that touches a
// candidate ear keeps it from being cut.
bool insideTriangle(const BoardPoint& p, const BoardPoint& a, const BoardPoint& b, const BoardPoint& c)
{
    const auto cross = [](const BoardPoint& o, const BoardPoint& u, const BoardPoint& v) {
        return (u.x - o.x) * (v.y - o.y) - (u.y - o.y) * (v.x - o.x);
    };
    const float d1 = cross(a, b, p);
    const float d2 = cross(b, c, p);
    const float d3 = cross(c, a, p);
    return (d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0);
}

// Ear clipping: the zones are simple polygons, not all of them convex.
void addBoardPolygon(MeshPart& part, const std::vector<BoardPoint>& polygon, float scale)
{
    const auto first = Ogre::uint16(part.positions.size());
    for (const BoardPoint& point : polygon)
        part.positions.emplace_back(point.x * scale, 0.0f, point.y * scale);
    // The corners not yet cut off, in outline order, as indices into `polygon`; `first` is added
    // only when they go into the part.
    std::vector<Ogre::uint16> left;
    for (std::size_t k = 0; k < polygon.size(); ++k)
        left.push_back(Ogre::uint16(k));
    // Makes a convex corner positive in the test below for either direction of the outline.
    const float orientation = signedArea(polygon) > 0 ? 1.0f : -1.0f;
    while (left.size() > 3)
    {
        bool clipped = false;
        for (std::size_t k = 0; k < left.size() && !clipped; ++k)
        {
            const BoardPoint& a = polygon[left[(k + left.size() - 1) % left.size()]];
            const BoardPoint& b = polygon[left[k]];
            const BoardPoint& c = polygon[left[(k + 1) % left.size()]];
            // A reflex corner or one on a straight line cannot be an ear. For (0,0), (2,0), (2,2)
            // the product is 4; walked backwards it is -4, and the orientation of -1 makes it 4
            // again.
            if (orientation * ((b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x)) <= 0)
                continue;
            bool empty = true;
            // The ear's own corners are told apart by address, not by value, because
            // insideTriangle would count them as inside.
            for (Ogre::uint16 other : left)
                if (&polygon[other] != &a && &polygon[other] != &b && &polygon[other] != &c
                    && insideTriangle(polygon[other], a, b, c))
                    empty = false;
            if (!empty)
                continue;
            for (std::size_t corner : {(k + left.size() - 1) % left.size(), k, (k + 1) % left.size()})
                part.indices.push_back(Ogre::uint16(first + left[corner]));
            // Only the tip goes; its neighbours stay and form a new corner. The indices had to be
            // taken first, since erasing shifts what `k` refers to.
            left.erase(left.begin() + std::ptrdiff_t(k));
            clipped = true;
        }
        // Each pass either removes one corner or ends here, so the loop finishes even if no
        // remaining corner passes both tests.
        if (!clipped)
            break;
    }
    // The last triangle needs no test. An outline of n corners that is cut completely yields n - 2
    // triangles.
    if (left.size() == 3)
        for (Ogre::uint16 corner : left)
            part.indices.push_back(Ogre::uint16(first + corner));
    // Both faces, so the winding of the source does not matter.
    const std::size_t count = part.indices.size();
    // `count` is fixed before the loop, so the appended triangles are not mirrored again. The loop
    // covers the whole part, not just this polygon, so a polygon belongs in a part of its own. The
    // braced list copies the three indices before the insertion can move the storage.
    for (std::size_t k = 0; k + 2 < count; k += 3)
        part.indices.insert(part.indices.end(), {part.indices[k], part.indices[k + 2], part.indices[k + 1]});
}

// Builds one mesh with a submesh per part, exports it and takes it apart again. The engine objects
// set up in writeBoardMeshes must be alive. The path also serves as the mesh's resource name.
void writeBoardMesh(const std::string& path, const std::vector<MeshPart>& parts)
{
    const Ogre::String& group = Ogre::RGN_DEFAULT;
    Ogre::MeshPtr mesh = Ogre::MeshManager::getSingleton().createManual(path, group);
    Ogre::AxisAlignedBox box;
    for (const MeshPart& part : parts)
    {
        // Created by name alone, so that setMaterialName below finds it; the exported mesh refers
        // to the material by that name.
        if (!Ogre::MaterialManager::getSingleton().resourceExists(part.material, group))
            Ogre::MaterialManager::getSingleton().create(part.material, group);
        Ogre::SubMesh* sub = mesh->createSubMesh();
        sub->useSharedVertices = false;
        sub->vertexData = new Ogre::VertexData();
        Ogre::VertexDeclaration* declaration = sub->vertexData->vertexDeclaration;
        // Position, normal and texture coordinates take 3 + 3 + 2 floats, which gives the offsets
        // 0, 12 and 24 and the vertex size of 32 bytes. The order must agree with the values
        // inserted below.
        declaration->addElement(0, 0, Ogre::VET_FLOAT3, Ogre::VES_POSITION);
        declaration->addElement(0, 12, Ogre::VET_FLOAT3, Ogre::VES_NORMAL);
        declaration->addElement(0, 24, Ogre::VET_FLOAT2, Ogre::VES_TEXTURE_COORDINATES);
        std::vector<float> vertices;
        for (const Ogre::Vector3& p : part.positions)
        {
            // The normal points up for every vertex, box sides included. The texture repeats every
            // 512 units of x and z, so x = 1024 gives u = 2.
            vertices.insert(vertices.end(), {p.x, p.y, p.z, 0, 1, 0, p.x / 512.0f, p.z / 512.0f});
            box.merge(p);
        }
        auto buffer = Ogre::HardwareBufferManager::getSingleton().createVertexBuffer(
            32, part.positions.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        buffer->writeData(0, vertices.size() * sizeof(float), vertices.data());
        sub->vertexData->vertexBufferBinding->setBinding(0, buffer);
        sub->vertexData->vertexCount = part.positions.size();
        auto indices = Ogre::HardwareBufferManager::getSingleton().createIndexBuffer(
            Ogre::HardwareIndexBuffer::IT_16BIT, part.indices.size(), Ogre::HardwareBuffer::HBU_STATIC_WRITE_ONLY);
        indices->writeData(0, part.indices.size() * sizeof(Ogre::uint16), part.indices.data());
        sub->indexData->indexBuffer = indices;
        sub->indexData->indexCount = part.indices.size();
        sub->setMaterialName(part.material, group);
    }
    mesh->_setBounds(box);
    mesh->_setBoundingSphereRadius((box.getMaximum() - box.getMinimum()).length() / 2);
    Ogre::MeshSerializer().exportMesh(mesh.get(), path);
    // The submeshes let go of their buffers and materials while the engine still runs; removing
    // the mesh then frees its name.
    while (mesh->getNumSubMeshes() > 0)
        mesh->destroySubMesh(0);
    Ogre::MeshManager::getSingleton().remove(mesh);
}

void putLittle32(std::ofstream& out, std::uint32_t value)
{
    // Lowest byte first whatever the machine's own order: 0x100F becomes 0F 10 00 00.
    for (int shift = 0; shift < 32; shift += 8)
        out.put(char((value >> shift) & 0xFF));
}

// An uncompressed 32-bit picture with alpha, as the engine reads it.
bool writeDds(const std::string& path, int side, const std::vector<std::uint32_t>& argb)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write("DDS ", 4);
    // The header's own size, the flags for the fields that are set, height, width, bytes per row,
    // then no depth and no mipmap count. With the 11 reserved words, the 8 of the pixel format and
    // the 5 after them this makes 31 words, the 124 bytes given first.
    const std::uint32_t header[] = {124, 0x100F, std::uint32_t(side), std::uint32_t(side), std::uint32_t(side * 4), 0,
                                    0};
    for (std::uint32_t value : header)
        putLittle32(out, value);
    for (int k = 0; k < 11; ++k)
        putLittle32(out, 0);
    // The pixel format: its size, RGB with alpha, no compression code, 32 bits, then the masks for
    // red, green, blue and alpha, which fit the 0xAARRGGBB values in `argb`.
    for (std::uint32_t value : {32u, 0x41u, 0u, 32u, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0xFF000000u})
        putLittle32(out, value);
    for (std::uint32_t value : {0x1000u, 0u, 0u, 0u, 0u})
        putLittle32(out, value);
    // `argb` must hold side * side pixels, row by row; the count is not compared with the header.
    for (std::uint32_t pixel : argb)
        putLittle32(out, pixel);
    return bool(out);
}

bool writeTga(const std::string& path, int side)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    // Type 3 is uncompressed greyscale; width and height follow low byte first, then 8 bits per
    // pixel.
    const unsigned char header[18] = {0, 0, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, (unsigned char)(side & 0xFF),
                                      (unsigned char)(side >> 8), (unsigned char)(side & 0xFF),
                                      (unsigned char)(side >> 8), 8, 0};
    out.write(reinterpret_cast<const char*>(header), sizeof(header));
    // A soft grey noise around the middle, so modulating by twice it keeps the colour.
    std::uint32_t seed = 12345;
    // The fixed seed gives the same picture on each run, and the unsigned product simply wraps.
    // The remainder is 0 to 19, so the values run from 118 to 137.
    for (int k = 0; k < side * side; ++k)
    {
        seed = seed * 1103515245u + 12345u;
        out.put(char(118 + int((seed >> 16) % 20)));
    }
    return bool(out);
}
}

// Writes each zone's points as vertex lines between "g default" and the line naming its group, "g
// Z1" for the first and "g x Z2" for the second. The board's y goes into the third coordinate, and
// dividing by 100 gives the same scale as the zones in S_map.mesh.
bool writeBoardOutlines(const std::string& path, const std::vector<std::vector<BoardPoint>>& zones)
{
    std::ofstream out(path, std::ios::trunc);
    for (std::size_t zone = 0; zone < zones.size(); ++zone)
    {
        out << "g default\n";
        for (const BoardPoint& point : zones[zone])
            out << "v " << point.x / 100.0f << " 0 " << point.y / 100.0f << "\n";
        out << (zone == 0 ? "g Z1\n" : "g x Z" + std::to_string(zone + 1) + "\n");
    }
    return bool(out);
}

// The markers of formations and battles: a body over a stand, 60 across (a
// radius of 30 keeps markers apart), and the cone on a formation's true point.
void writeMarkerMeshes(const std::string& folder)
{
    for (const char* owner : {"usa", "japan"})
    {
        // "usa" gives the materials u_Surface and u_Stand, "japan" j_Surface and j_Stand.
        const std::string letter(1, owner[0]);
        MeshPart body{letter + "_Surface", {}, {}};
        addBoardBox(body, Ogre::Vector3(-30, 20, -12), Ogre::Vector3(30, 34, 12));
        MeshPart stand{letter + "_Stand", {}, {}};
        addBoardBox(stand, Ogre::Vector3(-3, 0, -3), Ogre::Vector3(3, 20, 3));
        writeBoardMesh(folder + "/" + owner + "Surface.mesh", {body, stand});
    }
    MeshPart battle{"x_War_Fish", {}, {}};
    addBoardBox(battle, Ogre::Vector3(-30, 0, -30), Ogre::Vector3(30, 30, 30));
    writeBoardMesh(folder + "/Battle.mesh", {battle});
    MeshPart cone{"u_Cone", {}, {}};
    addBoardBox(cone, Ogre::Vector3(-4, 0, -4), Ogre::Vector3(4, 10, 4));
    writeBoardMesh(folder + "/Cone.mesh", {cone});
}

bool writeBoardMeshes(const std::string& folder, const BoardDescription& board)
{
    // Declared first, so it is destroyed last, after the engine. The last argument keeps the log
    // from being written to a file.
    Ogre::LogManager logs;
    logs.createLog("strategsamples.log", true, false, true);
    auto root = std::make_unique<Ogre::Root>("", "", "");
    // This manager keeps buffers in main memory, so the meshes can be built without a window.
    auto buffers = std::make_unique<Ogre::DefaultHardwareBufferManager>();
    Ogre::MaterialManager::getSingleton().initialise();
    const float width = float(board.width);
    const float height = float(board.height);
    bool written = true;
    try
    {
        // Relative to the map root at the board's middle, 1 above the ground.
        // The floor and the table's shadow on it lie around the table, the
        // table's top around the board (whose frame hides the seam).
        const Ogre::Vector2 chart(width * 0.5f, height * 0.5f);
        // For a board of 4096 by 2560 the chart's half size is (2048, 1280), the table top's
        // (2548, 1780) and the shadow's (3276.8, 2048). The shadow must reach beyond the table, so
        // 0.6 of each half size has to be at least 500.
        const Ogre::Vector2 tableTop = chart + Ogre::Vector2(500, 500);
        MeshPart floor{"SL/Floor", {}, {}};
        addBoardFrame(floor, chart * 8.0f, tableTop, -400.0f);
        writeBoardMesh(folder + "/Floor.mesh", {floor});
        MeshPart shadow{"SL/ShadowOnFloor", {}, {}};
        // One unit above the floor, so the two surfaces do not coincide.
        addBoardFrame(shadow, chart * 1.6f, tableTop, -399.0f);
        writeBoardMesh(folder + "/ShadowOnFloor.mesh", {shadow});
        // The table's node stands 7 above the root; its top lies just under the board.
        MeshPart table{"SL/Table", {}, {}};
        // The top ends up at 7 - 9 = -2 from the root. The hole has the board's size, so only the
        // rim around the board is drawn.
        addBoardBox(table, Ogre::Vector3(-tableTop.x, -350, -tableTop.y), Ogre::Vector3(tableTop.x, -9.0f, tableTop.y),
                    chart);
        writeBoardMesh(folder + "/Table.mesh", {table});
        // The frame's origin is the board's corner (0, height).
        MeshPart frame{"SL/MapBorder", {}, {}};
        const float rim = 60.0f;
        // The board occupies x 0 to width and z -height to 0. The first two strips include the
        // corners, the other two fit between them.
        addBoardQuad(frame, -rim, -height - rim, width + rim, -height, 0.5f);
        addBoardQuad(frame, -rim, 0, width + rim, rim, 0.5f);
        addBoardQuad(frame, -rim, -height, 0, 0, 0.5f);
        addBoardQuad(frame, width, -height, width + rim, 0, 0.5f);
        writeBoardMesh(folder + "/StrategMapBorder.mesh", {frame});
        std::vector<MeshPart> zoneParts;
        for (const std::vector<BoardPoint>& zone : board.zones)
        {
            // Each zone becomes a submesh of its own, in the order of board.zones.
            zoneParts.push_back(MeshPart{"SL/JapanZone", {}, {}});
            addBoardPolygon(zoneParts.back(), zone, 0.01f);
        }
        writeBoardMesh(folder + "/S_map.mesh", zoneParts);
        MeshPart pencil{"SL/Pencil", {}, {}};
        addBoardBox(pencil, Ogre::Vector3(-150, 0, -6), Ogre::Vector3(150, 12, 6));
        writeBoardMesh(folder + "/Pencil.mesh", {pencil});
        MeshPart compass{"SL/Compass", {}, {}};
        addBoardBox(compass, Ogre::Vector3(-8, 0, -90), Ogre::Vector3(8, 20, 0));
        addBoardBox(compass, Ogre::Vector3(-60, 0, -8), Ogre::Vector3(0, 20, 8));
        writeBoardMesh(folder + "/Compass.mesh", {compass});
        writeMarkerMeshes(folder);
    }
    catch (const Ogre::Exception& error)
    {
        std::cerr << "strategsamples: " << error.getDescription() << "\n";
        // The first failure ends the writing, but files already exported stay in the folder.
        written = false;
    }
    // The root must go while the buffer manager still exists. Left to the end of the function, the
    // order would be the reverse, since `buffers` was declared later.
    root.reset();
    buffers.reset();
    return written;
}

// Writes the noise picture and 40 map pictures, 8 across and 5 down, each covering 512 by 512
// board units regardless of the board's width and height.
bool writeBoardPictures(const std::string& folder, const BoardDescription& board)
{
    const int side = 32;
    const float cell = 512.0f / float(side);
    bool written = writeTga(folder + "/noisemap_new.tga", 64);
    for (int number = 0; number < 40; ++number)
    {
        const int row = number / 8;
        const int column = number % 8;
        std::vector<std::uint32_t> pixels;
        for (int y = 0; y < side; ++y)
            for (int x = 0; x < side; ++x)
            {
                // Samples the middle of the 16-unit square behind each pixel. Picture 10 is row 1,
                // column 2, so its first pixel asks about (1032, 520).
                const BoardPoint centre{float(column) * 512.0f + (float(x) + 0.5f) * cell,
                                        float(row) * 512.0f + (float(y) + 0.5f) * cell};
                // Land opaque and sandy; the sea lets the water through.
                pixels.push_back(board.isLand(centre) ? 0xFFC8B478u : 0x00000000u);
            }
        char name[32];
        std::snprintf(name, sizeof(name), "/Map1_%03d.dds", number);
        // The call stands before `&&`, so the remaining pictures are still written after one has
        // failed.
        written = writeDds(folder + name, side, pixels) && written;
    }
    return written;
}
