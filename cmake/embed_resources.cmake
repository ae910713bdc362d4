# Writes OUT, a C++ source that holds every file below ROOT as a byte array,
# with a table of (relative path, data, size) that the platform layer's
# resource lookup reads.
file(GLOB_RECURSE files LIST_DIRECTORIES false RELATIVE "${ROOT}" "${ROOT}/*")
# Tables compiled in as C++ (*.inc) are not embedded files.
list(FILTER files EXCLUDE REGEX "\\.inc$")
list(SORT files)
set(body "// Generated at build time from resources/. Do not edit.\n#include <cstddef>\n#include <cstdint>\n#include \"platform/kernel/resources.h\"\n\nnamespace {\n")
set(table "")
set(index 0)
foreach(f IN LISTS files)
  file(READ "${ROOT}/${f}" hex HEX)
  string(LENGTH "${hex}" hexlen)
  math(EXPR size "${hexlen} / 2")
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  string(APPEND body "const uint8_t kData${index}[] = {${bytes}0};\n")
  string(APPEND table "  {\"${f}\", kData${index}, ${size}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND body "}  // namespace\n\nnamespace vlx::platform {\nconst TEmbeddedFile kEmbeddedFiles[] = {\n${table}  {nullptr, nullptr, 0}};\nconst size_t kEmbeddedFileCount = ${index};\n}  // namespace vlx::platform\n")
file(WRITE "${OUT}.tmp" "${body}")
file(COPY_FILE "${OUT}.tmp" "${OUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUT}.tmp")
