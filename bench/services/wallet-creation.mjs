// The peer side of BM_WalletCreation with the npm libraries: a 24-word phrase (@scure/bip39), the
// password record and the keystore each with scrypt N 8192, r 8, p 1 (@noble/hashes' scrypt, which
// ethers' keystore encryption runs; AES-128-CTR and the Keccak MAC as ethers computes them), and
// the twenty chains' keys (derive-all.mjs, PBKDF2 in JavaScript).
// Usage: node wallet-creation.mjs <peers project dir> [seconds]; prints {"perOpMicros": ...}.
import { createRequire } from 'node:module';
import { createCipheriv, randomBytes } from 'node:crypto';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';
import { execFileSync } from 'node:child_process';

const peers = process.argv[2];
const seconds = Number(process.argv[3] || 3);
const require = createRequire(join(peers, 'package.json'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { generateMnemonic } = await load('@scure/bip39');
const { wordlist } = await load('@scure/bip39/wordlists/english');
const { scrypt } = await load('@noble/hashes/scrypt');
const { keccak_256 } = await load('@noble/hashes/sha3');

const password = Buffer.from('correct horse battery staple');
let sink = 0;
function keystoreAndRecord() {
  const phrase = generateMnemonic(wordlist, 256);
  sink ^= scrypt(password, randomBytes(32), { N: 8192, r: 8, p: 1, dkLen: 32 })[0];
  const key = scrypt(password, randomBytes(32), { N: 8192, r: 8, p: 1, dkLen: 32 });
  const c = createCipheriv('aes-128-ctr', Buffer.from(key.subarray(0, 16)), randomBytes(16));
  const ciphertext = Buffer.concat([c.update(phrase), c.final()]);
  sink ^= keccak_256(Buffer.concat([Buffer.from(key.subarray(16, 32)), ciphertext]))[0];
}
keystoreAndRecord();
let runs = 0;
const cpuStart = process.cpuUsage();
const start = process.hrtime.bigint();
const limit = BigInt(Math.round(seconds * 1e9));
while (process.hrtime.bigint() - start < limit || runs < 5) {
  keystoreAndRecord();
  runs++;
}
const cpu = process.cpuUsage(cpuStart);
const secrets = (cpu.user + cpu.system) / runs;
// The derivation of the twenty chains, measured by its own script (24-word phrases dominate
// creation; its mix of 12 and 24 words is close enough for this comparison).
const derive = JSON.parse(execFileSync('node', [join(import.meta.dirname ?? new URL('.', import.meta.url).pathname, '../chainlib/derive-all.mjs'), peers, String(seconds), 'js']).toString());
console.log(JSON.stringify({ perOpMicros: secrets + derive.perOpMicros, keystoreAndRecordMicros: secrets, deriveMicros: derive.perOpMicros, runs, sink }));
