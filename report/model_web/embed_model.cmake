# Writes page_model_script.cc: the model's browser build (cascade_model.js)
# as a string constant, or an empty one when there is none (-DSCRIPT unset).
# Called by the build with -DSCRIPT=... -DOUT=...
set(text "")
if(DEFINED SCRIPT)
  file(READ "${SCRIPT}" text)
endif()
# A raw string literal holds at most some 64 KB on some compilers: the
# script is cut into pieces that the compiler joins.
string(LENGTH "${text}" length)
set(pieces "")
set(start 0)
while(start LESS length)
  string(SUBSTRING "${text}" ${start} 30000 piece)
  string(APPEND pieces "R\"page_model(${piece})page_model\"\n")
  math(EXPR start "${start} + 30000")
endwhile()
if(pieces STREQUAL "")
  set(pieces "\"\"")
endif()
file(WRITE "${OUT}" "// Generated at build time from cascade_model.js; empty without em++.\n"
                    "#include \"page_model_script.h\"\n\nnamespace cascade {\n\n"
                    "const char PAGE_MODEL_SCRIPT[] =\n${pieces};\n\n}  // namespace cascade\n")
