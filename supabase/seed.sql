-- The chains, tokens and swap providers the application offers. Ids are fixed so that parents,
-- fee tokens and provider entries can refer to them; the sequences continue after them.

insert into public.swap_providers (id, name, status_check_url) values
  (1, 'Maya Protocol', 'https://mayanode.mayachain.info/mayachain/mimir'),
  (2, 'THORChain', 'https://thornode.ninerealms.com/thorchain/mimir'),
  (3, 'Uniswap V3', null);

insert into public.app_swap_provider (id, internal_id, name, swap_provider_id) values
  (1, 'Maya', 'Maya Protocol', 1),
  (2, 'Thor', 'THORChain', 2),
  (3, 'Uniswap', 'Uniswap', 3);

insert into public.tokens (id, name, conversion) values
  (1, 'Ether', 1000000000000000000),
  (2, 'Solana', 1000000000),
  (3, 'Bitcoin', 100000000),
  (4, 'BNB', 1000000000000000000),
  (5, 'Cacao', 10000000000),
  (6, 'Rune', 100000000),
  (7, 'Litecoin', 100000000),
  (8, 'Kujira', 1000000),
  (9, 'Arbitrum', 1000000000000000000),
  (10, 'Dash', 100000000),
  (11, 'USD Coin', 1000000),
  (12, 'Ether on Arbitrum', 1000000000000000000),
  (13, 'Tether', 1000000),
  (14, 'Cardano', 1000000),
  (15, 'USK', 1000000),
  (16, 'Maya', 10000);

insert into public.app_token (id, internal_id, token_id, name, logo, abbreviation, factory_name,
                              indexer_id, scanner_prefix, default_quote_swap_address, share_url_id,
                              "primaryChainColor", parent, fee_token) values
  (1, 'Ethereum', 1, 'Ethereum', 'ethereum.svg', 'ETH', 'ethereum', 'ethereum',
   'https://etherscan.io/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'ethereum', '#627EEA', null, null),
  (2, 'Solana', 2, 'Solana', 'solana.svg', 'SOL', 'solana', 'solana',
   'https://solscan.io/tx/', null, 'solana', '#9945FF', null, null),
  (3, 'Bitcoin', 3, 'Bitcoin', 'bitcoin.svg', 'BTC', 'bitcoin', 'bitcoin',
   'https://mempool.space/tx/', 'bc1qxy2kgdygjrsqtzq2n0yrf2493p83kkfjhx0wlh', 'bitcoin', '#F7931A', null, null),
  (4, 'Binance', 4, 'BNB Chain', 'binance.svg', 'BNB', 'binance', 'binancecoin',
   'https://bscscan.com/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'bnb', '#F3BA2F', null, null),
  (5, 'Cacao', 5, 'Maya Protocol', 'cacao.svg', 'CACAO', 'maya', 'cacao',
   'https://www.explorer.mayachain.info/tx/', null, 'cacao', '#0B76D1', null, null),
  (6, 'Rune', 6, 'THORChain', 'rune.svg', 'RUNE', 'thor', 'thorchain',
   'https://runescan.io/tx/', null, 'thorchain', '#33FF99', null, null),
  (7, 'Litecoin', 7, 'Litecoin', 'litecoin.svg', 'LTC', 'litecoin', 'litecoin',
   'https://litecoinspace.org/tx/', null, 'litecoin', '#345D9D', null, null),
  (8, 'Kuji', 8, 'Kujira', 'kujira.svg', 'KUJI', 'kujira', 'kujira',
   'https://finder.kujira.network/kaiyo-1/tx/', null, 'kujira', '#E53935', null, null),
  (9, 'Arbitrum', 9, 'Arbitrum', 'arbitrum.svg', 'ARB', 'arbitrum', 'arbitrum',
   'https://arbiscan.io/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'arbitrum', '#28A0F0', null, 11),
  (10, 'Dash', 10, 'Dash', 'dash.svg', 'DASH', 'dash', 'dash',
   'https://insight.dash.org/insight/tx/', null, 'dash', '#008CE7', null, null),
  (11, 'ArbitrumEth', 12, 'Ethereum (Arbitrum)', 'arbitrum_eth.svg', 'ETH', 'arbitrum_eth', 'ethereum',
   'https://arbiscan.io/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'arbitrumeth', '#28A0F0', 9, null),
  (12, 'USDC', 11, 'USD Coin', 'usdc.svg', 'USDC', 'usdc', 'usd-coin',
   'https://arbiscan.io/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'usdc', '#2775CA', 9, 11),
  (13, 'USDT', 13, 'Tether', 'usdt.svg', 'USDT', 'usdt', 'tether',
   'https://etherscan.io/tx/', '0xd8dA6BF26964aF9D7eEd9e03E53415D37aA96045', 'usdt', '#26A17B', 1, 1),
  (14, 'Cardano', 14, 'Cardano', 'cardano.svg', 'ADA', 'cardano', 'cardano',
   'https://cardanoscan.io/transaction/', null, 'cardano', '#0033AD', null, null),
  (15, 'USK', 15, 'USK', 'usk.svg', 'USK', 'usk', 'usk',
   'https://finder.kujira.network/kaiyo-1/tx/', null, 'usk', '#C9A227', 8, 8),
  (16, 'Maya', 16, 'Maya', 'maya.svg', 'MAYA', 'maya_token', 'maya',
   'https://www.explorer.mayachain.info/tx/', null, 'maya', '#3D5AFE', 5, 5);

-- Provider unit factors: THORChain and Maya quote every asset in 1e8 units; Uniswap in the
-- token's own decimals.
insert into public.token_swap_provider (token_id, swap_provider_id, conversion, status_check_key) values
  (1, 1, 100000000, 'HALTETHTRADING'),
  (1, 2, 100000000, 'HALTETHTRADING'),
  (3, 1, 100000000, 'HALTBTCTRADING'),
  (3, 2, 100000000, 'HALTBTCTRADING'),
  (4, 2, 100000000, 'HALTBSCTRADING'),
  (5, 1, 100000000, 'HALTTRADING'),
  (6, 1, 100000000, 'HALTTHORTRADING'),
  (6, 2, 100000000, 'HALTTRADING'),
  (7, 2, 100000000, 'HALTLTCTRADING'),
  (8, 1, 100000000, 'HALTKUJITRADING'),
  (9, 3, 1000000000000000000, null),
  (10, 1, 100000000, 'HALTDASHTRADING'),
  (11, 1, 100000000, 'HALTARBTRADING'),
  (11, 3, 1000000, null),
  (12, 1, 100000000, 'HALTARBTRADING'),
  (13, 1, 100000000, 'HALTETHTRADING'),
  (13, 2, 100000000, 'HALTETHTRADING'),
  (15, 1, 100000000, 'HALTKUJITRADING');

select setval(pg_get_serial_sequence('public.swap_providers', 'id'), (select max(id) from public.swap_providers));
select setval(pg_get_serial_sequence('public.app_swap_provider', 'id'), (select max(id) from public.app_swap_provider));
select setval(pg_get_serial_sequence('public.tokens', 'id'), (select max(id) from public.tokens));
select setval(pg_get_serial_sequence('public.app_token', 'id'), (select max(id) from public.app_token));
select setval(pg_get_serial_sequence('public.token_swap_provider', 'id'), (select max(id) from public.token_swap_provider));
