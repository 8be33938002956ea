#pragma once

#include "Attribute.h"
#include "Log.h"
#include "TLTerrainHost.h"
#include "TLTerrainManager.h"

#include <string>
#include <utility>
#include <vector>

// What the terrain's tests lend a terrain manager: a log that keeps its lines
// and a host that records what it hears.
class RecordingSink : public LogSink
{
public:
    void write(const std::string& line, int level) override { lines.emplace_back(line, level); }
    bool contains(const std::string& text) const
    {
        for (const auto& line : lines)
            if (line.first.find(text) != std::string::npos)
                return true;
        return false;
    }
    std::vector<std::pair<std::string, int>> lines;
};

class FakeHost : public TLTerrainHost
{
public:
    Ogre::Camera* getMainCamera() const override { return camera; }
    // An empty reference stands for a missing key. The cache path is answered only when a test has
    // set one; otherwise it falls through to the second check and comes back empty too.
    AttributeRef getConfigValue(const std::string& path) const override
    {
        if (path == "TLevel.PathToLandscapeCache" && !coastCache.empty())
            return AttributeRef(new StringAttribute("PathToLandscapeCache", coastCache));
        if (path != "TLevel.HaveLandscape" || !hasLandscapeKey)
            return AttributeRef();
        return AttributeRef(new BooleanAttribute("HaveLandscape", haveLandscape));
    }
    void onTerrainPieceAdded(const TLTerrainPiece* piece, int pathMapSize) const override
    {
        added.emplace_back(piece, pathMapSize);
    }
    void onTerrainDestroyed() const override
    {
        // The pieces must still be there for whoever forgets them now.
        piecesAtDestruction.push_back(theTLTerrainManager != nullptr ? theTLTerrainManager->getEntries().size() : 0);
    }
    bool isEditorMode() const override { return editorMode; }
    Ogre::Camera* camera = nullptr;
    bool editorMode = false;
    std::string coastCache;
    // Kept apart from the value below, so that a test can tell a missing key from one that says
    // false.
    bool hasLandscapeKey = true;
    bool haveLandscape = true;
    // Mutable because the host's callbacks are const and still have to record.
    mutable std::vector<std::pair<const TLTerrainPiece*, int>> added;
    // Gets one entry per destruction call: the number of pieces the global manager listed at that
    // moment, or 0 when there was none.
    mutable std::vector<std::size_t> piecesAtDestruction;
};
