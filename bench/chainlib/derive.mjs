// The same work as BM_DerivePhraseKeys with the npm peer libraries: seed with @scure/bip39,
// m/44'/60'/0'/0/0 with @scure/bip32, m/44'/501'/0' with SLIP-10 (micro-key-producer).
// Prints {"perOpMicros": CPU microseconds per run, ...}. Usage: node derive.mjs <peers project dir> [seconds]
import { createRequire } from 'node:module';
import { join } from 'node:path';
import { pathToFileURL } from 'node:url';

const peers = process.argv[2];
const seconds = Number(process.argv[3] || 3);
const require = createRequire(join(peers, 'package.json'));
const load = (name) => import(pathToFileURL(require.resolve(name)).href);
const { mnemonicToSeedSync } = await load('@scure/bip39');
const { HDKey } = await load('@scure/bip32');
const { HDKey: Slip10 } = await load('micro-key-producer/slip10.js');

const phrase = 'legal winner thank year wave sausage worth useful legal winner thank year wave sausage worth ' +
  'useful legal winner thank year wave sausage worth title';
let sink = 0;
function once() {
  const seed = mnemonicToSeedSync(phrase);
  const evm = HDKey.fromMasterSeed(seed).derive("m/44'/60'/0'/0/0");
  const sol = Slip10.fromMasterSeed(seed).derive("m/44'/501'/0'");
  sink ^= evm.publicKey[1] ^ sol.publicKey[1];
}
for (let i = 0; i < 5; i++) once();  // warm-up
let runs = 0;
const cpuStart = process.cpuUsage();
const start = process.hrtime.bigint();
const limit = BigInt(Math.round(seconds * 1e9));
while (process.hrtime.bigint() - start < limit || runs < 10) {
  once();
  runs++;
}
const cpu = process.cpuUsage(cpuStart);
const wall = Number(process.hrtime.bigint() - start) / 1e3;
// CPU time, as the C++ side reports; wall time for reference.
console.log(JSON.stringify({ perOpMicros: (cpu.user + cpu.system) / runs, wallMicros: wall / runs, runs, sink }));
