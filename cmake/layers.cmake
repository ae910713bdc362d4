# The program's layers (docs/layers.md). Each layer is a static library,
# vellumix_<name>, that declares the layers it uses (USES), as a library
# declares its link components; a file of a layer may include only files of
# its own layer and of the layers it uses, never those of a higher layer or
# of a lower one it does not declare.
#
# The build enforces this. All layers share the source root as include root
# (includes read "foundation/list.h" everywhere), so the compiler alone would
# accept any include; instead, before a layer's library is built, the
# custom command vellumix_<name>_includes runs cmake/check_layers.cmake over
# every source and header of the layer, and an include the layer may not
# make stops the build, naming the file, the included file and both layers.
# The same check holds the folder rules (vlx_folder_uses,
# vlx_separate_folders) and refuses a definition of a member of the
# document class (TDoc::) outside the document layer.
# The manifest that tells the check which layer owns which file is written
# at configure time by vlx_write_layer_manifest, which also makes sure that
# every source file of the program folders belongs to exactly one layer.

set(VLX_LAYER_DIR "${CMAKE_BINARY_DIR}/layers")
set(VLX_LAYER_MANIFEST "${VLX_LAYER_DIR}/manifest.cmake")
set_property(GLOBAL PROPERTY VLX_LAYER_ORDER "")
set_property(GLOBAL PROPERTY VLX_FOLDER_RULES "")
set_property(GLOBAL PROPERTY VLX_SEPARATE_GROUPS "")

