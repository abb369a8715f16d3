# cmake -DOUTPUT=file.cpp -DNAMESPACE=ns -DINPUTS="name1=path1;name2=path2" -P EmbedTextFiles.cmake
# Writes a C++ source that defines, for each input, a function `std::string_view
# name()` returning the file's bytes, stored as a byte array (no length limit of
# string literals, no escaping).
set(source "// Generated from the files named below at build time; do not edit.\n")
string(APPEND source "#include <string_view>\n\nnamespace ${NAMESPACE} {\n")
foreach(entry IN LISTS INPUTS)
  string(REPLACE "=" ";" parts "${entry}")
  list(GET parts 0 name)
  list(GET parts 1 path)
  file(READ "${path}" hex HEX)
  string(LENGTH "${hex}" hexLength)
  math(EXPR size "${hexLength} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(file "${path}" NAME)
  string(APPEND source "\n// ${file}\nstatic const unsigned char ${name}Bytes[] = {\n${bytes}0};\n")
  string(APPEND source "std::string_view ${name}() {\n    return {reinterpret_cast<const char*>(${name}Bytes), ${size}};\n}\n")
endforeach()
string(APPEND source "\n}  // namespace ${NAMESPACE}\n")
file(WRITE "${OUTPUT}.tmp" "${source}")
file(COPY_FILE "${OUTPUT}.tmp" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.tmp")
