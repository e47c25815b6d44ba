// Writes the expected values of the chain library's core tests, computed with independent
// libraries. Deterministic: fixed inputs only. Usage: node make-fixtures.mjs [--out DIR]
import { mkdirSync, writeFileSync } from 'node:fs';
import { join, dirname } from 'node:path';
import { fileURLToPath } from 'node:url';
import { pbkdf2Sync, createCipheriv } from 'node:crypto';
import { entropyToMnemonic, mnemonicToSeedSync } from '@scure/bip39';
import { wordlist } from '@scure/bip39/wordlists/english';
import { HDKey } from '@scure/bip32';
import { HDKey as Slip10 } from 'micro-key-producer/slip10.js';
import { blake2b } from '@noble/hashes/blake2b';
import { keccak_256 } from '@noble/hashes/sha3';
import { base58check, bech32, bech32m } from '@scure/base';
import { sha256 } from '@noble/hashes/sha256';

const here = dirname(fileURLToPath(import.meta.url));
const outIndex = process.argv.indexOf('--out');
const outDir = outIndex > 0 ? process.argv[outIndex + 1] : join(here, 'fixtures');
mkdirSync(outDir, { recursive: true });

const hex = (b) => Buffer.from(b).toString('hex');
const unhex = (h) => Uint8Array.from(Buffer.from(h, 'hex'));
const write = (name, value) => writeFileSync(join(outDir, name), JSON.stringify(value, null, 2) + '\n');

// BIP-39: the well-known English entropies, with passphrase "TREZOR".
const entropies = [
  '00000000000000000000000000000000', '7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f',
  '80808080808080808080808080808080', 'ffffffffffffffffffffffffffffffff',
  '000000000000000000000000000000000000000000000000', '7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f',
  '808080808080808080808080808080808080808080808080', 'ffffffffffffffffffffffffffffffffffffffffffffffff',
  '0000000000000000000000000000000000000000000000000000000000000000',
  '7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f',
  '8080808080808080808080808080808080808080808080808080808080808080',
  'ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff',
  '9e885d952ad362caeb4efe34a8e91bd2', '6610b25967cdcca9d59875f5cb50b0ea75433311869e930b',
  '68a79eaca2324873eacc50cb9c6eca8cc68ea5d936f98787c60c7ebc74e6ce7c',
  'c0ba5a8e914111210f2bd131f3d5e08d', '6d9be1ee6ebd27a258115aad99b7317b9c8d28b6d76431c3',
  '9f6a2878b2520799a44ef18bc7df394e7061a224d2c33cd015b157d746869863',
  '23db8160a31d3e97dca3688e31e7c96c', '8197a4a47f0425faeaa69deebc05ca29c0a5b5cc76ceacc0',
  '066dca1a2bb7e8a1db2832148ce9933eea0f3ac9548d793112d9a95c9407efad',
  'f30f8c1da665478f49b001d94c5fc452', 'c10ec20dc3cd9f652c7fac2f1230f7a3c828389a14392f05',
  'f585c11aec520db57dd353c69554b21a89b20fb0650966fa0a9d6f74fd989d8f',
];
write('bip39.json', entropies.map((e) => {
  const mnemonic = entropyToMnemonic(unhex(e), wordlist);
  return { entropy: e, mnemonic, seed: hex(mnemonicToSeedSync(mnemonic, 'TREZOR')) };
}));