# vlx_add_layer(<name> [TREES <dir>...] [FOLDERS <dir>...] [EXCLUDE <unit>...]
#               [FILES <file>...] [EXTRA_SOURCES <file>...] [USES <layer>...])
# The layer's files: the sources and headers anywhere below each TREES
# folder and directly in each FOLDERS folder, without the units (file names
# without extension) after EXCLUDE, plus FILES (paths from the source root).
# EXTRA_SOURCES (generated sources) are compiled into the library but not
# checked. USES names every layer the layer's files may include and the
# library links; each must have been added before.
function(vlx_add_layer name)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "TREES;FOLDERS;EXCLUDE;FILES;EXTRA_SOURCES;USES")
  set(found "")
  foreach(dir IN LISTS arg_TREES)
    file(GLOB_RECURSE tree CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}"
         "${CMAKE_SOURCE_DIR}/${dir}/*.h" "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND found ${tree})
  endforeach()
  foreach(dir IN LISTS arg_FOLDERS)
    file(GLOB folder CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}"
         "${CMAKE_SOURCE_DIR}/${dir}/*.h" "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    list(APPEND found ${folder})
  endforeach()
  set(files "")
  foreach(f IN LISTS found)
    get_filename_component(unit "${f}" NAME_WE)
    if(NOT unit IN_LIST arg_EXCLUDE)
      list(APPEND files "${f}")
    endif()
  endforeach()
  foreach(f IN LISTS arg_FILES)
    if(NOT EXISTS "${CMAKE_SOURCE_DIR}/${f}")
      message(FATAL_ERROR "Layer ${name}: ${f} does not exist")
    endif()
    list(APPEND files "${f}")
  endforeach()
  list(SORT files)

  set(sources "")
  set(paths "")
  foreach(f IN LISTS files)
    list(APPEND paths "${CMAKE_SOURCE_DIR}/${f}")
    if(f MATCHES "\\.cpp$")
      list(APPEND sources "${CMAKE_SOURCE_DIR}/${f}")
    endif()
  endforeach()

  get_property(order GLOBAL PROPERTY VLX_LAYER_ORDER)
  foreach(used IN LISTS arg_USES)
    if(NOT used IN_LIST order)
      message(FATAL_ERROR "Layer ${name} uses ${used}, which is not a layer added before it")
    endif()
  endforeach()

  set(target vellumix_${name})
  add_library(${target} STATIC ${sources} ${arg_EXTRA_SOURCES})
  target_include_directories(${target} PUBLIC ${CMAKE_SOURCE_DIR})
  foreach(used IN LISTS arg_USES)
    target_link_libraries(${target} PUBLIC vellumix_${used})
  endforeach()

  set(stamp "${VLX_LAYER_DIR}/${name}.checked")
  add_custom_command(
    OUTPUT "${stamp}"
    COMMAND ${CMAKE_COMMAND} -DMANIFEST=${VLX_LAYER_MANIFEST} -DLAYER=${name} -DROOT=${CMAKE_SOURCE_DIR}
            -DSTAMP=${stamp} -P ${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake
    DEPENDS ${paths} "${VLX_LAYER_MANIFEST}" "${CMAKE_SOURCE_DIR}/cmake/check_layers.cmake"
    COMMENT "Checking the includes of layer ${name}"
    VERBATIM)
  add_custom_target(${target}_includes DEPENDS "${stamp}")
  add_dependencies(${target} ${target}_includes)

  set_property(GLOBAL APPEND PROPERTY VLX_LAYER_ORDER ${name})
  set_property(GLOBAL PROPERTY VLX_LAYER_FILES_${name} "${files}")
  set_property(GLOBAL PROPERTY VLX_LAYER_USES_${name} "${arg_USES}")
endfunction()

# vlx_folder_uses(<folder> USES <layer or folder>...)
# Narrows what the files below a folder may include: files below the folder
# itself and of the listed layers, or below the listed folders. The folder
# need not exist yet: the rule waits for its files.
function(vlx_folder_uses folder)
  cmake_parse_arguments(PARSE_ARGV 1 arg "" "" "USES")
  set_property(GLOBAL APPEND PROPERTY VLX_FOLDER_RULES ${folder})
  string(MAKE_C_IDENTIFIER "${folder}" id)
  set_property(GLOBAL PROPERTY VLX_FOLDER_USES_${id} "${arg_USES}")
endfunction()

# vlx_separate_folders(<group> <folder>...)
# No file below one of the folders includes a file below another of them.
function(vlx_separate_folders group)
  set_property(GLOBAL APPEND PROPERTY VLX_SEPARATE_GROUPS ${group})
  set_property(GLOBAL PROPERTY VLX_SEPARATE_${group} "${ARGN}")
endfunction()

# vlx_write_layer_manifest(<program folder>...)
# Writes the manifest (the layers from the lowest up, the files and uses of
# each, and the folder rules) after checking that every source and header
# below the program folders belongs to exactly one layer.
function(vlx_write_layer_manifest)
  get_property(order GLOBAL PROPERTY VLX_LAYER_ORDER)
  set(claimed "")
  set(text "# Written by cmake/layers.cmake: the layers, lowest first, their files and uses.\n")
  string(REPLACE ";" " " orderText "${order}")
  string(APPEND text "set(VLX_LAYER_ORDER ${orderText})\n")
  foreach(name IN LISTS order)
    get_property(files GLOBAL PROPERTY VLX_LAYER_FILES_${name})
    get_property(uses GLOBAL PROPERTY VLX_LAYER_USES_${name})
    string(REPLACE ";" " " usesText "${uses}")
    string(APPEND text "set(VLX_LAYER_USES_${name} ${usesText})\n")
    string(APPEND text "set(VLX_LAYER_FILES_${name}\n")
    foreach(f IN LISTS files)
      if(f IN_LIST claimed)
        message(FATAL_ERROR "${f} is given to more than one layer")
      endif()
      list(APPEND claimed "${f}")
      string(APPEND text "  ${f}\n")
    endforeach()
    string(APPEND text ")\n")
  endforeach()

  get_property(rules GLOBAL PROPERTY VLX_FOLDER_RULES)
  string(REPLACE ";" " " rulesText "${rules}")
  string(APPEND text "set(VLX_FOLDER_RULES ${rulesText})\n")
  foreach(folder IN LISTS rules)
    string(MAKE_C_IDENTIFIER "${folder}" id)
    get_property(uses GLOBAL PROPERTY VLX_FOLDER_USES_${id})
    string(REPLACE ";" " " usesText "${uses}")
    string(APPEND text "set(VLX_FOLDER_USES_${id} ${usesText})\n")
  endforeach()
  get_property(groups GLOBAL PROPERTY VLX_SEPARATE_GROUPS)
  string(REPLACE ";" " " groupsText "${groups}")
  string(APPEND text "set(VLX_SEPARATE_GROUPS ${groupsText})\n")
  foreach(group IN LISTS groups)
    get_property(folders GLOBAL PROPERTY VLX_SEPARATE_${group})
    string(REPLACE ";" " " foldersText "${folders}")
    string(APPEND text "set(VLX_SEPARATE_${group} ${foldersText})\n")
  endforeach()

  foreach(dir IN LISTS ARGN)
    file(GLOB_RECURSE all CONFIGURE_DEPENDS LIST_DIRECTORIES false RELATIVE "${CMAKE_SOURCE_DIR}"
         "${CMAKE_SOURCE_DIR}/${dir}/*.h" "${CMAKE_SOURCE_DIR}/${dir}/*.cpp")
    foreach(f IN LISTS all)
      if(NOT f IN_LIST claimed)
        message(FATAL_ERROR "${f} belongs to no layer: give it to one in CMakeLists.txt")
      endif()
    endforeach()
  endforeach()

  file(CONFIGURE OUTPUT "${VLX_LAYER_MANIFEST}" CONTENT "${text}" @ONLY)
endfunction()
