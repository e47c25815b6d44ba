// Expected Bitcoin-family values computed with independent libraries (bitcoinjs-lib, @scure, @noble).
// Usage: node make-fixtures.mjs [--out DIR]   writes DIR/bitcoin.json (default: ./fixtures)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createRequire } from 'node:module';
import { HDKey } from '@scure/bip32';
import { mnemonicToSeedSync } from '@scure/bip39';
import { secp256k1 } from '@noble/curves/secp256k1';

const require = createRequire(import.meta.url);
const bitcoin = require('bitcoinjs-lib');
const { bech32, bech32m } = require('bech32');
const bs58check = require('bs58check');

const networks = {
  bitcoin: bitcoin.networks.bitcoin,
  litecoin: { messagePrefix: '\x19Litecoin Signed Message:\n', bech32: 'ltc',
    bip32: { public: 0x019da462, private: 0x019d9cfe }, pubKeyHash: 0x30, scriptHash: 0x32, wif: 0xb0 },
  dash: { messagePrefix: '\x19DarkCoin Signed Message:\n', bech32: undefined,
    bip32: { public: 0x0488b21e, private: 0x0488ade4 }, pubKeyHash: 0x4c, scriptHash: 0x10, wif: 0xcc },
};
const paths = { bitcoin: "m/84'/0'/0'/0/0", litecoin: "m/84'/2'/0'/0/0", dash: "m/44'/5'/0'/0/0" };
const hex = (b) => Buffer.from(b).toString('hex');

function keysFor(chain, phrase) {
  const node = HDKey.fromMasterSeed(mnemonicToSeedSync(phrase)).derive(paths[chain]);
  const pubkey = Buffer.from(node.publicKey);
  const pay = chain === 'dash'
    ? bitcoin.payments.p2pkh({ pubkey, network: networks.dash })
    : bitcoin.payments.p2wpkh({ pubkey, network: networks[chain] });
  return { privateKey: hex(node.privateKey), publicKey: hex(pubkey), address: pay.address, script: hex(pay.output) };
}

const phrases = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
  'letter advice cage absurd amount doctor acoustic avoid letter advice cage above',
  'zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong',
  'void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group space point ten exist slush involve unfold',
];

const keys = phrases.map((phrase) => ({
  phrase,
  bitcoin: keysFor('bitcoin', phrase),
  litecoin: keysFor('litecoin', phrase),
  dash: keysFor('dash', phrase),
}));

// Unsigned transactions in the indexer's skeleton shape, with the hashes to sign and our signatures.
const other = keys[1];
const memoText = '=:ETH.ETH:0x52908400098527886E0F7030069857D2E4169EE7:0/1/0:pelko:50 ünï';
function skeletonCase(chain, nInputs, withMemo, version, lockTime, { change = true, toSelf = false } = {}) {
  const me = keys[0][chain];
  const to = toSelf ? me : other[chain];
  const ins = [];
  const prevTxs = {};
  for (let i = 0; i < nInputs; i++) {
    // A real funding transaction, so that its id names it.
    const funding = new bitcoin.Transaction();
    funding.addInput(bitcoin.crypto.sha256(Buffer.from(`${chain}-funding-${i}`)), 0);
    for (let k = 0; k <= i % 3; k++) {
      funding.addOutput(k === i % 3 ? Buffer.from(me.script, 'hex') : Buffer.from('6a', 'hex'), k === i % 3 ? 150000 + 25000 * i : 0);
    }
    const prev = funding.getId();
    prevTxs[prev] = funding.toHex();
    ins.push({ prev_hash: prev, output_index: i % 3, output_value: 150000 + 25000 * i,
      sequence: i === 1 ? 4294967293 : 4294967295, addresses: [me.address], script_type: chain === 'dash' ? 'pay-to-pubkey-hash' : 'pay-to-witness-pubkey-hash' });
  }
  const outs = [{ value: 120000, script: to.script, addresses: [to.address], script_type: chain === 'dash' ? 'pay-to-pubkey-hash' : 'pay-to-witness-pubkey-hash' }];
  if (withMemo) {
    const data = Buffer.from(memoText, 'utf8');
    outs.push({ value: 0, script: hex(bitcoin.script.compile([bitcoin.opcodes.OP_RETURN, data])), addresses: [], script_type: 'null-data', data_hex: hex(data) });
  }
  const total = ins.reduce((s, x) => s + x.output_value, 0);
  const fee = change ? 2260 + 500 * nInputs : total - 120000;
  if (change) outs.push({ value: total - 120000 - fee, script: me.script, addresses: [me.address], script_type: outs[0].script_type });

  const tx = new bitcoin.Transaction();
  tx.version = version;
  tx.locktime = lockTime;
  for (const x of ins) tx.addInput(Buffer.from(x.prev_hash, 'hex').reverse(), x.output_index, x.sequence);
  for (const o of outs) tx.addOutput(Buffer.from(o.script, 'hex'), o.value);
  const scriptCode = bitcoin.payments.p2pkh({ pubkey: Buffer.from(me.publicKey, 'hex') }).output;
  const tosign = ins.map((x, i) => hex(chain === 'dash'
    ? tx.hashForSignature(i, scriptCode, bitcoin.Transaction.SIGHASH_ALL)
    : tx.hashForWitnessV0(i, scriptCode, x.output_value, bitcoin.Transaction.SIGHASH_ALL)));
  const signatures = tosign.map((h) => {
    const der = secp256k1.sign(Buffer.from(h, 'hex'), Buffer.from(keys[0][chain].privateKey, 'hex'), { lowS: true }).toDERHex();
    return chain === 'dash' ? der : der + '01';
  });
  const unsignedId = tx.getId();
  // The transaction the indexer assembles from these signatures, and its id.
  const pubkey = Buffer.from(me.publicKey, 'hex');
  signatures.forEach((sig, i) => {
    const signature = Buffer.from(chain === 'dash' ? sig + '01' : sig, 'hex');
    if (chain === 'dash') tx.setInputScript(i, bitcoin.payments.p2pkh({ signature, pubkey }).input);
    else tx.setWitness(i, [signature, pubkey]);
  });
  return {
    chain, memo: withMemo ? memoText : '', recipient: to.address, amount: 120000,
    skeleton: { tx: { ver: version, lock_time: lockTime, fees: fee, hash: unsignedId, inputs: ins, outputs: outs }, tosign },
    signatures,
    txid: tx.getId(),
    raw: tx.toHex(),
    prevTxs,
  };
}

