// The model's browser build, compiled in: the script (with its WebAssembly
// inside) that defines createCascadeModel, or an empty text when the build
// had no em++.
#pragma once

namespace cascade {

extern const char PAGE_MODEL_SCRIPT[];

}  // namespace cascade
