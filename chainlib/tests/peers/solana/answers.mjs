// Solana JSON-RPC answers as nodes give them, for the readers' tests: the documented example
// answers of solana.com and the providers' reference pages (their facts copied as published), and
// for the one we ask in base64 (getTokenAccountsByOwner) the documented token account encoded
// with @solana/spl-token's own account layout.
// make-fixtures.mjs writes them as answers.json.
import { PublicKey } from '@solana/web3.js';
import { AccountLayout, AccountState, ACCOUNT_SIZE, TOKEN_PROGRAM_ID } from '@solana/spl-token';

const answer = (result) => ({ jsonrpc: '2.0', result, id: 1 });
const failure = (error) => ({ jsonrpc: '2.0', error, id: 1 });

// solana.com, getTokenAccountsByOwner: the documented account (asked there as jsonParsed).
const documented = {
  pubkey: 'BGocb4GEpbTFm8UFV2VsDSaBXHELPfAXrvd4vtt8QWrA',
  mint: '2cHr7QS3xfuSV8wdxo3ztuF4xbiarF6Nrgx3qpx3HzXR',
  owner: 'A1TMhSGzQxMr1TboBKtgixKz1sS6REASMxPo1qsyTSJd',
  amount: '420000000000000',
  decimals: 6,
};
const accountData = (mint, owner, amount, state = AccountState.Initialized) => {
  const data = Buffer.alloc(ACCOUNT_SIZE);
  AccountLayout.encode({
    mint: new PublicKey(mint), owner: new PublicKey(owner), amount: BigInt(amount),
    delegateOption: 0, delegate: PublicKey.default, state, isNativeOption: 0, isNative: 0n,
    delegatedAmount: 0n, closeAuthorityOption: 0, closeAuthority: PublicKey.default,
  }, data);
  return data.toString('base64');
};
const tokenAccount = (pubkey, data) => ({
  pubkey,
  account: {
    data, executable: false, lamports: 2039280, owner: TOKEN_PROGRAM_ID.toBase58(),
    rentEpoch: '18446744073709551615', space: 165,
  },
});
const context = { apiVersion: '2.0.15', slot: 341197933 };
const base64Listing = answer({
  context,
  value: [tokenAccount(documented.pubkey, [accountData(documented.mint, documented.owner, documented.amount), 'base64'])],
});
const parsedListing = answer({
  context,
  value: [tokenAccount(documented.pubkey, {
    program: 'spl-token',
    parsed: {
      info: {
        isNative: false, mint: documented.mint, owner: documented.owner, state: 'initialized',
        tokenAmount: { amount: documented.amount, decimals: documented.decimals, uiAmount: 420000000.0, uiAmountString: '420000000' },
      },
      type: 'account',
    },
    space: 165,
  })],
});

const answers = {
  tokenOwner: documented,
  getBalance: [
    // solana.com
    answer({ context: { slot: 1 }, value: 0 }),
    // GoldRush reference
    answer({ context: { slot: 372877175 }, value: 1234567890 }),
  ],
  // solana.com and the providers' pages (all give this one)
  getLatestBlockhash: answer({
    context: { slot: 2792 }, value: { blockhash: 'EkSnNWid2cvwEVnVx9aBqawnmiCNiDgp3gUdkDPTKN1N', lastValidBlockHeight: 3090 },
  }),
  getFeeForMessage: answer({ context: { slot: 5068 }, value: 5000 }),
  getSignatureStatuses: {
    // solana.com (its first entry; we ask one signature at a time)
    finalized: answer({
      context: { slot: 82 },
      value: [{ slot: 48, confirmations: null, err: null, status: { Ok: null }, confirmationStatus: 'finalized' }],
    }),
    // QuickNode reference, with apiVersion
    finalizedWithApiVersion: answer({
      context: { apiVersion: '2.1.16', slot: 335501862 },
      value: [{ confirmationStatus: 'finalized', confirmations: null, err: null, slot: 140512999, status: { Ok: null } }],
    }),
    // A status with an instruction error, in the documented form of "err" and "status".
    failed: answer({
      context: { apiVersion: '2.1.16', slot: 335501862 },
      value: [{
        confirmationStatus: 'confirmed', confirmations: 10, err: { InstructionError: [0, { Custom: 1 }] }, slot: 140512999,
        status: { Err: { InstructionError: [0, { Custom: 1 }] } },
      }],
    }),
    unknown: answer({ context: { slot: 82 }, value: [null] }),
    // A node that keeps no transaction history, asked to search it (the node's -32011, as
    // providers document it).
    noHistory: failure({ code: -32011, message: 'Transaction history is not available from this node' }),
  },
  // solana.com
  isBlockhashValid: answer({ context: { slot: 2483 }, value: false }),
  getSignaturesForAddress: {
    // solana.com
    solana: answer([{
      signature: '5h6xBEauJ3PK6SWCZ1PGjBvj8vDdWG3KpwATGy1ARAXFSDwt8GFXM7W5Ncn16wmqokgpiKRLuS83KUxyZyv2sUYv',
      slot: 114, err: null, memo: null, blockTime: null, confirmationStatus: 'finalized',
    }]),
    // QuickNode reference
    quicknode: answer([{
      blockTime: 1745463619, confirmationStatus: 'finalized', err: null, memo: null,
      signature: '2tDqVFnHmfmYsp48dDXcK7V4MycnyvpMKjKLMJ7egRujMNo44fyCnHCyN8MuWuCb2B6kEeMfQmccLzPoSxU9WSiK', slot: 335501813,
    }]),
    // A node whose slot at the level asked is below minContextSlot (agave's -32016, the slot it is
    // at in "data", as providers document it).
    minContextSlotNotReached: failure({
      code: -32016, message: 'Minimum context slot has not been reached', data: { contextSlot: 335501700 },
    }),
  },
  getFirstAvailableBlock: [answer(250000), answer(116113408)],
  getSlot: answer(1234),
  getTokenAccountsByOwner: { base64: base64Listing, jsonParsed: parsedListing },
  // A preflight refusal as agave sends it (RpcSimulateTransactionResult in "data").
  sendTransaction: {
    blockhashNotFound: failure({
      code: -32002, message: 'Transaction simulation failed: Blockhash not found',
      data: { accounts: null, err: 'BlockhashNotFound', innerInstructions: null, logs: [], replacementBlockhash: null, returnData: null, unitsConsumed: 0 },
    }),
    alreadyProcessed: failure({
      code: -32002, message: 'Transaction simulation failed: This transaction has already been processed',
      data: { accounts: null, err: 'AlreadyProcessed', innerInstructions: null, logs: [], replacementBlockhash: null, returnData: null, unitsConsumed: 0 },
    }),
  },
};

// The file's text. rentEpoch is u64::MAX, a bare number beyond what JSON.stringify writes exactly.
export const answersText = JSON.stringify(answers, null, 2)
  .replaceAll('"rentEpoch": "18446744073709551615"', '"rentEpoch": 18446744073709551615') + '\n';
