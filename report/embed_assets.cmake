# Writes page_assets.cc with the page's template, script and style sheet as
# string constants. Called by the build with -DPAGE_HTML=... -DVIEWS=a.js|b.js|...
# -DLOGIC=a.js|b.js -DSTYLE=... -DTEMPLATE=... -DOUT=...
#
# The script is the view files in the order given, inside one closure: the
# files share its scope (shared.js first declares what the others use), and
# the page stays one offline file with no modules to load.
file(READ "${PAGE_HTML}" PAGE_TEMPLATE)
set(PAGE_SCRIPT "// The report page's script, joined at build time from report/page/.\n(function () {\n'use strict';\n")
string(REPLACE "|" ";" VIEWS "${VIEWS}")
foreach(view IN LISTS VIEWS)
  file(READ "${view}" text)
  cmake_path(GET view FILENAME name)
  string(APPEND PAGE_SCRIPT "\n// ---------------------------------------------------------------- page/${name}\n\n" "${text}")
endforeach()
string(APPEND PAGE_SCRIPT "})();\n")
# The pure logic files, each defining one global object, in the order given.
set(PAGE_LOGIC "")
string(REPLACE "|" ";" LOGIC "${LOGIC}")
foreach(logic IN LISTS LOGIC)
  file(READ "${logic}" text)
  string(APPEND PAGE_LOGIC "${text}")
endforeach()
file(READ "${STYLE}" PAGE_STYLE)
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
