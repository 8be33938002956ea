#pragma once

// The strategic map without a module: a host that lends it a configuration
// of its own, and a folder laid out as an installation (bin/ is the working
// directory, the grids lie in data/maps/).

#include "AttributePath.h"
#include "ConfigValues.h"
#include "ObjectAttribute.h"
#include "SLLevelHost.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <stdlib.h>

// The sample board's measures: 4096 × 2560 map units, 64 × 40 cells, the
// longitudes 100 east to 120 west and the latitudes 60 north to 20 south.
class MapConfigHost : public SLLevelHost
{
public:
    MapConfigHost() : mConfig(new ObjectAttribute("Config"))
    {
        setNumber("Width", 4096);
        setNumber("Height", 2560);
        setNumber("GeoWidth", 8000);
        setNumber("GeoHeight", 5000);
        setNumber("PassMapWidth", 64);
        setNumber("PassMapHeight", 40);
        setBound("left", 100);
        setBound("top", 60);
        setBound("right", -120);
        setBound("bottom", -20);
        install(this);
    }
    ~MapConfigHost() override { install(nullptr); }

    void setNumber(const std::string& key, std::int32_t value)
    {
        node()->getOrCreateByPath(AttributePath(key), ATTR_INTEGER)->fromString(std::to_string(value));
    }
    void setBound(const std::string& key, float value)
    {
        node()->getOrCreateByPath(AttributePath("GeographicBounds." + key), ATTR_FLOAT)
            ->fromString(std::to_string(value));
    }
    void remove(const std::string& key) { node()->removeChild(key); }

    AttributeRef getConfigValue(const std::string& path) const override
    {
        return findConfigValue(AttributeRef(mConfig), path);
    }
    void centerCameraOnGround(float x, float z) override
    {
        centredX = x;
        centredZ = z;
    }

    float centredX = -1.0f;
    float centredZ = -1.0f;

private:
    ObjectAttributeRef node() const
    {
        return ObjectAttributeRef(mConfig->getOrCreateByPath(AttributePath("StrategLevel.StrategMap"), ATTR_OBJECT));
    }

    ObjectAttributeRef mConfig;
};

// A grid file as the game writes it.
inline std::string mapGridFile(std::int32_t width, std::int32_t height, const std::vector<std::uint8_t>& cells)
{
    std::string bytes;
    for (std::int32_t value : {width, height})
        for (int shift = 0; shift < 32; shift += 8)
            bytes += char((std::uint32_t(value) >> shift) & 0xFF);
    bytes.append(cells.begin(), cells.end());
    return bytes;
}

// A temporary installation, the working directory while it lives.
class MapFilesFolder
{
public:
    MapFilesFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "qm_map_test_XXXXXX").string();
        if (::mkdtemp(pattern.data()) == nullptr)
            throw std::runtime_error("cannot make a folder for the test in " + pattern);
        root = pattern;
        std::filesystem::create_directories(root / "bin");
        std::filesystem::create_directories(root / "data" / "maps");
        mPrevious = std::filesystem::current_path();
        std::filesystem::current_path(root / "bin");
    }
    ~MapFilesFolder()
    {
        std::filesystem::current_path(mPrevious);
        std::filesystem::remove_all(root);
    }
    void writeMap(const std::string& name, const std::string& bytes) const
    {
        std::ofstream(root / "data" / "maps" / name, std::ios::binary) << bytes;
    }
#ifdef QM_STRATEG_SAMPLE_DIR
    // The generated sample grids of the stage.
    void copySampleMaps() const
    {
        for (const char* name : {"StrategPassMap.map", "ZonesMap.map"})
            std::filesystem::copy_file(std::filesystem::path(QM_STRATEG_SAMPLE_DIR) / name,
                                       root / "data" / "maps" / name);
    }
#endif

    std::filesystem::path root;

private:
    std::filesystem::path mPrevious;
};
