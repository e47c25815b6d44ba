// Expected Cardano values computed with cardano-serialization-lib (an independent library).
// Usage: node make-fixtures.mjs [--out DIR]   writes DIR/cardano.json and DIR/answers.json (the
// indexer's answers for the readers, see answers.mjs) (default: ./fixtures)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { entropyToMnemonic, mnemonicToEntropy } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
import { answersText } from './answers.mjs';

const require = createRequire(import.meta.url);
const CSL = require('@emurgo/cardano-serialization-lib-nodejs');
// Byron-legacy (derivation scheme V1) keys and addresses come from cardano-crypto.js.
const legacyLib = require('cardano-crypto.js');

const hex = (b) => Buffer.from(b).toString('hex');
const harden = (n) => 0x80000000 + n;

const phrases = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon '
    + 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon art',
  'eight country switch draw meat scout mystery blade tip drift useless good keep usage title',
  entropyToMnemonic(Uint8Array.from({ length: 24 }, (_, i) => (i * 37 + 11) & 0xff), wordlist),
];

function wallet(phrase) {
  const entropy = mnemonicToEntropy(phrase, wordlist);
  const root = CSL.Bip32PrivateKey.from_bip39_entropy(entropy, new Uint8Array());
  const account = root.derive(harden(1852)).derive(harden(1815)).derive(harden(0));
  const payment = account.derive(0).derive(0);
  const stake = account.derive(2).derive(0);
  const payHash = payment.to_public().to_raw_key().hash();
  const stakeHash = stake.to_public().to_raw_key().hash();
  const base = CSL.BaseAddress.new(1, CSL.Credential.from_keyhash(payHash), CSL.Credential.from_keyhash(stakeHash));
  const enterprise = CSL.EnterpriseAddress.new(1, CSL.Credential.from_keyhash(payHash));
  return {
    mnemonic: phrase,
    entropy: hex(entropy),
    rootKey: hex(root.as_bytes()),
    paymentKey: hex(payment.to_raw_key().as_bytes()),
    paymentChainCode: hex(payment.chaincode()),
    paymentPublicKey: hex(payment.to_public().to_raw_key().as_bytes()),
    stakePublicKey: hex(stake.to_public().to_raw_key().as_bytes()),
    address: base.to_address().to_bech32(),
    enterpriseAddress: enterprise.to_address().to_bech32(),
    _payment: payment,
  };
}

function splitMemo(memo) {
  const bytes = Buffer.from(memo, 'utf8');
  const pieces = [];
  let pos = 0;
  while (pos < bytes.length) {
    let end = Math.min(bytes.length, pos + 64);
    while (end < bytes.length && end > pos && (bytes[end] & 0xc0) === 0x80) end--;
    pieces.push(bytes.subarray(pos, end).toString('utf8'));
    pos = end;
  }
  return pieces;
}

function transaction(w, spec) {
  const inputs = CSL.TransactionInputs.new();
  for (const i of spec.inputs) {
    inputs.add(CSL.TransactionInput.new(CSL.TransactionHash.from_hex(i.txHash), i.index));
  }
  const outputs = CSL.TransactionOutputs.new();
  for (const o of spec.outputs) {
    outputs.add(CSL.TransactionOutput.new(CSL.Address.from_bech32(o.address), CSL.Value.new(CSL.BigNum.from_str(o.lovelace))));
  }
  const body = CSL.TransactionBody.new_tx_body(inputs, outputs, CSL.BigNum.from_str(spec.fee));
  let aux;
  if (spec.memo.trim() !== '') {
    const list = CSL.MetadataList.new();
    for (const piece of splitMemo(spec.memo)) list.add(CSL.TransactionMetadatum.new_text(piece));
    const map = CSL.MetadataMap.new();
    map.insert(CSL.TransactionMetadatum.new_text('msg'), CSL.TransactionMetadatum.new_list(list));
    const general = CSL.GeneralTransactionMetadata.new();
    general.insert(CSL.BigNum.from_str('674'), CSL.TransactionMetadatum.new_map(map));
    aux = CSL.AuxiliaryData.new();
    aux.set_metadata(general);
    body.set_auxiliary_data_hash(CSL.hash_auxiliary_data(aux));
  }
  const fixedBody = CSL.FixedTransactionBody.from_bytes(body.to_bytes());
  const bodyHash = fixedBody.tx_hash();
  const witness = CSL.make_vkey_witness(bodyHash, w._payment.to_raw_key());
  const vkeys = CSL.Vkeywitnesses.new();
  vkeys.add(witness);
  const witnesses = CSL.TransactionWitnessSet.new();
  witnesses.set_vkeys(vkeys);
  const auxBytes = aux ? hex(aux.to_bytes()) : null;
  const auxHash = aux ? hex(CSL.hash_auxiliary_data(aux).to_bytes()) : null;
  const tx = CSL.Transaction.new(body, witnesses, aux);
  const fee = CSL.min_fee(tx, CSL.LinearFee.new(CSL.BigNum.from_str(spec.minFeeA), CSL.BigNum.from_str(spec.minFeeB)));
  return {
    ...spec,
    auxiliaryData: auxBytes,
    auxiliaryDataHash: auxHash,
    body: hex(body.to_bytes()),
    bodyHash: hex(bodyHash.to_bytes()),
    vkey: hex(witness.vkey().public_key().as_bytes()),
    signature: hex(witness.signature().to_bytes()),
    transaction: hex(tx.to_bytes()),
    minFee: fee.to_str(),
  };
}