const sighashes = [
  skeletonCase('bitcoin', 1, false, 1, 0),
  skeletonCase('bitcoin', 3, true, 2, 0),
  skeletonCase('litecoin', 2, true, 1, 0),
  skeletonCase('dash', 1, false, 1, 0),
  skeletonCase('dash', 3, true, 2, 0),
  skeletonCase('bitcoin', 1, false, 2, 0, { toSelf: true }),
  skeletonCase('dash', 1, true, 1, 0, { change: false }),
];

// Address validation table: which chains accept each text.
const prog20 = Buffer.from(keys[0].bitcoin.script.slice(4), 'hex');
const prog32 = bitcoin.crypto.sha256(Buffer.from('program'));
const b32 = (hrp, ver, prog) => bech32.encode(hrp, [ver, ...bech32.toWords(prog)]);
const b32m = (hrp, ver, prog) => bech32m.encode(hrp, [ver, ...bech32m.toWords(prog)]);
const flipLast = (s) => s.slice(0, -1) + (s.endsWith('q') ? 'p' : 'q');
const v = (text, ...chains) => ({ text, valid: chains });
const dashAddr = keys[0].dash.address;
const validation = [
  v(keys[0].bitcoin.address, 'bitcoin'),
  v(keys[0].bitcoin.address.toUpperCase(), 'bitcoin'),
  v(b32('bc', 0, prog32), 'bitcoin'),
  v(keys[0].litecoin.address, 'litecoin'),
  v(b32('ltc', 0, prog32), 'litecoin'),
  v(dashAddr, 'dash'),
  v(keys[3].dash.address, 'dash'),
  v(flipLast(keys[0].bitcoin.address)),
  v(flipLast(keys[0].litecoin.address)),
  v(dashAddr.slice(0, -1) + (dashAddr.endsWith('1') ? '2' : '1')),
  v(keys[0].bitcoin.address.slice(0, 10) + keys[0].bitcoin.address.slice(10).toUpperCase()),
  v(b32m('bc', 0, prog20)),
  v(b32m('ltc', 0, prog20)),
  v(b32m('bc', 1, prog32)),
  v(b32('bc', 1, prog32)),
  v(b32('bc', 0, prog20.subarray(0, 19))),
  v(b32('bc', 0, Buffer.concat([prog20, Buffer.from([1, 2, 3, 4, 5])]))),
  v(b32('tb', 0, prog20)),
  v(bitcoin.payments.p2pkh({ hash: prog20 }).address),
  v(bitcoin.payments.p2sh({ hash: prog20 }).address),
  v(bitcoin.payments.p2pkh({ hash: prog20, network: networks.litecoin }).address),
  v(bitcoin.payments.p2sh({ hash: prog20, network: networks.dash }).address),
  v(bs58check.encode(Buffer.concat([Buffer.from([0x4c]), prog20, Buffer.from([0])]))),
  v(''),
  v(' ' + keys[0].bitcoin.address),
  v('bc1'),
  v('not an address'),
];

const out = JSON.stringify({ keys, sighashes, validation }, null, 1) + '\n';
const at = process.argv.indexOf('--out');
const dir = at > 0 ? process.argv[at + 1] : new URL('./fixtures', import.meta.url).pathname;
mkdirSync(dir, { recursive: true });
writeFileSync(join(dir, 'bitcoin.json'), out);
