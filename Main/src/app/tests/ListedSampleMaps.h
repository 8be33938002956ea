#pragma once

// The maps the sample data's map list names, in the list's order: what the
// game's cache creation builds from the sample installation.

#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

inline std::vector<std::string> listedSampleMaps()
{
    std::ifstream in(QM_DATA_DIR "/arch0000/maps/tlmaps.xml");
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    static const std::regex FILE_ENTRY("<string\\s+name=\"File\"\\s+value=\"([^\"]*)\"");
    std::vector<std::string> maps;
    for (std::sregex_iterator entry(text.begin(), text.end(), FILE_ENTRY), end; entry != end; ++entry)
        maps.push_back((*entry)[1].str());
    return maps;
}
