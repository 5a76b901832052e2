// The page's own script and style sheet (report.js, explorer_logic.js, report.css), compiled in.
#pragma once

namespace cascade {

extern const char PAGE_SCRIPT[];
extern const char PAGE_LOGIC[];  // explorer_logic.js
extern const char PAGE_STYLE[];

}  // namespace cascade
