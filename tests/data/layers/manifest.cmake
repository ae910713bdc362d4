# Two layers for the tests of cmake/check_layers.cmake: low includes high in
# low/a.h, high includes only itself and low.
set(VLX_LAYER_ORDER low high)
set(VLX_LAYER_FILES_low low/a.h low/a.cpp)
set(VLX_LAYER_FILES_high high/b.h high/b.cpp)
