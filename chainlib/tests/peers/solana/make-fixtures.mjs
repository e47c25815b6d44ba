// Expected Solana and Radix values computed with independent libraries: @solana/web3.js 1.x,
// @solana/spl-token, ed25519-hd-key (SLIP-10), @scure/bip39 and the Radix engine toolkit.
// Usage: node make-fixtures.mjs [--out DIR]   writes DIR/solana.json, DIR/radix.json and
// DIR/answers.json (nodes' answers for the readers, see answers.mjs)
import { mkdirSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { createHash } from 'node:crypto';
import { mnemonicToSeedSync } from '@scure/bip39';
import { derivePath } from 'ed25519-hd-key';
import {
  Keypair, PublicKey, SystemProgram, Transaction, TransactionMessage, VersionedTransaction,
} from '@solana/web3.js';
import {
  getAssociatedTokenAddressSync, createAssociatedTokenAccountIdempotentInstruction,
  createTransferInstruction,
} from '@solana/spl-token';
import { answersText } from './answers.mjs';
import { RadixEngineToolkit, PublicKey as RadixPublicKey, NetworkId } from '@radixdlt/radix-engine-toolkit';

const outIndex = process.argv.indexOf('--out');
const out = outIndex > 0 ? process.argv[outIndex + 1] : 'fixtures';
const hex = (b) => Buffer.from(b).toString('hex');
const sha = (text) => createHash('sha256').update(text).digest();

const phrases = [
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
  'letter advice cage absurd amount doctor acoustic avoid letter advice cage above',
  'zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo zoo wrong',
  'void come effort suffer camp survey warrior heavy shoot primary clutch crush open amazing screen patrol group space point ten exist slush involve unfold',
];

const keypairOf = (phrase) =>
  Keypair.fromSeed(derivePath("m/44'/501'/0'", hex(mnemonicToSeedSync(phrase))).key);
const keys = phrases.map((phrase) => {
  const kp = keypairOf(phrase);
  return { phrase, keypair: hex(kp.secretKey), publicKey: hex(kp.publicKey.toBytes()), address: kp.publicKey.toBase58() };
});

// Further keys from fixed seeds, so account ordering sees many Base58 texts.
const extra = Array.from({ length: 24 }, (_, i) => Keypair.fromSeed(sha(`pelko-solana-${i}`)));
const blockhash = new PublicKey(sha('pelko-blockhash')).toBase58();
const mint = extra[0].publicKey;

function legacy(payer, instructions) {
  const tx = new Transaction({ feePayer: payer.publicKey, recentBlockhash: blockhash }).add(...instructions);
  const message = hex(tx.compileMessage().serialize());
  tx.sign(payer);
  return { message, transaction: hex(tx.serialize()) };
}
function v0(payer, instructions) {
  const msg = new TransactionMessage({ payerKey: payer.publicKey, recentBlockhash: blockhash, instructions }).compileToV0Message();
  const tx = new VersionedTransaction(msg);
  tx.sign([payer]);
  return { message: hex(msg.serialize()), transaction: hex(tx.serialize()) };
}

const transfers = [];
const tokenSends = [];
for (let i = 0; i < 8; i++) {
  const payer = extra[(i * 3 + 1) % extra.length];
  const owner = extra[(i * 5 + 2) % extra.length].publicKey;
  const lamports = [1, 1000000, 4294967296, 123456789012345][i % 4];
  const transfer = SystemProgram.transfer({ fromPubkey: payer.publicKey, toPubkey: owner, lamports });
  transfers.push({ seed: hex(payer.secretKey.slice(0, 32)), to: owner.toBase58(), lamports: String(lamports),
    legacy: legacy(payer, [transfer]), v0: v0(payer, [transfer]) });

  const ata = getAssociatedTokenAddressSync(mint, owner, true);
  const source = getAssociatedTokenAddressSync(mint, payer.publicKey, true);
  const create = createAssociatedTokenAccountIdempotentInstruction(payer.publicKey, ata, owner, mint);
  const send = createTransferInstruction(source, ata, payer.publicKey, BigInt(lamports));
  tokenSends.push({ seed: hex(payer.secretKey.slice(0, 32)), owner: owner.toBase58(), mint: mint.toBase58(),
    amount: String(lamports), source: source.toBase58(), ata: ata.toBase58(),
    createLegacy: legacy(payer, [create]), createAndTransferV0: v0(payer, [create, send]),
    transferV0: v0(payer, [send]) });
}

const associated = [...keys.map((k) => new PublicKey(k.address)), ...extra.map((k) => k.publicKey)].map((owner) => ({
  owner: owner.toBase58(), mint: mint.toBase58(), address: getAssociatedTokenAddressSync(mint, owner, true).toBase58(),
}));

const programId = extra[1].publicKey;
const pdas = [];
for (let i = 0; i < 16; i++) {
  const seeds = [Buffer.from(`seed-${i}`), sha(`s${i}`)];
  const [address, bump] = PublicKey.findProgramAddressSync(seeds, programId);
  pdas.push({ seeds: seeds.map(hex), programId: programId.toBase58(), address: address.toBase58(), bump });
}
// Points: hashes (about half lie on the curve) and public keys (all on it).
const points = [];
for (let i = 0; i < 48; i++) {
  const p = sha(`point-${i}`);
  points.push({ bytes: hex(p), onCurve: PublicKey.isOnCurve(p) });
}
for (const k of extra.slice(0, 8)) points.push({ bytes: hex(k.publicKey.toBytes()), onCurve: true });

mkdirSync(out, { recursive: true });
writeFileSync(join(out, 'solana.json'), JSON.stringify({ keys, blockhash, transfers, tokenSends, associated, pdas, points }, null, 2) + '\n');
writeFileSync(join(out, 'answers.json'), answersText);

// Radix: account addresses from the toolkit for the keys our derivation path gives.
const radix = [];
for (const phrase of phrases) {
  const seed = derivePath("m/44'/1022'/1'/525'/1460'/0'", hex(mnemonicToSeedSync(phrase))).key;
  const publicKey = Keypair.fromSeed(seed).publicKey.toBytes();
  const address = await RadixEngineToolkit.Derive.virtualAccountAddressFromPublicKey(
    new RadixPublicKey.Ed25519(publicKey), NetworkId.Mainnet);
  radix.push({ phrase, privateKey: hex(seed), publicKey: '00' + hex(publicKey), address });
}
const xrd = (await RadixEngineToolkit.Utils.knownAddresses(NetworkId.Mainnet)).resourceAddresses.xrd;
writeFileSync(join(out, 'radix.json'), JSON.stringify({ keys: radix, xrd }, null, 2) + '\n');
