# Checks that no file of a layer includes a file of a higher layer. The
# build runs it for each layer (cmake/layers.cmake):
#   cmake -DMANIFEST=<manifest> -DLAYER=<name> -DROOT=<source root>
#         [-DSTAMP=<file>] -P check_layers.cmake
# The manifest names the layers from the lowest up (VLX_LAYER_ORDER) and the
# files of each (VLX_LAYER_FILES_<name>, paths from the root). Every
# offending include is reported; then the script fails. On success it
# touches the stamp file.

include("${MANIFEST}")
list(FIND VLX_LAYER_ORDER "${LAYER}" own)
if(own LESS 0)
  message(FATAL_ERROR "There is no layer named ${LAYER}")
endif()

# The rank of every file's layer, by its path from the root.
set(rank 0)
foreach(name IN LISTS VLX_LAYER_ORDER)
  foreach(f IN LISTS VLX_LAYER_FILES_${name})
    set("rank_of_${f}" ${rank})
  endforeach()
  math(EXPR rank "${rank} + 1")
endforeach()

set(errors 0)
foreach(f IN LISTS VLX_LAYER_FILES_${LAYER})
  file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(NOT DEFINED "rank_of_${included}")
      continue()
    endif()
    set(theirs "${rank_of_${included}}")
    if(theirs GREATER own)
      list(GET VLX_LAYER_ORDER ${theirs} higher)
      message(SEND_ERROR "${f} (layer ${LAYER}) includes ${included} of the higher layer ${higher}")
      math(EXPR errors "${errors} + 1")
    endif()
  endforeach()
endforeach()

if(errors GREATER 0)
  message(FATAL_ERROR "Layer ${LAYER} includes higher layers ${errors} time(s). A layer uses only "
                      "the layers below it; see docs/layers.md for the order and how a lower layer "
                      "reaches a higher one through an interface.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
