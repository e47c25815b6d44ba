// Expected EVM values computed with ethers (keys and addresses, signed transactions of types 0, 1
// and 2, contract call data) and the test contracts' runtime code compiled with solc.
// Deterministic. Usage: node make-fixtures.mjs [--out DIR]  (default: fixtures)
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import { Wallet, Transaction, Interface, getAddress, SigningKey, concat, toUtf8Bytes, hexlify } from 'ethers';
import solc from 'solc';

const here = path.dirname(fileURLToPath(import.meta.url));
const outIndex = process.argv.indexOf('--out');
const outDir = outIndex > 0 ? process.argv[outIndex + 1] : path.join(here, 'fixtures');
fs.mkdirSync(outDir, { recursive: true });
const write = (name, value) => fs.writeFileSync(path.join(outDir, name), JSON.stringify(value, null, 2) + '\n');

const phrases = [
  'test test test test test test test test test test test junk',
  'abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about',
  'legal winner thank year wave sausage worth useful legal winner thank yellow',
];
const keys = phrases.map((phrase) => {
  const w = Wallet.fromPhrase(phrase); // m/44'/60'/0'/0/0
  return {
    phrase,
    privateKey: w.privateKey.slice(2),
    address: w.address,
    publicKey: SigningKey.computePublicKey(w.privateKey, true).slice(2),
  };
});

const checksums = [
  '0x52908400098527886e0f7030069857d2e4169ee7',
  '0xde709f2102306220921060314715629080e2fb77',
  '0x27b1fdb04752bbc536007a920d24acb045561c26',
  '0x5aaeb6053f3e94c9b9a09f33669435e7ef1beaed',
  '0xfb6916095ca1df60bb79ce92ce3ea74c37c5d359',
  '0xdac17f958d2ee523a2206206994597c13d831ec7',
  '0x0000000000000000000000000000000000000000',
].map((lower) => ({ lower, checksum: getAddress(lower) }));

const signer = new Wallet('0x' + keys[0].privateKey);
const recipient = '0x70997970C51812dc3A010C7d01b50e0d17dc79C8';
const txCases = [
  { name: 'legacy bsc', tx: { type: 0, chainId: 56, nonce: 0, gasPrice: 3000000000n, gasLimit: 21000n, to: recipient, value: 1n, data: hexlify(toUtf8Bytes('PELKOPAY')) } },
  { name: 'legacy big values', tx: { type: 0, chainId: 1, nonce: 1234567, gasPrice: 987654321012n, gasLimit: 8000000n, to: recipient, value: 10n ** 24n + 7n, data: '0x' } },
  { name: 'eip2930 arbitrum', tx: { type: 1, chainId: 42161, nonce: 5, gasPrice: 10000000n, gasLimit: 60000n, to: recipient, value: 0n, data: hexlify(toUtf8Bytes('memo text')) } },
  { name: 'eip1559 ethereum', tx: { type: 2, chainId: 1, nonce: 3, maxPriorityFeePerGas: 1500000000n, maxFeePerGas: 31500000000n, gasLimit: 21064n, to: recipient, value: 123456789000000000n, data: hexlify(toUtf8Bytes('x')) } },
  { name: 'eip1559 long data', tx: { type: 2, chainId: 1, nonce: 0, maxPriorityFeePerGas: 0n, maxFeePerGas: 1n, gasLimit: 100000n, to: recipient, value: 0n, data: hexlify(new Uint8Array(300).map((_, i) => i & 0xff)) } },
];
const transactions = [];
for (const c of txCases) {
  const signed = await signer.signTransaction(Transaction.from(c.tx));
  const parsed = Transaction.from(signed);
  const tx = Object.fromEntries(Object.entries(c.tx).map(([k, v]) => [k, typeof v === 'bigint' ? v.toString() : v]));
  transactions.push({ name: c.name, tx, signed, hash: parsed.hash });
}

