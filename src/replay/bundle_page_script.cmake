# cmake -DOUTPUT=replay.js -DINPUTS="first.js;second.js" -P bundle_page_script.cmake
# Joins the page's script files, in order, into the one script the page holds:
# one strict function whose scope they share, so that what each file declares at
# its top level is seen by the files after it and by nothing outside the page's
# script. Lines holding only a comment are left out: they are for the reader of
# the files, and every page would carry them.
set(script "\"use strict\";\n(function () {\n")
foreach(path IN LISTS INPUTS)
  get_filename_component(file "${path}" NAME)
  file(READ "${path}" text)
  string(REGEX REPLACE "\n[ \t]*//[^\n]*" "" text "\n${text}")
  string(REGEX REPLACE "^\n" "" text "${text}")
  string(APPEND script "// ---- ${file}\n${text}")
endforeach()
string(APPEND script "})();\n")
file(WRITE "${OUTPUT}.tmp" "${script}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
