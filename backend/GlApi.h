#pragma once
// The one place that picks the GL header: desktop GL 3.3 core through libepoxy, or GLES 3.0
// straight from the platform's headers. Everything else in the renderer uses the common subset.
#if defined(SHARD_GLES)
#include <GLES3/gl3.h>
#else
#include <epoxy/gl.h>
#endif
