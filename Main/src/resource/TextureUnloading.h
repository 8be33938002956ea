#pragma once

// Unloads every loaded 2-D texture that is not a render target, then every
// material, and reports the time and memory it took to the log.  Called when
// the render system starts and when the tactical level is left.  A texture
// that fails to unload is logged and the rest are still unloaded.
void removeAllTexturesFromTextureManager();
