#pragma once

namespace OgreExt
{
// For machines that cannot afford environment reflections: every loaded
// material loses its cube-map texture units, and its passes their specular
// highlight (black, shininess 0), at once.  Materials loaded later keep
// theirs.  Main thread only.
void deleteCubemapsAndSpecularFromMaterials();
}
