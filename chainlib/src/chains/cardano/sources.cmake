chainlib_add_family(NAME cardano
  SOURCES cardano.cpp cardano_address.cpp cardano_refusals.cpp cardano_keys.cpp cardano_legacy.cpp cardano_transaction.cpp cbor.cpp
  REGISTER registerCardanoChains)
