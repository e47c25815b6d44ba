// Drives the local gateway with the official PostgREST client and checks what the client makes of
// each answer: the application's own requests, the procedure calls and the error cases.
// Environment: PELKO_GATEWAY_URL (http://127.0.0.1:PORT/rest/v1), PELKO_ANON_KEY.
import { PostgrestClient } from '@supabase/postgrest-js';
import assert from 'node:assert/strict';

const url = process.env.PELKO_GATEWAY_URL;
const key = process.env.PELKO_ANON_KEY;
const headers = { apikey: key, Authorization: `Bearer ${key}` };
const db = new PostgrestClient(url, { headers });

const id = 'ab'.repeat(32);
const iv = '0'.repeat(24);
const tag = '1'.repeat(32);
let checks = 0;

async function check(name, fn) {
  try {
    await fn();
    checks++;
  } catch (e) {
    console.error(`FAILED ${name}: ${e.message}`);
    process.exitCode = 1;
  }
}

await check('providers with their status source', async () => {
  const { data, error, status } = await db.from('app_swap_provider').select('*, swap_providers(status_check_url)');
  assert.equal(error, null);
  assert.equal(status, 200);
  assert.deepEqual(data.map((r) => r.internal_id), ['Maya', 'Thor', 'Uniswap']);
  assert.equal(typeof data[1].swap_providers.status_check_url, 'string');
  assert.equal(data[2].swap_providers.status_check_url, null);
});

await check('tokens with their conversion', async () => {
  const { data, error } = await db.from('app_token').select('*, tokens(conversion)');
  assert.equal(error, null);
  assert.equal(data.length, 16);
  for (const row of data) assert.equal(typeof row.tokens.conversion, 'number', row.internal_id);
  const btc = data.find((r) => r.internal_id === 'Bitcoin');
  assert.equal(btc.tokens.conversion, 1e8);
  assert.equal(btc.share_url_id, 'bitcoin');
});

await check('provider entries of one token', async () => {
  const { data, error } = await db.from('token_swap_provider').select('*').eq('token_id', 11);
  assert.equal(error, null);
  assert.deepEqual(data.map((r) => r.swap_provider_id), [1, 3]);
});

await check('single and maybeSingle', async () => {
  const one = await db.from('app_token').select('abbreviation').eq('internal_id', 'Solana').single();
  assert.equal(one.error, null);
  assert.deepEqual(one.data, { abbreviation: 'SOL' });
  const none = await db.from('app_token').select('abbreviation').eq('internal_id', 'Nothing').maybeSingle();
  assert.equal(none.error, null);
  assert.equal(none.data, null);
  const many = await db.from('app_token').select('id').single();
  assert.equal(many.error.code, 'PGRST116');
  assert.equal(many.status, 406);
});

await check('wallet config procedures', async () => {
  let r = await db.rpc('getwalletconfigs', { get_id: id });
  assert.equal(r.error, null);
  assert.deepEqual(r.data, []);

  r = await db.rpc('addwalletconfigs', { id, data: '0a0b', iv, tag });
  assert.equal(r.error, null);
  assert.equal(r.status, 204);

  r = await db.rpc('addwalletconfigs', { id, data: 'ffff', iv, tag });
  assert.equal(r.status, 409);
  assert.equal(r.error.code, '23505');
  assert.equal(typeof r.error.message, 'string');

  r = await db.rpc('updatewalletconfigs', { update_id: id, update_data: '0c0d', update_iv: iv, update_tag: tag });
  assert.equal(r.error, null);
  r = await db.rpc('ignorewalletconfigs', { update_id: id, update_value: true });
  assert.equal(r.error, null);
  r = await db.rpc('ignorewalletcontacts', { update_id: id, update_value: false });
  assert.equal(r.error, null);

  r = await db.rpc('getwalletconfigs', { get_id: id });
  assert.equal(r.data.length, 1);
  assert.equal(r.data[0].data, '0c0d');
  assert.equal(r.data[0].ignore_configs, true);
  assert.equal(r.data[0].ignore_contacts, false);
});

await check('wallet_configs: a named row, never a listing', async () => {
  const named = new PostgrestClient(url, { headers: { ...headers, 'x-wallet-id': id } });
  const one = await named.from('wallet_configs').select('*').eq('id', id);
  assert.equal(one.error, null);
  assert.equal(one.data.length, 1);
  assert.equal(one.data[0].ignore_configs, true);
  const all = await db.from('wallet_configs').select('*');
  assert.equal(all.error, null);
  assert.deepEqual(all.data, []);
});

await check('errors', async () => {
  let r = await db.from('no_such_table').select('*');
  assert.equal(r.status, 404);
  assert.equal(r.error.code, 'PGRST205');
  r = await db.from('app_token').select('nope');
  assert.equal(r.status, 400);
  assert.equal(r.error.code, '42703');
  r = await db.rpc('nope', {});
  assert.equal(r.status, 404);
  assert.equal(r.error.code, 'PGRST202');
  r = await db.from('tokens').insert({ name: 'x', conversion: 1 });
  assert.equal(r.status, 405);
  assert.ok(r.error);
  r = await db.rpc('updatewalletconfigs', { update_id: id, update_data: 'zz', update_iv: iv, update_tag: tag });
  assert.equal(r.error.code, '23514');
});

await check('values stay data', async () => {
  const r = await db.from('app_token').select('*').eq('internal_id', "x' or '1'='1");
  assert.equal(r.error, null);
  assert.deepEqual(r.data, []);
  const tokens = await db.from('tokens').select('id');
  assert.equal(tokens.data.length, 16);
});

if (!process.exitCode) console.log(`ok ${checks} checks`);
