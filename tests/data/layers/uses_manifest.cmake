# Three layers for the tests of cmake/check_layers.cmake with declared uses:
# top uses high only, so its include of low/a.h fails, and it defines a
# member of TDoc outside the document layer.
set(VLX_LAYER_ORDER low high top)
set(VLX_LAYER_USES_low)
set(VLX_LAYER_USES_high low)
set(VLX_LAYER_USES_top high)
set(VLX_LAYER_FILES_low low/a.h low/a.cpp)
set(VLX_LAYER_FILES_high high/b.h high/b.cpp)
set(VLX_LAYER_FILES_top top/c.cpp)
