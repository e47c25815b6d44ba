# Unity builds: each target's files are compiled eight to a batch. Most of a file's compile time
# went to what every file repeats (reading the precompiled header, instantiating the same
# templates): a file generated from QML took 2.5 s, 0.1 s of it its own; five test files of the
# EVM family 45 s apart and 21 s together.
set(CMAKE_UNITY_BUILD ON)
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)
# In a batch every file is included, and GCC warns of a class that uses a type of its file's
# anonymous namespace (a test's fixture, a pool in a class's Impl) as if the file were a header
# shared between translation units; a batch is one translation unit.
add_compile_options(-Wno-subobject-linkage)

# Files that define file-local names which another file of their target defines too (or that set
# a macro before their includes): each is compiled alone, so that no call can meet another file's
# helper of the same name.
set(PELKO_UNITY_APART
  app/backend/schema/util/base_struct.cpp
  app/backend/supabase/database/row.cpp
  app/custom_code/actions/base_units.cpp
  app/custom_code/actions/password_records.cpp
  app/custom_code/actions/send_transaction.cpp
  app/custom_code/actions/wallet_list.cpp
  app/custom_code/widgets/qr_decoder.cpp
  app/pages/contacts/address_item_model.cpp
  app/pages/contacts/contact_details_model.cpp
  app/pages/contacts/contact_flows.cpp
  app/pages/contacts/contact_form_model.cpp
  app/pages/contacts/contacts_model.cpp
  app/pages/history/history_filter.cpp
  app/pages/history/history_model.cpp
  app/pages/history/transaction_rows.cpp
  app/pages/home/coin_details_model.cpp
  app/pages/home/home_model.cpp
  app/pages/home/home_rows.cpp
  app/pages/onboarding/derivate_model.cpp
  app/pages/onboarding/setup_dialog_desktop_model.cpp
  app/pages/onboarding/setup_password_model.cpp
  app/pages/receive/memo_bottom_sheet_model.cpp
  app/pages/send/desktop/send_dialog_model.cpp
  app/pages/send/transaction_info_model.cpp
  app/pages/settings/delete_data_model.cpp
  app/pages/settings/settings_model.cpp
  app/pages/swap/desktop/swap_desktop_model.cpp
  app/pages/swap/swap_model.cpp
  app/pages/sync/sync_flows.cpp
  app/pages/wallets/confirm_password_model.cpp
  app/pages/wallets/mnemonic_bottom_sheet_model.cpp
  app/pages/wallets/unlock_bottom_sheet_model.cpp
  app/pages/wallets/wallet_actions_model.cpp
  app/pages/wallets/wallet_flows.cpp
  app/payments/proof_search.cpp
  app/platform/file_saver.cpp
  app/platform/file_secure_store.cpp
  app/tests/acceptance/chain_sends_test.cpp
  app/tests/corvane/components/form_fields_test.cpp
  app/tests/corvane/components/screen_rules_test.cpp
  app/tests/corvane/custom_functions/payment_codes_test.cpp
  app/tests/custom_code/actions/account_derivation_test.cpp
  app/tests/custom_code/actions/swap_quotes_test.cpp
  app/tests/custom_code/actions/swap_status_test.cpp
  app/tests/custom_code/actions/wallet_list_test.cpp
  app/tests/pages/contacts/contact_save_test.cpp
  app/tests/pages/contacts/contacts_journey_test.cpp
  app/tests/pages/contacts/contacts_pages_test.cpp
  app/tests/pages/home/home_test.cpp
  app/tests/pages/swap/swap_details_test.cpp
  app/tests/pages/swap/swap_node_test.cpp
  app/tests/pages/swap/swap_page_test.cpp
  app/tests/pages/swap/swap_refusal_words_test.cpp
  app/tests/pages/sync/two_devices_test.cpp
  app/tests/tools/screenshot_contacts.cpp
  app/tests/tools/screenshot_receive.cpp
  app/tests/tools/screenshot_send_desktop.cpp
  app/tests/tools/screenshot_send_entry.cpp
  app/tests/tools/screenshot_swap_desktop.cpp
  chainlib/src/chains/bitcoin/bitcoin.cpp
  chainlib/src/chains/bitcoin/btc_transaction.cpp
  chainlib/src/chains/cardano/cardano.cpp
  chainlib/src/chains/cardano/cardano_address.cpp
  chainlib/src/chains/cardano/cardano_keys.cpp
  chainlib/src/chains/cardano/cardano_legacy.cpp
  chainlib/src/chains/cardano/cbor.cpp
  chainlib/src/chains/chain.cpp
  chainlib/src/chains/cosmos/cosmos_specs.cpp
  chainlib/src/chains/cosmos/cosmos_tx.cpp
  chainlib/src/chains/evm/erc20.cpp
  chainlib/src/chains/evm/ethereum.cpp
  chainlib/src/chains/evm/evm_sender.cpp
  chainlib/src/chains/solana/sol_message.cpp
  chainlib/src/chains/solana/solana.cpp
  chainlib/src/swaps/maya/maya_swaps.cpp
  chainlib/src/swaps/swap_types.cpp
  chainlib/src/utils/hash.cpp
  chainlib/src/utils/hd.cpp
  chainlib/src/utils/secp256k1.cpp
  chainlib/src/utils/units.cpp
  chainlib/tests/evm/evm_cancel_test.cpp
  chainlib/tests/evm/evm_settle_test.cpp
  chainlib/tests/swaps/maya_swaps_test.cpp
  chainlib/tests/swaps/swap_payment_test.cpp
  chainlib/tests/swaps/uniswap_anvil_test.cpp
  chainlib/tests/swaps/uniswap_test.cpp
  tools/local-backend/tests/hostile_input_test.cpp)

# pelko_unity_apart(dir): marks those files in every target under dir, once all are defined.
function(pelko_unity_apart dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(sources ${target} SOURCES)
    get_target_property(source_dir ${target} SOURCE_DIR)
    foreach(source IN LISTS sources)
      cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${source_dir} NORMALIZE OUTPUT_VARIABLE path)
      cmake_path(RELATIVE_PATH path BASE_DIRECTORY ${PROJECT_SOURCE_DIR} OUTPUT_VARIABLE relative)
      if(relative IN_LIST PELKO_UNITY_APART)
        set_source_files_properties(${path} TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    pelko_unity_apart(${subdir})
  endforeach()
endfunction()
