#!/usr/bin/env node
// Expected keys, addresses and signed transactions of the Cosmos family, computed with CosmJS.
// The THORChain/Maya messages are encoded by protobufjs from a schema written here with the same
// field numbers, so the C++ encoding is checked against a second, independent encoder.
// Usage: node make-fixtures.cjs [--out DIR]   (writes DIR/cosmos.json; DIR defaults to fixtures/).
"use strict";
const fs = require("fs");
const path = require("path");
const { DirectSecp256k1HdWallet, Registry, makeAuthInfoBytes, makeSignDoc, makeSignBytes,
  encodePubkey } = require("@cosmjs/proto-signing");
const { encodeSecp256k1Pubkey } = require("@cosmjs/amino");
const { stringToPath, sha256 } = require("@cosmjs/crypto");
const { toHex, fromBase64, fromBech32, toBech32 } = require("@cosmjs/encoding");
const protobuf = require("protobufjs");
const { TxRaw } = require("cosmjs-types/cosmos/tx/v1beta1/tx");
const { MsgSend: BankMsgSend } = require("cosmjs-types/cosmos/bank/v1beta1/tx");

const schema = protobuf.Root.fromJSON({
  nested: {
    common: { nested: {
      Asset: { fields: { chain: { type: "string", id: 1 }, symbol: { type: "string", id: 2 },
        ticker: { type: "string", id: 3 }, synth: { type: "bool", id: 4 }, trade: { type: "bool", id: 5 } } },
      Coin: { fields: { asset: { type: "Asset", id: 1 }, amount: { type: "string", id: 2 },
        decimals: { type: "int64", id: 3 } } },
    } },
    types: { nested: {
      BaseCoin: { fields: { denom: { type: "string", id: 1 }, amount: { type: "string", id: 2 } } },
      MsgSend: { fields: { fromAddress: { type: "bytes", id: 1 }, toAddress: { type: "bytes", id: 2 },
        amount: { rule: "repeated", type: "BaseCoin", id: 3 } } },
      MsgDeposit: { fields: { coins: { rule: "repeated", type: "common.Coin", id: 1 },
        memo: { type: "string", id: 2 }, signer: { type: "bytes", id: 3 } } },
    } },
  },
});

const registry = new Registry([["/cosmos.bank.v1beta1.MsgSend", BankMsgSend]]);
registry.register("/types.MsgSend", schema.lookupType("types.MsgSend"));
registry.register("/types.MsgDeposit", schema.lookupType("types.MsgDeposit"));

const KUJI = "ukuji";
const USK = "factory/kujira1qk00h5atutpsv900x202pxx42npjr9thg58dnqpa72f2p7m2luase444a7/uusk";
const chains = {
  cacao: { prefix: "maya", path: "m/44'/931'/0'/0/0", denom: "cacao", chainId: "mayachain-mainnet-v1" },
  maya: { prefix: "maya", path: "m/44'/931'/0'/0/0", denom: "maya", chainId: "mayachain-mainnet-v1" },
  rune: { prefix: "thor", path: "m/44'/931'/0'/0/0", denom: "rune", chainId: "thorchain-mainnet-v1" },
  kuji: { prefix: "kujira", path: "m/44'/118'/0'/0/0", denom: KUJI, chainId: "kaiyo-1" },
  usk: { prefix: "kujira", path: "m/44'/118'/0'/0/0", denom: USK, chainId: "kaiyo-1" },
};

const mnemonics = [
  "abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon abandon about",
  "legal winner thank year wave sausage worth useful legal winner thank yellow",
];

async function walletFor(chain, mnemonic) {
  const c = chains[chain];
  const wallet = await DirectSecp256k1HdWallet.fromMnemonic(mnemonic,
    { hdPaths: [stringToPath(c.path)], prefix: c.prefix });
  const [account] = await wallet.getAccountsWithPrivkeys();
  return { wallet, account };
}

// A second recipient of every prefix: a fixed 20-byte account under each prefix.
const otherBytes = Uint8Array.from({ length: 20 }, (_, i) => (i * 37 + 11) & 0xff);
const otherAddress = (prefix) => toBech32(prefix, otherBytes);