// BIP-32 test vectors 1 to 3.
const bip32Vectors = [
  { seed: '000102030405060708090a0b0c0d0e0f',
    paths: ["m", "m/0'", "m/0'/1", "m/0'/1/2'", "m/0'/1/2'/2", "m/0'/1/2'/2/1000000000"] },
  { seed: 'fffcf9f6f3f0edeae7e4e1dedbd8d5d2cfccc9c6c3c0bdbab7b4b1aeaba8a5a29f9c999693908d8a8784817e7b7875726f6c696663605d5a5754514e4b484542',
    paths: ["m", "m/0", "m/0/2147483647'", "m/0/2147483647'/1", "m/0/2147483647'/1/2147483646'", "m/0/2147483647'/1/2147483646'/2"] },
  { seed: '4b381541583be4423346c643850da4b320e46a87ae3d2a4e6da11eba819cd4acba45d239319ac14f863b8d5ab5a0d0c64d2e8a1e7d1457df2e5a3c51c73235be',
    paths: ["m", "m/0'"] },
];
write('bip32.json', bip32Vectors.map(({ seed, paths }) => {
  const master = HDKey.fromMasterSeed(unhex(seed));
  return { seed, chains: paths.map((path) => {
    const k = master.derive(path);
    return { path, xprv: k.privateExtendedKey, xpub: k.publicExtendedKey };
  }) };
}));

// SLIP-10 over Ed25519 (hardened paths only).
const slipVectors = [
  { seed: '000102030405060708090a0b0c0d0e0f', paths: ["m", "m/0'", "m/0'/1'", "m/0'/1'/2'", "m/0'/1'/2'/2'", "m/0'/1'/2'/2'/1000000000'"] },
  { seed: bip32Vectors[1].seed, paths: ["m", "m/0'", "m/0'/2147483647'", "m/0'/2147483647'/1'", "m/0'/2147483647'/1'/2147483646'", "m/0'/2147483647'/1'/2147483646'/2'"] },
];
write('slip10.json', slipVectors.map(({ seed, paths }) => {
  const master = Slip10.fromMasterSeed(unhex(seed));
  return { seed, chains: paths.map((path) => {
    const k = path === 'm' ? master : master.derive(path);
    return { path, chainCode: hex(k.chainCode), privateKey: hex(k.privateKey), publicKey: hex(k.publicKey) };
  }) };
}));

// Keys of whole phrases at the paths the chains use.
const phrases = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
  'zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo vote',
];
write('derivation.json', phrases.map((mnemonic) => {
  const seed = mnemonicToSeedSync(mnemonic);
  const evm = HDKey.fromMasterSeed(seed).derive("m/44'/60'/0'/0/0");
  const sol = Slip10.fromMasterSeed(seed).derive("m/44'/501'/0'");
  return {
    mnemonic, seed: hex(seed),
    secp256k1: { path: "m/44'/60'/0'/0/0", privateKey: hex(evm.privateKey), publicKey: hex(evm.publicKey) },
    ed25519: { path: "m/44'/501'/0'", privateKey: hex(sol.privateKey), publicKey: hex(sol.publicKey) },
  };
}));

// Hashes and encodings of fixed inputs.
const inputs = ['', 'abc', 'The quick brown fox jumps over the lazy dog', 'a'.repeat(135), 'a'.repeat(136), 'b'.repeat(300)];
write('encoding.json', {
  keccak256: inputs.map((s) => ({ input: s, hash: hex(keccak_256(new TextEncoder().encode(s))) })),
  blake2b256: inputs.map((s) => ({ input: s, hash: hex(blake2b(new TextEncoder().encode(s), { dkLen: 32 })) })),
  base58check: ['00', '0014751e76e8199196d454941c45d1b3a323f1433bd6', '4c' + '11'.repeat(20), ''].map((h) => ({ payload: h, text: base58check(sha256).encode(unhex(h)) })),
  bech32: [
    { hrp: 'addr', data: hex(sha256(new Uint8Array([1]))) + hex(sha256(new Uint8Array([2]))) + hex(sha256(new Uint8Array([3]))) },
    { hrp: 'account_rdx', data: '0d' + hex(sha256(new Uint8Array([4]))).slice(0, 58) },
  ].map(({ hrp, data }) => ({
    hrp, data,
    bech32: bech32.encode(hrp, bech32.toWords(unhex(data)), 1023),
    bech32m: bech32m.encode(hrp, bech32m.toWords(unhex(data)), 1023),
  })),
});

