chainlib_add_family(NAME radix
  SOURCES radix.cpp
  REGISTER registerRadixChains)
