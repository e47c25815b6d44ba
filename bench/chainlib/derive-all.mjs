// The peer side of BM_AllChainsSeedOnce: the keys of all twenty chain objects from one phrase with
// the npm libraries, the seed once per phrase, alternating a 12- and a 24-word phrase:
// secp256k1 chains through @scure/bip32 plus their address hash (HASH160 or Keccak-256), Ed25519
// chains through SLIP-10 (micro-key-producer), Cardano's Icarus master key (PBKDF2-HMAC-SHA512,
// 4096 rounds over the entropy; its further Ed25519-BIP32 steps are left out, which favours the
// peer). Address text encodings are left out on this side too.
// Usage: node derive-all.mjs <peers project dir> [seconds] [js|native]
//   js:     PBKDF2 in JavaScript (@scure/bip39, @noble/hashes), as the npm peers compute it
//   native: the same with node:crypto's PBKDF2 (OpenSSL) for the seed and the Icarus key
// Prints {"perOpMicros": CPU microseconds per phrase, ...}.
import { createRequire } from 'node:module';
import { pbkdf2Sync } from 'node:crypto';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const peers = process.argv[2];
const seconds = Number(process.argv[3] || 3);
const mode = process.argv[4] || 'js';
const require = createRequire(join(peers, 'package.json'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { mnemonicToSeedSync, mnemonicToEntropy } = await load('@scure/bip39');
const { wordlist } = await load('@scure/bip39/wordlists/english');
const { HDKey } = await load('@scure/bip32');
const { HDKey: Slip10 } = await load('micro-key-producer/slip10.js');
const { pbkdf2 } = await load('@noble/hashes/pbkdf2');
const { sha512 } = await load('@noble/hashes/sha512');
const { sha256 } = await load('@noble/hashes/sha256');
const { ripemd160 } = await load('@noble/hashes/ripemd160');
const { keccak_256 } = await load('@noble/hashes/sha3');

const phrases = [
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
  'legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth ' +
    'useful legal winner thank year wave sausage worth title',
];
// Factory names in table order with their scheme and path.
const chains = [
  ['ethereum', 'evm', "m/44'/60'/0'/0/0"], ['arbitrum_eth', 'evm', "m/44'/60'/0'/0/0"],
  ['bitcoin', 'btc', "m/84'/0'/0'/0/0"], ['litecoin', 'btc', "m/84'/2'/0'/0/0"], ['dash', 'btc', "m/44'/5'/0'/0/0"],
  ['solana', 'ed', "m/44'/501'/0'"], ['binance', 'evm', "m/44'/60'/0'/0/0"],
  ['maya', 'btc', "m/44'/931'/0'/0/0"], ['maya_token', 'btc', "m/44'/931'/0'/0/0"], ['thor', 'btc', "m/44'/931'/0'/0/0"],
  ['kujira', 'btc', "m/44'/118'/0'/0/0"], ['usk', 'btc', "m/44'/118'/0'/0/0"],
  ['arbitrum', 'evm', "m/44'/60'/0'/0/0"], ['usdc', 'evm', "m/44'/60'/0'/0/0"], ['pelko', 'evm', "m/44'/60'/0'/0/0"],
  ['pelko_bsc', 'evm', "m/44'/60'/0'/0/0"], ['pelko_spl', 'ed', "m/44'/501'/0'"], ['usdt', 'evm', "m/44'/60'/0'/0/0"],
  ['radix', 'ed', "m/44'/1022'/1'/525'/1460'/0'"], ['cardano', 'ada', ''],
];
const seedOf = (phrase) => mode === 'native'
  ? pbkdf2Sync(phrase.normalize('NFKD'), 'mnemonic', 2048, 64, 'sha512') : mnemonicToSeedSync(phrase);
const icarus = (entropy) => mode === 'native'
  ? pbkdf2Sync(Buffer.alloc(0), entropy, 4096, 96, 'sha512') : pbkdf2(sha512, new Uint8Array(0), entropy, { c: 4096, dkLen: 96 });

let sink = 0;
function once(phrase) {
  const seed = seedOf(phrase);
  const root = HDKey.fromMasterSeed(seed);
  const edRoot = Slip10.fromMasterSeed(seed);
  for (const [, scheme, path] of chains) {
    if (scheme === 'evm') sink ^= keccak_256(root.derive(path).publicKey)[0];
    else if (scheme === 'btc') sink ^= ripemd160(sha256(root.derive(path).publicKey))[0];
    else if (scheme === 'ed') sink ^= edRoot.derive(path).publicKey[1];
    else sink ^= icarus(mnemonicToEntropy(phrase, wordlist))[0];
  }
}
for (let i = 0; i < 4; i++) once(phrases[i % 2]);  // warm-up
let runs = 0;
const cpuStart = process.cpuUsage();
const start = process.hrtime.bigint();
const limit = BigInt(Math.round(seconds * 1e9));
while (process.hrtime.bigint() - start < limit || runs < 10) {
  once(phrases[runs % 2]);
  runs++;
}
const cpu = process.cpuUsage(cpuStart);
console.log(JSON.stringify({ perOpMicros: (cpu.user + cpu.system) / runs, wallMicros: Number(process.hrtime.bigint() - start) / 1e3 / runs, runs, mode, sink }));
