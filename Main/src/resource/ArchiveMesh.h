#pragma once

#include <string>

// Meshes that the code names like materials ("GUI/Empty").  Such a name can
// never be a file's: the archives find files by their bare names only, and
// the engine picks a mesh's reader by the extension of its name.  The mesh is
// therefore declared under its name and read, when first used, from the
// archives' file that `archiveMeshFileName` names.  Main thread only.

// The file of a mesh name: its slashes turned into underscores, plus ".mesh"
// ("GUI/Empty" → "GUI_Empty.mesh").
std::string archiveMeshFileName(const std::string& meshName);

// Declares the mesh in the common resource group; false, changing nothing,
// when the engine already has a mesh of that name.  Loading a declared mesh
// whose file no archive holds throws the engine's file-not-found exception,
// as loading any missing mesh does, and leaves it declared for a later try.
bool declareArchiveMesh(const std::string& meshName);

// Whether a mesh of that name can be asked for: the engine holds one (made,
// loaded or declared), or a file of the name lies in a resource location.
// Models a template may leave out are looked for so, without the warning
// and the cost of a failed load.
bool meshResourceExists(const std::string& meshName);
