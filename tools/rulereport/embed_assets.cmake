# Writes page_assets.cc with report.js, explorer_logic.js and report.css as string constants.
# Called by the build with -DSCRIPT=... -DLOGIC=... -DSTYLE=... -DTEMPLATE=... -DOUT=...
file(READ "${SCRIPT}" PAGE_SCRIPT)
file(READ "${LOGIC}" PAGE_LOGIC)
file(READ "${STYLE}" PAGE_STYLE)
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
