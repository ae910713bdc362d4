# Hyphenation patterns: the Liang patterns that Debian's hyphen-* packages
# install (scripts/install-deps.sh) are converted at build time into the
# ".hyph" form the program reads, into the folder "Spellcheck" of the build
# tree, where the program finds the dictionaries that come with it
# (ProgramDictionaryFolder, foundation/folders.h). A package that is missing
# leaves its language without patterns.

set(VLX_HYPHEN_SOURCE_DIR "/usr/share/hyphen" CACHE PATH "Where the Liang pattern files (.dic) are installed")
set(VLX_DICTIONARY_DIR "${CMAKE_BINARY_DIR}/Spellcheck")

add_executable(vlx_hyph_convert tools/hyph_convert.cpp)

# Source file and the name the program looks for.
set(VLX_HYPHEN_PATTERNS
    "hyph_en_US.dic=hyph_en_US"
    "hyph_en_GB.dic=hyph_en_GB"
    "hyph_de_DE.dic=hyph_de_DE"
    "hyph_fr.dic=hyph_fr_FR")
set(VLX_HYPHEN_OUTPUTS "")
foreach(pair IN LISTS VLX_HYPHEN_PATTERNS)
  string(REPLACE "=" ";" parts "${pair}")
  list(GET parts 0 source)
  list(GET parts 1 name)
  set(input "${VLX_HYPHEN_SOURCE_DIR}/${source}")
  set(output "${VLX_DICTIONARY_DIR}/${name}.hyph")
  if(NOT EXISTS "${input}")
    message(WARNING "${input} is missing (scripts/install-deps.sh installs it): no ${name} hyphenation")
    continue()
  endif()
  add_custom_command(
    OUTPUT "${output}"
    COMMAND ${CMAKE_COMMAND} -E make_directory "${VLX_DICTIONARY_DIR}"
    COMMAND vlx_hyph_convert "${input}" "${output}"
    DEPENDS vlx_hyph_convert "${input}"
    COMMENT "Converting the hyphenation patterns ${source}"
    VERBATIM)
  list(APPEND VLX_HYPHEN_OUTPUTS "${output}")
endforeach()
add_custom_target(vellumix_hyphenation ALL DEPENDS ${VLX_HYPHEN_OUTPUTS})
