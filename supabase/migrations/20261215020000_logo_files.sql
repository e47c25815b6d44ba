-- The offered assets' logos are SVG files now. Rows seeded with the earlier PNG names are renamed;
-- a fresh database gets the new names from the seed.
update public.app_token set logo = regexp_replace(logo, '\.png$', '.svg')
 where logo in ('ethereum.png', 'solana.png', 'bitcoin.png', 'binance.png', 'cacao.png', 'rune.png',
                'litecoin.png', 'kujira.png', 'arbitrum.png', 'dash.png', 'arbitrum_eth.png', 'usdc.png',
                'usdt.png', 'cardano.png', 'usk.png', 'maya.png');
