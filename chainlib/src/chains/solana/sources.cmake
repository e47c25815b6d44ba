chainlib_add_family(NAME solana
  SOURCES sol_message.cpp solana.cpp
  REGISTER registerSolanaChains)
