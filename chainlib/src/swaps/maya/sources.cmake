# Swap front and the Maya/THORChain providers (Uniswap joins from ../uniswap/sources.cmake).
chainlib_add_family(NAME swaps
  SOURCES
    ../swap_types.cpp
    ../swap_failure.cpp
    ../swapper_class.cpp
    maya_swaps.cpp)
