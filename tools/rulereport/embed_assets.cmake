# Writes page_assets.cc with report.js and report.css as string constants.
# Called by the build with -DSCRIPT=... -DSTYLE=... -DTEMPLATE=... -DOUT=...
file(READ "${SCRIPT}" PAGE_SCRIPT)
file(READ "${STYLE}" PAGE_STYLE)
configure_file("${TEMPLATE}" "${OUT}" @ONLY)