// Keystores of the library's own format: PBKDF2-HMAC-SHA256, BLAKE2b-256 check, AES-128-CTR.
function keystore({ phrase, password, salt, iv, c = 1024, dklen = 32, cipher = 'aes-128-ctr', kdf = 'pbkdf2', prf = 'hmac-sha256', version = 1 }) {
  const dk = pbkdf2Sync(Buffer.from(password, 'utf8'), unhex(salt), c, dklen, 'sha256');
  const aes = createCipheriv('aes-128-ctr', dk.subarray(0, 16), unhex(iv));
  const ciphertext = Buffer.concat([aes.update(Buffer.from(phrase, 'utf8')), aes.final()]);
  const mac = hex(blake2b(Buffer.concat([dk.subarray(16, 32), ciphertext]), { dkLen: 32 }));
  return {
    crypto: { cipher, ciphertext: hex(ciphertext), cipherparams: { iv }, kdf, kdfparams: { prf, dklen, salt, c }, mac },
    id: '3198bc9c-6672-5ab3-d995-4942343ae5b6', version, meta: 'pelko-keystore',
  };
}
const phrase = 'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about';
const base = { phrase, password: 'correct horse', salt: 'ab0c7876052600dd703518d6fc3fe8984592145b591fc8fb5c6d43190334ba19', iv: '83dbcc02d8ccb40e466191a123791e0e' };
const good = keystore(base);
const flipMac = (ks, mac) => ({ ...ks, crypto: { ...ks.crypto, mac } });
const cases = [
  { name: 'right password', keystore: good, password: base.password, text: phrase },
  { name: 'wrong password', keystore: good, password: 'wrong horse', error: 'Exception: Invalid password' },
  { name: 'wrong mac', keystore: flipMac(good, '00' + good.crypto.mac.slice(2)), password: base.password, error: 'Exception: Invalid password' },
  { name: 'upper-case mac', keystore: flipMac(good, good.crypto.mac.toUpperCase()), password: base.password, error: 'Exception: Invalid password' },
  { name: 'other cipher, right password', keystore: keystore({ ...base, cipher: 'aes-128-cbc' }), password: base.password, error: 'Exception: Invalid cipher' },
  { name: 'other cipher, wrong password', keystore: keystore({ ...base, cipher: 'aes-128-cbc' }), password: 'nope', error: 'Exception: Invalid password' },
  { name: '27-byte text', keystore: keystore({ ...base, phrase: 'twenty-seven bytes of text!' }), password: base.password, text: 'twenty-seven bytes of text!' },
  { name: 'any kdf and prf names', keystore: keystore({ ...base, kdf: 'scrypt', prf: 'hmac-sha512' }), password: base.password, text: phrase },
  { name: 'longer key', keystore: keystore({ ...base, dklen: 64 }), password: base.password, text: phrase },
  { name: 'unicode password and text', keystore: keystore({ ...base, password: 'pässwörd ✓', phrase: 'ünïcode phrase ✓' }), password: 'pässwörd ✓', text: 'ünïcode phrase ✓' },
  { name: 'version 3 field still read', keystore: keystore({ ...base, version: 3 }), password: base.password, text: phrase },
];
const hostile = (patch) => ({ ...good, crypto: { ...good.crypto, kdfparams: { ...good.crypto.kdfparams, ...patch } } });
cases.push(
  { name: 'huge iteration count', keystore: hostile({ c: 2147483647 }), password: base.password, error: 'Exception: Invalid keystore parameters' },
  { name: 'zero iterations', keystore: hostile({ c: 0 }), password: base.password, error: 'Exception: Invalid keystore parameters' },
  { name: 'huge key length', keystore: hostile({ dklen: 1000000000 }), password: base.password, error: 'Exception: Invalid keystore parameters' },
  { name: 'key length below 32', keystore: hostile({ dklen: 16 }), password: base.password, error: 'Exception: Invalid keystore parameters' },
);
write('keystore.json', cases);
