# Checks the includes of one layer. The build runs it for each layer
# (cmake/layers.cmake):
#   cmake -DMANIFEST=<manifest> -DLAYER=<name> -DROOT=<source root>
#         [-DSTAMP=<file>] -P check_layers.cmake
# The manifest names the layers from the lowest up (VLX_LAYER_ORDER), the
# files of each (VLX_LAYER_FILES_<name>, paths from the root) and the layers
# each uses (VLX_LAYER_USES_<name>; a layer without that list uses every
# layer below it). A file may include files of its own layer and of the
# layers it uses. Folder rules narrow that further: a folder of
# VLX_FOLDER_RULES includes only itself and what VLX_FOLDER_USES_<folder id>
# names (layers or folders), and no folder of a group of
# VLX_SEPARATE_GROUPS includes another of its group. A source of a layer
# other than "document" that defines a member of TDoc fails too. Every offence is reported; then the
# script fails. On success it touches the stamp file.

cmake_minimum_required(VERSION 3.25)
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

# The layers this one may include.
if(DEFINED VLX_LAYER_USES_${LAYER})
  set(allowed ${LAYER} ${VLX_LAYER_USES_${LAYER}})
else()
  list(SUBLIST VLX_LAYER_ORDER 0 ${own} allowed)
  list(APPEND allowed ${LAYER})
endif()

# Whether path lies below one of the folders; the folder found in "var".
function(folder_of path folders var)
  set(${var} "" PARENT_SCOPE)
  foreach(folder IN LISTS folders)
    string(LENGTH "${folder}/" n)
    string(SUBSTRING "${path}" 0 ${n} head)
    if(head STREQUAL "${folder}/")
      set(${var} "${folder}" PARENT_SCOPE)
      return()
    endif()
  endforeach()
endfunction()

set(errors 0)
foreach(f IN LISTS VLX_LAYER_FILES_${LAYER})
  folder_of("${f}" "${VLX_FOLDER_RULES}" ruled)
  set(ruleUses "")
  if(ruled)
    string(MAKE_C_IDENTIFIER "${ruled}" id)
    set(ruleUses ${VLX_FOLDER_USES_${id}})
  endif()
  set(groupFolder "")
  set(groupFolders "")
  foreach(group IN LISTS VLX_SEPARATE_GROUPS)
    folder_of("${f}" "${VLX_SEPARATE_${group}}" found)
    if(found)
      set(groupFolder "${found}")
      set(groupFolders ${VLX_SEPARATE_${group}})
      break()
    endif()
  endforeach()

  file(STRINGS "${ROOT}/${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
  foreach(line IN LISTS lines)
    string(REGEX REPLACE "^[ \t]*#[ \t]*include[ \t]*\"([^\"]*)\".*$" "\\1" included "${line}")
    if(NOT DEFINED "rank_of_${included}")
      continue()
    endif()
    set(theirs "${rank_of_${included}}")
    list(GET VLX_LAYER_ORDER ${theirs} other)
    if(theirs GREATER own)
      message(SEND_ERROR "${f} (layer ${LAYER}) includes ${included} of the higher layer ${other}")
      math(EXPR errors "${errors} + 1")
      continue()
    endif()
    if(NOT other IN_LIST allowed)
      message(SEND_ERROR "${f} (layer ${LAYER}) includes ${included} of the layer ${other}, "
                         "which ${LAYER} does not use")
      math(EXPR errors "${errors} + 1")
      continue()
    endif()
    if(ruled)
      folder_of("${included}" "${ruled};${ruleUses}" inFolder)
      if(NOT inFolder AND NOT other IN_LIST ruleUses)
        message(SEND_ERROR "${f} (folder ${ruled}/) includes ${included}; the folder uses only "
                           "itself and: ${ruleUses}")
        math(EXPR errors "${errors} + 1")
        continue()
      endif()
    endif()
    if(groupFolder)
      folder_of("${included}" "${groupFolders}" theirFolder)
      if(theirFolder AND NOT theirFolder STREQUAL groupFolder)
        message(SEND_ERROR "${f} (folder ${groupFolder}/) includes ${included} of the folder "
                           "${theirFolder}/; neither includes the other")
        math(EXPR errors "${errors} + 1")
      endif()
    endif()
  endforeach()

  # Members of the document class are defined in the document layer.
  if(NOT LAYER STREQUAL "document" AND f MATCHES "\\.cpp$")
    file(STRINGS "${ROOT}/${f}" defs REGEX "^([A-Za-z_][^(]*[ *&])?TDoc::~?[A-Za-z_][A-Za-z0-9_]*[ \t]*\\(")
    foreach(def IN LISTS defs)
      message(SEND_ERROR "${f} (layer ${LAYER}) defines a member of TDoc outside the document layer: ${def}")
      math(EXPR errors "${errors} + 1")
    endforeach()
  endif()
endforeach()

if(errors GREATER 0)
  message(FATAL_ERROR "Layer ${LAYER} breaks the layer rules ${errors} time(s). A layer uses only "
                      "the layers it declares below it; see docs/layers.md for the order, the folder "
                      "rules and how a lower layer reaches a higher one through an interface.")
endif()
if(STAMP)
  file(TOUCH "${STAMP}")
endif()