const wallets = phrases.map(wallet);
const recipient = 'addr1qx2fxv2umyhttkxyxp8x0dlpdt3k6cwng5pxj3jhsydzer3n0d3vllmyqwsx5wktcd8cc3sq835lu7drv2xwl2wywfgse35a3x';
const txs = [
  transaction(wallets[0], {
    name: 'two inputs, memo',
    inputs: [{ txHash: 'ab'.repeat(32), index: 3 }, { txHash: '11'.repeat(32), index: 0 }],
    outputs: [{ address: wallets[0].address, lovelace: '1828603' }, { address: recipient, lovelace: '5000000' }],
    fee: '171397', memo: 'hi', minFeeA: '44', minFeeB: '155381',
  }),
  transaction(wallets[1], {
    name: 'long memo split, enterprise recipient',
    inputs: [{ txHash: '0f'.repeat(32), index: 1 }],
    outputs: [{ address: wallets[1].address, lovelace: '4000000000' }, { address: wallets[0].enterpriseAddress, lovelace: '1000000' }],
    fee: '180000', memo: 'Thanks for lunch! ' + 'ä'.repeat(40) + ' — see you at the Pelko meetup on Friday',
    minFeeA: '44', minFeeB: '155381',
  }),
  transaction(wallets[2], {
    name: 'no memo',
    inputs: [{ txHash: 'fe'.repeat(32), index: 65536 }],
    outputs: [{ address: recipient, lovelace: '2000000' }],
    fee: '168317', memo: '   ', minFeeA: '44', minFeeB: '155381',
  }),
];

// Byron-legacy wallets: key m/0'/0' of the V1 tree, its Daedalus address and a bootstrap witness.
const legacyPhrases = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  entropyToMnemonic(Uint8Array.from({ length: 16 }, (_, i) => (i * 29 + 3) & 0xff), wordlist),
];
const legacy = [];
for (const phrase of legacyPhrases) {
  const root = await legacyLib.mnemonicToRootKeypair(phrase, 1);
  const child = legacyLib.derivePrivate(legacyLib.derivePrivate(root, 0x80000000, 1), 0x80000000, 1);
  const passphrase = await legacyLib.xpubToHdPassphrase(root.subarray(64, 128));
  const address = legacyLib.base58.encode(
    legacyLib.packBootstrapAddress([0x80000000, 0x80000000], child.subarray(64, 128), passphrase, 1, 764824073));
  const bodyHash = CSL.TransactionHash.from_hex(txs[2].bodyHash);
  const key = CSL.LegacyDaedalusPrivateKey.from_bytes(Buffer.concat([child.subarray(0, 64), child.subarray(96, 128)]));
  const witness = CSL.make_daedalus_bootstrap_witness(bodyHash, CSL.ByronAddress.from_base58(address), key);
  legacy.push({
    mnemonic: phrase,
    rootKey: hex(root),
    privateKey: hex(child.subarray(0, 64)),
    publicKey: hex(child.subarray(64, 96)),
    chainCode: hex(child.subarray(96, 128)),
    address,
    witnessBodyHash: txs[2].bodyHash,
    witness: hex(witness.to_bytes()),
  });
}

for (const w of wallets) delete w._payment;
const outIdx = process.argv.indexOf('--out');
const out = outIdx > 0 ? process.argv[outIdx + 1] : 'fixtures';
mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'cardano.json'), JSON.stringify({ wallets, transactions: txs, legacy }, null, 2) + '\n');
writeFileSync(join(out, 'answers.json'), answersText);
