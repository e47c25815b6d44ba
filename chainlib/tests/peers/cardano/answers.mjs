// Blockfrost answers as the indexer gives them, for the readers' tests: mainnet answers from the
// provider's own API test suite (blockfrost-tests, its mainnet fixtures) and the documented example
// answers of blockfrost.dev, their facts copied as published. make-fixtures.mjs writes them as
// answers.json.

const utxoAddress =
  'addr1q8zsjx7vxkl4esfejafhxthyew8c54c9ch95gkv3nz37sxrc9ty742qncmffaesxqarvqjmxmy36d9aht2duhmhvekgq3jd3w2';
const summitToken = 'd436d9f6b754582f798fe33f4bed12133d47493f78b944b9cc55fd1853756d6d69744c6f64676534393539';
const utxo = (index, amount) => ({
  address: utxoAddress,
  tx_hash: '619c90076e587b000856cc1a0830c45a51ec6ba9f8f8fb00dc9f4406b06ccf72',
  tx_index: index,
  output_index: index,
  amount,
  block: '181f6b0368066e245e9510414d928f78a7ed73da33ffb2657103937275f8bb3d',
  data_hash: null,
  inline_datum: null,
  reference_script_hash: null,
});

const answers = {
  // blockfrost.dev, GET /addresses/{address}/total
  addressTotal: {
    address: 'addr1qxqs59lphg8g6qndelq8xwqn60ag3aeyfcp33c2kdp46a09re5df3pzwwmyq946axfcejy5n4x0y99wqpgtp2gd0k09qsgy6pz',
    received_sum: [
      { unit: 'lovelace', quantity: '42000000' },
      { unit: 'b0d07d45fe9514f80213f4020e5a61241458be626841cde717cb38a76e7574636f696e', quantity: '12' },
    ],
    sent_sum: [
      { unit: 'lovelace', quantity: '42000000' },
      { unit: 'b0d07d45fe9514f80213f4020e5a61241458be626841cde717cb38a76e7574636f696e', quantity: '12' },
    ],
    tx_count: 12,
  },
  // blockfrost-tests, addresses/:address/utxos "BF address - used" (mainnet)
  addressUtxos: {
    address: utxoAddress,
    answer: [
      utxo(0, [{ unit: 'lovelace', quantity: '1000000' }]),
      utxo(1, [{ unit: 'lovelace', quantity: '1185250' }, { unit: summitToken, quantity: '1' }]),
      utxo(2, [{ unit: 'lovelace', quantity: '1572116' }]),
    ],
  },
  // blockfrost-tests, epochs/:number/parameters (mainnet, Conway era; cost models left out)
  parameters: {
    min_fee_a: 44, min_fee_b: 155381, max_block_size: 90112, max_tx_size: 16384, max_block_header_size: 1100,
    key_deposit: '2000000', pool_deposit: '500000000', e_max: 18, n_opt: 500, a0: 0.3, rho: 0.003, tau: 0.2,
    decentralisation_param: 0, extra_entropy: null, protocol_major_ver: 10, protocol_minor_ver: 0,
    min_utxo: '4310', min_pool_cost: '170000000', price_mem: 0.0577, price_step: 0.0000721,
    max_tx_ex_mem: '16500000', max_tx_ex_steps: '10000000000', max_block_ex_mem: '72000000',
    max_block_ex_steps: '20000000000', max_val_size: '5000', collateral_percent: 150, max_collateral_inputs: 3,
    coins_per_utxo_size: '4310', coins_per_utxo_word: '4310', pvt_motion_no_confidence: 0.51,
    pvt_committee_normal: 0.51, pvt_committee_no_confidence: 0.51, pvt_hard_fork_initiation: 0.51,
    dvt_motion_no_confidence: 0.67, dvt_committee_normal: 0.67, dvt_committee_no_confidence: 0.6,
    dvt_update_to_constitution: 0.75, dvt_hard_fork_initiation: 0.6, dvt_p_p_network_group: 0.67,
    dvt_p_p_economic_group: 0.67, dvt_p_p_technical_group: 0.67, dvt_p_p_gov_group: 0.75,
    dvt_treasury_withdrawal: 0.67, committee_min_size: '7', committee_max_term_length: '146',
    gov_action_lifetime: '6', gov_action_deposit: '100000000000', drep_deposit: '500000000', drep_activity: '20',
    pvtpp_security_group: 0.51, pvt_p_p_security_group: 0.51, min_fee_ref_script_cost_per_byte: 15,
  },
  // blockfrost-tests, blocks/:hash_or_number "generic shelley", as /blocks/latest gives it (no next
  // block yet)
  block: {
    time: 1613643972,
    op_cert: '2c48f00023593bc9eee263f9fddd041ab97fbb8d5d03599bd7244c0311c896bb',
    op_cert_counter: '4',
    height: 5358023,
    hash: '7474d633ece405cec979714186a72b5a1221cebf356831dbe568aaa1f6c3b077',
    slot: 22077681,
    epoch: 248,
    epoch_slot: 304881,
    slot_leader: 'pool16agnvfan65ypnswgg6rml52lqtcqe5guxltexkn82sqgj2crqtx',
    size: 21024,
    tx_count: 34,
    output: '4474558317275',
    fees: '7020802',
    block_vrf: 'vrf_vk1maculfw24mfcn6dfzrl4rywxalwgayqknrqzyx9lcaxhml92pj6sra9lu5',
    previous_block: '9d90217454fd83aa14f22a7d03cc7472101f90f94816b5a546dc973f01c4defe',
    next_block: null,
    confirmations: 0,
  },
  // blockfrost-tests, txs/:tx "generic shelley tx with huge size" (mainnet)
  transaction: {
    hash: '28172ea876c3d1e691284e5179fae2feb3e69d7d41e43f8023dc380115741026',
    block: 'e6369fee087d31192016b1659f1c381e9fc4925339278a4eef6f340c96c1947f',
    block_height: 5040611,
    block_time: 1607216827,
    slot: 15650536,
    index: 0,
    output_amount: [{ unit: 'lovelace', quantity: '701374004958' }],
    fees: '874781',
    deposit: '0',
    size: 16346,
    invalid_before: null,
    invalid_hereafter: '15657684',
    utxo_count: 80,
    withdrawal_count: 0,
    mir_cert_count: 0,
    delegation_count: 0,
    stake_cert_count: 0,
    pool_update_count: 0,
    pool_retire_count: 0,
    asset_mint_or_burn_count: 0,
    redeemer_count: 0,
    valid_contract: true,
  },
  // blockfrost-tests, txs/:tx/utxos "alonzo tx with a script" (mainnet): outputs with the
  // transaction that consumed them
  transactionOutputs: {
    hash: '7ec5dd9f2fdd33b73786106b95be7737f6de5d53bb5e7b0610d1b9e947474d3c',
    inputs: [
      {
        address: 'addr1vyrrp6xxxtju3ts2sjdgv0smvw9eph5n28gsjf8d8e827gqutvkft',
        amount: [{ unit: 'lovelace', quantity: '41498201' }],
        tx_hash: '580818d2156a04626134b35be864a01d8de35916c4f09a6f4900fc2abf23f01b',
        output_index: 0,
        data_hash: null,
        inline_datum: null,
        reference_script_hash: null,
        collateral: false,
        reference: false,
      },
    ],
    outputs: [
      {
        address: 'addr1vyrrp6xxxtju3ts2sjdgv0smvw9eph5n28gsjf8d8e827gqutvkft',
        amount: [{ unit: 'lovelace', quantity: '40918950' }],
        output_index: 0,
        data_hash: null,
        consumed_by_tx: '0844843106ecf1f663da8a2086c1571fd274ce26e93221dcaa89cb520a53d94e',
        inline_datum: null,
        collateral: false,
        reference_script_hash: null,
      },
      {
        address: 'addr1w83yy69vkawcvya7eamsy7upqq5dzlrhd77m3myhkznfhrszj6emw',
        amount: [
          { unit: 'lovelace', quantity: '2000000' },
          { unit: 'c9aef063a35905d41b7c067a74cdf1efc495c80c45bdba2622ff11d843334e6f64654e4654', quantity: '1' },
        ],
        output_index: 1,
        consumed_by_tx: '0844843106ecf1f663da8a2086c1571fd274ce26e93221dcaa89cb520a53d94e',
        data_hash: '050ea97a52053abb1612489fbe7ad18414122e7f43df26f51ff3fa0b16d90ac9',
        inline_datum: null,
        collateral: false,
        reference_script_hash: null,
      },
    ],
  },
  // blockfrost.dev, GET /addresses/{address}/utxos: the documented outputs that carry a reference
  // script (one with a datum hash, one with an inline datum)
  addressUtxosWithScript: {
    address: 'addr1w8qmxkacjdffxah0l3qg8hq2pmvs58q8lcy42zy9kda2ylc6dy5r4',
    answer: [
      {
        address: 'addr1w8qmxkacjdffxah0l3qg8hq2pmvs58q8lcy42zy9kda2ylc6dy5r4',
        tx_hash: '1a0570af966fb355a7160e4f82d5a80b8681b7955f5d44bec0dce628516157f0',
        output_index: 0,
        amount: [
          { unit: 'lovelace', quantity: '42000000' },
          { unit: 'b0d07d45fe9514f80213f4020e5a61241458be626841cde717cb38a76e7574636f696e', quantity: '12' },
        ],
        block: '7eb8e27d18686c7db9a18f8bbcfe34e3fed6e047afaa2d969904d15e934847e6',
        data_hash: '9e478573ab81ea7a8e31891ce0648b81229f408d596a3483e6f4f9b92d3cf710',
        inline_datum: null,
        reference_script_hash: '13a3efd825703a352a8f71f4e2758d08c28c564e8dfcce9f77776ad1',
      },
      {
        address: 'addr1w8qmxkacjdffxah0l3qg8hq2pmvs58q8lcy42zy9kda2ylc6dy5r4',
        tx_hash: '39a7a284c2a0948189dc45dec670211cd4d72f7b66c5726c08d9b3df11e44d58',
        output_index: 2,
        amount: [{ unit: 'lovelace', quantity: '729235000' }],
        block: '953f1b80eb7c11a7ffcd67cbd4fde66e824a451aca5a4065725e5174b81685b7',
        data_hash: null,
        inline_datum: '19a6aa',
        reference_script_hash: '13a3efd825703a352a8f71f4e2758d08c28c564e8dfcce9f77776ad1',
      },
    ],
  },
  // blockfrost.dev, GET /scripts/{script_hash}
  script: {
    script_hash: '13a3efd825703a352a8f71f4e2758d08c28c564e8dfcce9f77776ad1',
    type: 'plutusV1',
    serialised_size: 3119,
  },
  // blockfrost-tests, the not-found error
  notFound: { status_code: 404, error: 'Not Found', message: 'The requested component has not been found.' },
};

export const answersText = JSON.stringify(answers, null, 2) + '\n';