const erc20 = new Interface([
  'function transfer(address to, uint256 value) returns (bool)',
  'function approve(address spender, uint256 value) returns (bool)',
  'function allowance(address owner, address spender) view returns (uint256)',
  'function balanceOf(address owner) view returns (uint256)',
  'function depositWithExpiry(address vault, address asset, uint256 amount, string memo, uint256 expiration) payable',
]);
const router = new Interface([
  'function exactInputSingle((address tokenIn, address tokenOut, uint24 fee, address recipient, uint256 deadline, uint256 amountIn, uint256 amountOutMinimum, uint160 sqrtPriceLimitX96) params) payable returns (uint256 amountOut)',
]);
const quoter = new Interface([
  'function quoteExactInputSingle(address tokenIn, address tokenOut, uint24 fee, uint256 amountIn, uint160 sqrtPriceLimitX96) returns (uint256 amountOut)',
]);
const usdt = '0xdAC17F958D2ee523a2206206994597C13D831ec7';
const arb = '0x912CE59144191C1204E64559FE8253a0e49E6548';
const usdc = '0xaf88d065e77c8cC2239327C5EDb3A432268e5831';
const vault = '0x3C44CdDdB6a900fa2b585dd299e03d12FA4293BC';
const big = (2n ** 256n - 1n).toString();
const withMemo = (data, memo) => hexlify(concat([data, toUtf8Bytes(memo)]));
const calls = [
  { name: 'transfer', kind: 'transfer', args: [recipient, '1500', ''], data: erc20.encodeFunctionData('transfer', [recipient, 1500n]) },
  { name: 'transfer memo', kind: 'transfer', args: [recipient, '9007199254740993', 'abc'], data: withMemo(erc20.encodeFunctionData('transfer', [recipient, 9007199254740993n]), 'abc') },
  { name: 'transfer max', kind: 'transfer', args: [recipient, big, 'é'], data: withMemo(erc20.encodeFunctionData('transfer', [recipient, 2n ** 256n - 1n]), 'é') },
  { name: 'approve', kind: 'approve', args: [vault, '1000000'], data: erc20.encodeFunctionData('approve', [vault, 1000000n]) },
  { name: 'approve zero', kind: 'approve', args: [vault, '0'], data: erc20.encodeFunctionData('approve', [vault, 0n]) },
  { name: 'allowance', kind: 'allowance', args: [recipient, vault], data: erc20.encodeFunctionData('allowance', [recipient, vault]) },
  { name: 'balanceOf', kind: 'balanceOf', args: [recipient], data: erc20.encodeFunctionData('balanceOf', [recipient]) },
  { name: 'deposit short memo', kind: 'depositWithExpiry', args: [vault, usdt, '250000000', '=:ETH.ETH:0x70997970C51812dc3A010C7d01b50e0d17dc79C8', '1767225600'], data: erc20.encodeFunctionData('depositWithExpiry', [vault, usdt, 250000000n, '=:ETH.ETH:0x70997970C51812dc3A010C7d01b50e0d17dc79C8', 1767225600n]) },
  { name: 'deposit empty memo', kind: 'depositWithExpiry', args: [vault, arb, '1', '', '0'], data: erc20.encodeFunctionData('depositWithExpiry', [vault, arb, 1n, '', 0n]) },
  { name: 'deposit 32-byte memo', kind: 'depositWithExpiry', args: [vault, arb, '7', 'SWAP:MAYA.CACAO:maya1qqqqqqqqqqq', '99'], data: erc20.encodeFunctionData('depositWithExpiry', [vault, arb, 7n, 'SWAP:MAYA.CACAO:maya1qqqqqqqqqqq', 99n]) },
  { name: 'exactInputSingle', kind: 'exactInputSingle', args: [arb, usdc, '3000', recipient, '1767225600', '5000000000000000000', '0', '0'], data: router.encodeFunctionData('exactInputSingle', [[arb, usdc, 3000, recipient, 1767225600n, 5000000000000000000n, 0n, 0n]]) },
  { name: 'exactInputSingle limits', kind: 'exactInputSingle', args: [usdc, arb, '500', vault, '1', '2', '3', (2n ** 160n - 1n).toString()], data: router.encodeFunctionData('exactInputSingle', [[usdc, arb, 500, vault, 1n, 2n, 3n, 2n ** 160n - 1n]]) },
  { name: 'quoteExactInputSingle', kind: 'quoteExactInputSingle', args: [arb, usdc, '3000', '1000000000000000000', '0'], data: quoter.encodeFunctionData('quoteExactInputSingle', [arb, usdc, 3000, 10n ** 18n, 0n]) },
];

write('fixtures.json', { keys, checksums, transactions, calls });

// Test contracts, placed on a local node with anvil_setCode.
const source = fs.readFileSync(path.join(here, 'contracts', 'TestTokens.sol'), 'utf8');
const input = {
  language: 'Solidity',
  sources: { 'TestTokens.sol': { content: source } },
  settings: {
    optimizer: { enabled: true, runs: 200 },
    evmVersion: 'shanghai',
    outputSelection: { '*': { '*': ['evm.deployedBytecode.object'] } },
  },
};
const output = JSON.parse(solc.compile(JSON.stringify(input)));
const errors = (output.errors || []).filter((e) => e.severity === 'error');
if (errors.length) {
  console.error(errors.map((e) => e.formattedMessage).join('\n'));
  process.exit(1);
}
const result = { solc: solc.version() };
for (const [name, c] of Object.entries(output.contracts['TestTokens.sol'])) {
  if (name === 'IERC20Like') continue;
  result[name] = '0x' + c.evm.deployedBytecode.object;
}
write('contracts.json', result);