const cases = [
  { name: "cacao send", chain: "cacao", kind: "send", amount: "123456789", memo: "hello",
    fee: "30000000", feeDenom: "cacao", gas: "5000000000", accountNumber: "12345", sequence: "7" },
  { name: "maya token send", chain: "maya", kind: "send", amount: "5000", memo: "",
    fee: "30", feeDenom: "cacao", gas: "4000000", accountNumber: "99", sequence: "0" },
  { name: "rune send", chain: "rune", kind: "send", amount: "100000000", memo: "thank you",
    fee: "2000000", feeDenom: "rune", gas: "50000000", accountNumber: "0", sequence: "123" },
  { name: "kuji send", chain: "kuji", kind: "send", amount: "2500000", memo: "rent",
    fee: "3000", feeDenom: KUJI, gas: "500000", accountNumber: "424242", sequence: "18" },
  { name: "usk send", chain: "usk", kind: "send", amount: "1000000", memo: "",
    fee: "3000", feeDenom: USK, gas: "500000", accountNumber: "7", sequence: "1" },
  { name: "cacao deposit", chain: "cacao", kind: "deposit", amount: "10000000000",
    memo: "=:BTC.BTC:bc1qar0srrr7xfkvy5l643lydnw9re59gtzzwf5mdq:0/3/0:pk:25",
    fee: "20000000", feeDenom: "cacao", gas: "5000000000", accountNumber: "12345", sequence: "8" },
  { name: "rune deposit", chain: "rune", kind: "deposit", amount: "250000000",
    memo: "=:ETH.ETH:0x9858EfFD232B4033E47d90003D41EC34EcaEda94", fee: "2000000", feeDenom: "rune",
    gas: "50000000", accountNumber: "31337", sequence: "2" },
  { name: "kuji zero-fee probe", chain: "kuji", kind: "send", amount: "2500000", memo: "",
    fee: "0", feeDenom: KUJI, gas: "500000", accountNumber: "424242", sequence: "18",
    chainIdOverride: "kaiyo-1-fee-probe" },
];

async function main() {
  const accounts = [];
  for (const mnemonic of mnemonics) {
    for (const chain of Object.keys(chains)) {
      const { account } = await walletFor(chain, mnemonic);
      accounts.push({ mnemonic, chain, address: account.address, privateKey: toHex(account.privkey),
        publicKey: toHex(account.pubkey) });
    }
  }
  const txs = [];
  for (const t of cases) {
    const c = chains[t.chain];
    const { wallet, account } = await walletFor(t.chain, mnemonics[0]);
    const recipient = otherAddress(c.prefix);
    const own = fromBech32(account.address, 90).data;
    let msg;
    if (t.kind === "deposit") {
      const thor = c.denom === "rune";
      const ticker = thor ? "RUNE" : "CACAO";
      msg = { typeUrl: "/types.MsgDeposit", value: {
        // "synth" stays unset: proto3 leaves a false flag off the wire, as the chain's own
        // encoder does, while protobufjs would write an explicitly given false.
        coins: [{ asset: { chain: thor ? "THOR" : "MAYA", symbol: ticker, ticker },
          amount: t.amount }],
        memo: t.memo, signer: own } };
    } else if (c.prefix === "kujira") {
      msg = { typeUrl: "/cosmos.bank.v1beta1.MsgSend", value: { fromAddress: account.address,
        toAddress: recipient, amount: [{ denom: c.denom, amount: t.amount }] } };
    } else {
      msg = { typeUrl: "/types.MsgSend", value: { fromAddress: own,
        toAddress: fromBech32(recipient, 90).data, amount: [{ denom: c.denom, amount: t.amount }] } };
    }
    const bodyBytes = registry.encode({ typeUrl: "/cosmos.tx.v1beta1.TxBody",
      value: { messages: [msg], memo: t.kind === "deposit" ? "" : t.memo } });
    const pubkey = encodePubkey(encodeSecp256k1Pubkey(account.pubkey));
    const authInfoBytes = makeAuthInfoBytes([{ pubkey, sequence: BigInt(t.sequence) }],
      [{ denom: t.feeDenom, amount: t.fee }], BigInt(t.gas), undefined, undefined);
    const chainId = t.chainIdOverride || c.chainId;
    const signDoc = makeSignDoc(bodyBytes, authInfoBytes, chainId, BigInt(t.accountNumber));
    const { signature } = await wallet.signDirect(account.address, signDoc);
    const sig = fromBase64(signature.signature);
    const txRaw = TxRaw.encode(TxRaw.fromPartial({ bodyBytes, authInfoBytes, signatures: [sig] })).finish();
    txs.push({ ...t, chainId, recipient, fromAddress: account.address, messageBytes: toHex(registry.encode(msg)),
      bodyBytes: toHex(bodyBytes), authInfoBytes: toHex(authInfoBytes),
      signDoc: toHex(makeSignBytes(signDoc)), signDocHash: toHex(sha256(makeSignBytes(signDoc))),
      signature: toHex(sig), txRaw: toHex(txRaw) });
  }
  const prefixes = ["maya", "thor", "kujira", "cosmos"].map((p) => ({ prefix: p, address: otherAddress(p),
    accountBytes: toHex(otherBytes) }));
  const out = JSON.stringify({ generator: "cosmjs 0.39.0 + protobufjs 7.5.4", accounts, prefixes, txs }, null, 1) + "\n";
  const outIndex = process.argv.indexOf("--out");
  const outDir = outIndex > 0 ? process.argv[outIndex + 1] : path.join(__dirname, "fixtures");
  fs.mkdirSync(outDir, { recursive: true });
  fs.writeFileSync(path.join(outDir, "cosmos.json"), out);
}

main().catch((e) => { console.error(e); process.exit(1); });
