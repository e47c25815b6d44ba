-- A cloud copy holds one wallet's encrypted contacts and settings. 256 KiB of ciphertext (524,288
-- hex characters) is far more than a wallet needs, and stops anyone from parking large data under
-- an arbitrary id. Rows stored earlier are left as they are ("not valid"); every write is checked.
alter table public.wallet_configs
  add constraint wallet_configs_data_size check (length(data) <= 524288) not valid;
