# Uniswap V3 swap provider.
chainlib_add_family(NAME uniswap SOURCES uniswap.cpp)
