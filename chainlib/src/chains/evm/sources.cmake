# EVM chains (ether, BNB) and the ERC-20 tokens on them.
chainlib_add_family(NAME evm
  SOURCES
    utils/evm_types.cpp
    utils/rlp.cpp
    utils/abi.cpp
    utils/evm_address.cpp
    utils/evm_transaction.cpp
    evm_chains.cpp
    eth_error_dictionary.cpp
    eth_rpc.cpp
    evm_sender.cpp
    ethereum.cpp
    erc20.cpp
    register_evm_chains.cpp
  REGISTER registerEvmChains)
