# Hyphenation patterns: the Liang patterns that Debian's hyphen-* packages
# install (scripts/install-deps.sh) are converted at build time into the
# ".hyph" form the program reads, into the folder "Spellcheck" of the build
# tree, where the program finds the dictionaries that come with it
# (ProgramDictionaryFolder, foundation/folders.h). A package that is missing
# leaves its language without patterns.

set(VLX_HYPHEN_SOURCE_DIR "/usr/share/hyphen" CACHE PATH "Where the Liang pattern files (.dic) are installed")
set(VLX_DICTIONARY_DIR "${CMAKE_BINARY_DIR}/Spellcheck")

add_executable(vlx_hyph_convert tools/hyph_convert.cpp)

# Source file and the name the program looks for (proofing/spelling.cpp
# lists the languages): every pattern file of the hyphen-* packages (and of
# myspell-et, which carries the Estonian patterns); the other names Debian
# installs are links to these.
set(VLX_HYPHEN_PATTERNS
    "hyph_af_ZA.dic=hyph_af_ZA"
    "hyph_as_IN.dic=hyph_as_IN"
    "hyph_be_BY.dic=hyph_be_BY"
    "hyph_bg_BG.dic=hyph_bg_BG"
    "hyph_bn_IN.dic=hyph_bn_IN"
    "hyph_ca_ES.dic=hyph_ca_ES"
    "hyph_cs_CZ.dic=hyph_cs_CZ"
    "hyph_da_DK.dic=hyph_da_DK"
    "hyph_de_DE.dic=hyph_de_DE"
    "hyph_el_GR.dic=hyph_el_GR"
    "hyph_en_GB.dic=hyph_en_GB"
    "hyph_en_US.dic=hyph_en_US"
    "hyph_es_ES.dic=hyph_es_ES"
    "hyph_et_EE.dic=hyph_et_EE"
    "hyph_fr.dic=hyph_fr_FR"
    "hyph_gl_ES.dic=hyph_gl_ES"
    "hyph_gu_IN.dic=hyph_gu_IN"
    "hyph_hi_IN.dic=hyph_hi_IN"
    "hyph_hr_HR.dic=hyph_hr_HR"
    "hyph_hu_HU.dic=hyph_hu_HU"
    "hyph_id_ID.dic=hyph_id_ID"
    "hyph_is_IS.dic=hyph_is_IS"
    "hyph_it_IT.dic=hyph_it_IT"
    "hyph_kn_IN.dic=hyph_kn_IN"
    "hyph_lt_LT.dic=hyph_lt_LT"
    "hyph_lv_LV.dic=hyph_lv_LV"
    "hyph_ml_IN.dic=hyph_ml_IN"
    "hyph_mn_MN.dic=hyph_mn_MN"
    "hyph_mr_IN.dic=hyph_mr_IN"
    "hyph_nb_NO.dic=hyph_nb_NO"
    "hyph_nl_NL.dic=hyph_nl_NL"
    "hyph_nn_NO.dic=hyph_nn_NO"
    "hyph_or_IN.dic=hyph_or_IN"
    "hyph_pa_IN.dic=hyph_pa_IN"
    "hyph_pl_PL.dic=hyph_pl_PL"
    "hyph_pt_BR.dic=hyph_pt_BR"
    "hyph_pt_PT.dic=hyph_pt_PT"
    "hyph_ro_RO.dic=hyph_ro_RO"
    "hyph_ru_RU.dic=hyph_ru_RU"
    "hyph_sk_SK.dic=hyph_sk_SK"
    "hyph_sl_SI.dic=hyph_sl_SI"
    "hyph_sr-Latn_RS.dic=hyph_sr_Latn_RS"
    "hyph_sr_RS.dic=hyph_sr_RS"
    "hyph_sv_SE.dic=hyph_sv_SE"
    "hyph_ta_IN.dic=hyph_ta_IN"
    "hyph_te_IN.dic=hyph_te_IN"
    "hyph_th_TH.dic=hyph_th_TH"
    "hyph_uk_UA.dic=hyph_uk_UA"
    "hyph_zu_ZA.dic=hyph_zu_ZA")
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
