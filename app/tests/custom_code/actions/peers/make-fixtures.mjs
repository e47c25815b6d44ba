// Expected values for the wallet-services tests, computed with independent libraries
// (@scure/bip39, @scure/bip32, @noble/hashes, node:crypto), pinned in chainlib/tests/peers.
//   node make-fixtures.mjs --out DIR            writes the fixtures
//   node make-fixtures.mjs --read FILE PASSWORD  decrypts a version-3 keystore, prints the text
import { createRequire } from 'node:module';
import { createCipheriv, createDecipheriv } from 'node:crypto';
import { readFileSync, writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const require = createRequire(join(here, '../../../../../chainlib/tests/peers/package.json'));
const bip39 = require('@scure/bip39');
const { HDKey } = require('@scure/bip32');
const { scrypt } = require('@noble/hashes/scrypt');
const { pbkdf2 } = require('@noble/hashes/pbkdf2');
const { sha256 } = require('@noble/hashes/sha256');
const { keccak_256 } = require('@noble/hashes/sha3');

const hex = (b) => Buffer.from(b).toString('hex');
const lists = ['simplified-chinese', 'traditional-chinese', 'czech', 'english', 'french', 'italian', 'korean',
  'portuguese', 'japanese', 'spanish'];
const wordlist = (name) => require(`@scure/bip39/wordlists/${name}`).wordlist;

function deriveKey(kdf, params, password) {
  const pw = Buffer.from(password.normalize('NFKC'), 'utf8');
  const salt = Buffer.from(params.salt, 'hex');
  if (kdf === 'scrypt') return scrypt(pw, salt, { N: params.n, r: params.r, p: params.p, dkLen: params.dklen });
  return pbkdf2(sha256, pw, salt, { c: params.c, dkLen: params.dklen });
}

// A version-3 keystore with fixed salt and IV so the fixture is stable.
function keystore({ text, password, kdf = 'scrypt', params, cipher = 'aes-128-ctr', seed }) {
  const salt = hex(sha256(Buffer.from('salt:' + seed)));
  const iv = Buffer.from(sha256(Buffer.from('iv:' + seed))).subarray(0, 16);
  const kdfparams = kdf === 'scrypt' ? { dklen: 32, n: 8192, r: 8, p: 1, salt, ...params }
    : { c: 1000, dklen: 32, prf: 'hmac-sha256', salt, ...params };
  const key = deriveKey(kdf, kdfparams, password);
  const c = createCipheriv(cipher, Buffer.from(key.subarray(0, 16)), cipher.endsWith('ecb') ? null : iv);
  const ciphertext = Buffer.concat([c.update(Buffer.from(text, 'utf8')), c.final()]);
  const mac = keccak_256(Buffer.concat([Buffer.from(key.subarray(16, 32)), ciphertext]));
  return {
    crypto: { cipher, cipherparams: { iv: hex(iv) }, ciphertext: hex(ciphertext), kdf, kdfparams, mac: hex(mac) },
    id: '3198bc9c-6672-5ab3-d995-4942343ae5b6', version: 3,
  };
}

function readKeystore(file, password) {
  const k = JSON.parse(readFileSync(file, 'utf8'));
  if (k.version !== 3) throw new Error('not version 3');
  const c = k.crypto || k.Crypto;
  const key = deriveKey(c.kdf, c.kdfparams, password);
  const ciphertext = Buffer.from(c.ciphertext, 'hex');
  const mac = hex(keccak_256(Buffer.concat([Buffer.from(key.subarray(16, 32)), ciphertext])));
  if (mac !== c.mac) throw new Error('wrong password');
  const d = createDecipheriv(c.cipher, Buffer.from(key.subarray(0, 16)), Buffer.from(c.cipherparams.iv, 'hex'));
  return Buffer.concat([d.update(ciphertext), d.final()]).toString('utf8');
}

const args = process.argv.slice(2);
if (args[0] === '--read') {
  process.stdout.write(JSON.stringify({ text: readKeystore(args[1], args[2]) }));
  process.exit(0);
}
const out = args[0] === '--out' ? args[1] : join(here, 'fixtures');
mkdirSync(out, { recursive: true });
const write = (name, value) => writeFileSync(join(out, name), JSON.stringify(value, null, 1) + '\n');

// Each list: fixed entropies, their phrases and seeds.
const entropies = ['00000000000000000000000000000000', '7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f7f',
  '8080808080808080808080808080808080808080808080808080808080808080'];
write('wordlists.json', lists.map((name) => ({
  list: name,
  vectors: entropies.map((e) => {
    const mnemonic = bip39.entropyToMnemonic(Buffer.from(e, 'hex'), wordlist(name));
    return { entropy: e, mnemonic, seed: hex(bip39.mnemonicToSeedSync(mnemonic)) };
  }),
})));

// Accented phrases typed in composed form (NFC), as a keyboard gives them; BIP-39 derives from NFKD.
const accented = ['spanish', 'french'].map((name) => {
  // The first fixed entropy whose phrase holds an accented word.
  let mnemonic;
  for (let i = 0; !mnemonic || mnemonic === mnemonic.normalize('NFC'); i++)
    mnemonic = bip39.entropyToMnemonic(sha256(Buffer.from(`accents:${i}`)), wordlist(name));
  const seed = bip39.mnemonicToSeedSync(mnemonic);
  const eth = HDKey.fromMasterSeed(seed).derive("m/44'/60'/0'/0/0");
  return { list: name, typed: mnemonic.normalize('NFC'), seed: hex(seed), ethereumPublicKey: hex(eth.publicKey) };
});
write('accented.json', accented);

const phrase = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
write('keystores.json', {
  phrase,
  password: 'pässwörd 1',
  scrypt: keystore({ text: phrase, password: 'pässwörd 1', seed: 'a' }),
  pbkdf2: keystore({ text: phrase, password: 'pässwörd 1', kdf: 'pbkdf2', seed: 'b' }),
  otherCipher: keystore({ text: phrase, password: 'pässwörd 1', cipher: 'aes-128-cbc', seed: 'c' }),
  notAPhrase: keystore({ text: 'hello world', password: 'pässwörd 1', seed: 'd' }),
  capitalCrypto: (() => { const k = keystore({ text: phrase, password: 'pässwörd 1', seed: 'e' });
    return { Crypto: k.crypto, id: k.id, version: 3 }; })(),
});
