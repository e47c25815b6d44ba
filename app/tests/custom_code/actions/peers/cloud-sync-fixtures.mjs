// Expected values for the cloud-copy tests, computed with node:crypto only (no packages):
// the BIP-39 seed, the AES-256-GCM seal of a payload under its first 32 bytes, the owner proof
// from its last 32 bytes and the wallet id of an address.
//   node cloud-sync-fixtures.mjs [--out DIR]
import { createCipheriv, createHash, createHmac, pbkdf2Sync } from 'node:crypto';
import { writeFileSync, mkdirSync } from 'node:fs';
import { dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = dirname(fileURLToPath(import.meta.url));
const args = process.argv.slice(2);
const out = args[0] === '--out' ? args[1] : join(here, 'fixtures');
mkdirSync(out, { recursive: true });

const phrase = 'legal winner thank year wave sausage worth useful legal winner thank yellow';
const seed = pbkdf2Sync(Buffer.from(phrase.normalize('NFKD'), 'utf8'), Buffer.from('mnemonic', 'utf8'), 2048, 64, 'sha512');
const key = seed.subarray(0, 32);

function seal(plain, nonceHex) {
  const c = createCipheriv('aes-256-gcm', key, Buffer.from(nonceHex, 'hex'));
  const data = Buffer.concat([c.update(Buffer.from(plain, 'utf8')), c.final()]);
  return { plain, data: data.toString('hex'), iv: nonceHex, tag: c.getAuthTag().toString('hex') };
}

const contact = JSON.stringify({ addresses: '[]', photoUrl: null, internalId: 'a1B2c3D4e5', alias: 'Zoë', deleted: null });
const payload = JSON.stringify([JSON.stringify([contact]), JSON.stringify({ defaultFiat: 'EUR' })]);
const addresses = ['bc1qcr8te4kr609gcawutmrza0j4xv80jy8z306fyu', '1BvBMSEYstWetqTFn5Au4m4GFg7xJaNVN2', 'bc1q-ü'];

const fixture = {
  phrase,
  seed: seed.toString('hex'),
  ownerProof: createHmac('sha256', seed.subarray(32, 64)).update('pelko wallet_configs owner').digest('hex'),
  sealed: [seal(payload, '000102030405060708090a0b'), seal('', 'ffffffffffffffffffffffff'),
    seal('x'.repeat(1000), 'a0a1a2a3a4a5a6a7a8a9aaab')],
  walletIds: addresses.map((address) => ({ address, id: createHash('sha256').update(address, 'utf8').digest('hex') })),
};
writeFileSync(join(out, 'cloud-sync.json'), JSON.stringify(fixture, null, 1) + '\n');
