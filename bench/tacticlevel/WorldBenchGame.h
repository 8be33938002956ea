#pragma once

// The sample battle's world for the world benchmarks: the staged game with
// the sample battle started on a map as the main menu starts it, and the
// sample island repeated over a square of tiles, a map the square's times
// larger holding as many times its buildings, trees, rivers and shores.

#include "StagedGame.h"
#include "TLWorldViews.h"

#include "QMCC.h"
#include "TLPlaneUnitData.h"

#include "OgreExt/Math.h"
#include "OgreExt/ResourceLookup.h"

#include <benchmark/benchmark.h>
#include <tinyxml.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace world_bench
{
constexpr const char* SAMPLE_MAP = "sample_isle";
constexpr const char* SAMPLE_BATTLE = "res://sample_battle.mis";

// The battle on `map` from `seed`, every synchronised sequence restarted
// from it, as the main menu starts a mission.
inline void startBattle(StagedGame& game, const std::string& map, std::uint32_t seed,
                        const std::string& mission = SAMPLE_BATTLE)
{
    game.level->setMapToLoad(map);
    game.level->setMissionToLoad(mission);
    OgreExt::Math::buildRandTable(seed);
    QMCC::makeUniqueName(static_cast<int>(seed));
    TLPlaneUnitData::restartRackRotation();
    game.activate();
}

// False, the benchmark skipped with the reason, when the game cannot run.
inline bool canRun(benchmark::State& state, const StagedGame& game)
{
    if (!TestInstallation::hasDisplay())
        state.SkipWithError("needs a display (run under xvfb-run)");
    else if (!game.ready())
        state.SkipWithError("the staged game did not set up");
    else
        return true;
    return false;
}

// The window's frame kept as <name>.png in the folder QM_FRAME_PICTURES
// names, if it names one.
inline void keepPicture(StagedGame& game, const std::string& name)
{
    const char* folder = std::getenv("QM_FRAME_PICTURES");
    if (folder == nullptr || *folder == '\0')
        return;
    std::filesystem::create_directories(folder);
    game.window().writeContentsToFile((std::filesystem::path(folder) / (name + ".png")).string());
}

inline std::string nameOf(const TiXmlElement& element)
{
    const char* name = element.Attribute("name");
    return name != nullptr ? name : "";
}

// Every place in `element` moved by (dx, dz): each X and Z at any depth,
// but an orientation's, which are no coordinates.
inline void moveBy(TiXmlElement& element, double dx, double dz)
{
    for (TiXmlElement* child = element.FirstChildElement(); child != nullptr; child = child->NextSiblingElement())
    {
        const std::string name = nameOf(*child);
        if (std::string(child->Value()) == "object" && name != "Orientation")
            moveBy(*child, dx, dz);
        if (std::string(child->Value()) != "float" || (name != "X" && name != "Z"))
            continue;
        double value = 0.0;
        child->QueryDoubleAttribute("value", &value);
        child->SetDoubleAttribute("value", value + (name == "X" ? dx : dz));
    }
}

// Each of `originals` copied into `parent` once for every tile but the
// first, the copy named after its tile.
inline void repeatOnTiles(TiXmlElement& parent, const std::vector<TiXmlElement*>& originals, int side, double tile)
{
    for (int i = 0; i < side; ++i)
        for (int j = 0; j < side; ++j)
        {
            if (i == 0 && j == 0)
                continue;
            for (const TiXmlElement* original : originals)
            {
                std::unique_ptr<TiXmlNode> copy(original->Clone());
                TiXmlElement& element = *copy->ToElement();
                const std::string name = nameOf(*original) + "_" + std::to_string(i) + "_" + std::to_string(j);
                element.SetAttribute("name", name.c_str());
                moveBy(element, tile * i, tile * j);
                parent.LinkEndChild(copy.release());
            }
        }
}

inline std::vector<TiXmlElement*> objectsOf(TiXmlElement& parent)
{
    std::vector<TiXmlElement*> objects;
    for (TiXmlElement* child = parent.FirstChildElement("object"); child != nullptr;
         child = child->NextSiblingElement("object"))
        objects.push_back(child);
    return objects;
}

// The sample layout with its rivers, buildings, trees and map entries
// repeated on every tile of a `side` × `side` square, tile (i, j) moved i
// tiles east and j south: the sample's own stays where it is.  Its
// buildings get the cache name `uid`.  Empty when the text is no layout.
inline std::string tiledLayout(const std::string& layout, int side, double tile, const std::string& uid)
{
    TiXmlDocument document;
    document.Parse(layout.c_str());
    TiXmlElement* root = document.Error() ? nullptr : document.RootElement();
    TiXmlElement* units = root != nullptr ? root->FirstChildElement("object") : nullptr;
    if (units == nullptr || nameOf(*units) != "Units")
        return {};
    std::vector<TiXmlElement*> entries;
    for (TiXmlElement* section : objectsOf(*units))
    {
        const std::string name = nameOf(*section);
        if (name == "Rivers" || name == "StaticObjects")
            repeatOnTiles(*section, objectsOf(*section), side, tile);
        else if (name == "Forests")
            for (TiXmlElement* kind : objectsOf(*section))
                for (TiXmlElement* trees : objectsOf(*kind))
                    repeatOnTiles(*trees, objectsOf(*trees), side, tile);
        else
            entries.push_back(section);
        if (name == "StaticObjects")
            for (TiXmlElement* value = section->FirstChildElement("string"); value != nullptr;
                 value = value->NextSiblingElement("string"))
                if (nameOf(*value) == "UID")
                    value->SetAttribute("value", uid.c_str());
    }
    repeatOnTiles(*units, entries, side, tile);
    TiXmlPrinter printer;
    document.Accept(&printer);
    return printer.CStr();
}

// The map script of the tiled map: the sample map's own script, run with
// every piece of ground it makes repeated on the tiles (the piece's size
// is the tile) and the tiled layout restored in place of its own.
inline std::string tiledMapScript(const std::string& map, int side)
{
    const std::string sample = std::string("res://") + SAMPLE_MAP + ".lua";
    return "local one_piece = tl_create_terrain_from_heightmap\n"
           "local restore = tl_restore_units\n"
           "tl_create_terrain_from_heightmap = function (name, image, material, path_size, at, size)\n"
           "    for i = 0, " + std::to_string(side - 1) + " do\n"
           "        for j = 0, " + std::to_string(side - 1) + " do\n"
           "            local piece = name\n"
           "            if i > 0 or j > 0 then piece = name .. \"_\" .. i .. \"_\" .. j end\n"
           "            one_piece (piece, image, material, path_size,\n"
           "                {x = at.x + i * size.x, y = at.y, z = at.z + j * size.z}, size)\n"
           "        end\n"
           "    end\n"
           "end\n"
           "tl_restore_units = function () restore (\"" + map + "\") end\n"
           "require (\"" + sample + "\")\n"
           "tl_create_terrain_from_heightmap = one_piece\n"
           "tl_restore_units = restore\n";
}

// The tiled map `map` written into `folder`, which the game's data then
// includes.  False when the sample layout cannot be read.
inline bool addTiledMap(const std::filesystem::path& folder, const std::string& map, int side, double tile)
{
    const Ogre::DataStreamPtr sample = OgreExt::findCommonResourceData(std::string(SAMPLE_MAP) + ".svg");
    const std::string layout = sample ? tiledLayout(sample->getAsString(), side, tile, map) : std::string();
    if (layout.empty())
        return false;
    std::filesystem::create_directories(folder);
    std::ofstream(folder / (map + ".svg")) << layout;
    std::ofstream(folder / (map + ".lua")) << tiledMapScript(map, side);
    return OgreExt::addCommonArchiveEx(folder.string(), "FileSystem");
}
} // namespace world_bench
