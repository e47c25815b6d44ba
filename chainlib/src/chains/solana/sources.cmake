chainlib_add_family(NAME solana
  SOURCES sol_message.cpp sol_refusals.cpp solana.cpp
  REGISTER registerSolanaChains)
