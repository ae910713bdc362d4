# Controls know no document: no file of ui/framework/ may include a file of
# the document model, its layout, the file formats, the editing operations,
# proofing or export. Run as a test: cmake -DROOT=<source root> -P this file.
file(GLOB_RECURSE files "${ROOT}/ui/framework/*.h" "${ROOT}/ui/framework/*.cpp")
set(bad "")
foreach(f IN LISTS files)
  file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"(document|formats|editing|proofing|export)/")
  foreach(line IN LISTS lines)
    file(RELATIVE_PATH rel "${ROOT}" "${f}")
    string(APPEND bad "${rel}: ${line}\n")
  endforeach()
endforeach()
if(bad)
  message(FATAL_ERROR "The window framework includes document files:\n${bad}")
endif()
