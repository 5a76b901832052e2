// The page's template, script and style sheet, compiled in: report.html,
// the view files of page/ joined into one script, explorer_logic.js and
// report.css.
#pragma once

namespace cascade {

extern const char PAGE_TEMPLATE[];  // report.html
extern const char PAGE_SCRIPT[];    // page/*.js in the order of CMakeLists.txt, in one closure
extern const char PAGE_LOGIC[];     // explorer_logic.js, then rule_logic.js
extern const char PAGE_STYLE[];

}  // namespace cascade
