chainlib_add_family(NAME bitcoin
  SOURCES bitcoin.cpp btc_refusals.cpp btc_transaction.cpp skeleton_check.cpp
  REGISTER registerBitcoinChains)
