-- Each wallet's encrypted contacts and settings. The server only ever sees ciphertext, filed
-- under the SHA-256 of the wallet's Bitcoin address.

create table public.wallet_configs (
  id text primary key
    check (id ~ '^[0-9a-f]{64}$')
    -- The hash of the empty text: a wallet without an address would share this row with every
    -- other such wallet.
    check (id <> 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'),
  data text not null check (data ~ '^([0-9a-f]{2})*$'),
  iv text not null check (iv ~ '^[0-9a-f]{24}$'),
  tag text not null check (tag ~ '^[0-9a-f]{32}$'),
  ignore_configs boolean not null default false,
  ignore_contacts boolean not null default false
);

-- Ownership proofs, kept apart so that no read of wallet_configs can reveal them. Only the hash
-- is stored: the proof itself is a secret derived from the wallet's seed.
create table pelko_private.wallet_config_owners (
  wallet_id text primary key references public.wallet_configs (id) on delete cascade,
  proof_hash bytea not null check (length(proof_hash) = 32)
);

-- The wallet a request names in its "x-wallet-id" header. Reads of wallet_configs must name one
-- so that the table can be filtered but never listed.
create function pelko_private.requested_wallet_id() returns text
language sql stable
set search_path = ''
as $$
  select nullif(current_setting('request.headers', true), '')::json ->> 'x-wallet-id'
$$;

create function pelko_private.proof_hash(proof text) returns bytea
language plpgsql immutable
set search_path = ''
as $$
begin
  if proof !~ '^[0-9a-f]{64}$' then
    raise exception 'owner proof must be 64 lowercase hexadecimal characters'
      using errcode = '22023';
  end if;
  return pg_catalog.sha256(pg_catalog.convert_to(proof, 'UTF8'));
end
$$;

-- Refuses a write to a row that holds a proof unless the same proof comes with it; a row without
-- one takes the first proof it is given, so older clients keep working until the owner upgrades.
-- The caller must hold the row lock of wallet_configs.
create function pelko_private.check_owner(wallet text, proof text) returns void
language plpgsql
set search_path = ''
as $$
declare
  stored bytea;
begin
  select o.proof_hash into stored
    from pelko_private.wallet_config_owners o where o.wallet_id = wallet;
  if found then
    if proof is null or pelko_private.proof_hash(proof) <> stored then
      raise exception 'wallet config owner proof does not match'
        using errcode = '42501', hint = 'Send the owner proof derived from this wallet''s seed.';
    end if;
  elsif proof is not null then
    insert into pelko_private.wallet_config_owners (wallet_id, proof_hash)
      values (wallet, pelko_private.proof_hash(proof));
  end if;
end
$$;

-- Locks the row and fails plainly when it does not exist, so that no write reports success
-- without having changed anything.
create function pelko_private.lock_wallet_config(wallet text) returns void
language plpgsql
set search_path = ''
as $$
begin
  perform 1 from public.wallet_configs w where w.id = wallet for update;
  if not found then
    raise exception 'no wallet config with this id' using errcode = 'P0002';
  end if;
end
$$;

create function public.getwalletconfigs(get_id text)
returns setof public.wallet_configs
language sql stable security definer
set search_path = ''
as $$
  select * from public.wallet_configs w where w.id = get_id
$$;

create function public.addwalletconfigs(id text, data text, iv text, tag text,
                                        owner_proof text default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  -- A second add for the same id fails on the primary key and leaves the first copy alone.
  insert into public.wallet_configs (id, data, iv, tag)
    values (addwalletconfigs.id, addwalletconfigs.data, addwalletconfigs.iv, addwalletconfigs.tag);
  if owner_proof is not null then
    insert into pelko_private.wallet_config_owners (wallet_id, proof_hash)
      values (addwalletconfigs.id, pelko_private.proof_hash(owner_proof));
  end if;
end
$$;

create function public.updatewalletconfigs(update_id text, update_data text, update_iv text,
                                           update_tag text, update_owner_proof text default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  perform pelko_private.lock_wallet_config(update_id);
  perform pelko_private.check_owner(update_id, update_owner_proof);
  update public.wallet_configs w
     set data = update_data, iv = update_iv, tag = update_tag
   where w.id = update_id;
end
$$;

create function public.ignorewalletconfigs(update_id text, update_value boolean,
                                           update_owner_proof text default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  if update_value is null then
    raise exception 'update_value must be true or false' using errcode = '22004';
  end if;
  perform pelko_private.lock_wallet_config(update_id);
  perform pelko_private.check_owner(update_id, update_owner_proof);
  update public.wallet_configs w set ignore_configs = update_value where w.id = update_id;
end
$$;

create function public.ignorewalletcontacts(update_id text, update_value boolean,
                                            update_owner_proof text default null)
returns void
language plpgsql security definer
set search_path = ''
as $$
begin
  if update_value is null then
    raise exception 'update_value must be true or false' using errcode = '22004';
  end if;
  perform pelko_private.lock_wallet_config(update_id);
  perform pelko_private.check_owner(update_id, update_owner_proof);
  update public.wallet_configs w set ignore_contacts = update_value where w.id = update_id;
end
$$;

-- Direct access: a filtered read of one wallet's row; every write goes through the procedures.
alter table public.wallet_configs enable row level security;
revoke all on table public.wallet_configs from public, anon, authenticated;
grant select on table public.wallet_configs to anon, authenticated;
grant all on table public.wallet_configs to service_role;
create policy wallet_configs_named_row on public.wallet_configs
  for select to anon, authenticated
  using (id = pelko_private.requested_wallet_id());

revoke all on table pelko_private.wallet_config_owners from public;
revoke all on all functions in schema pelko_private from public;
grant usage on schema pelko_private to anon, authenticated, service_role;
grant execute on function pelko_private.requested_wallet_id() to anon, authenticated, service_role;

revoke all on function public.getwalletconfigs(text) from public;
revoke all on function public.addwalletconfigs(text, text, text, text, text) from public;
revoke all on function public.updatewalletconfigs(text, text, text, text, text) from public;
revoke all on function public.ignorewalletconfigs(text, boolean, text) from public;
revoke all on function public.ignorewalletcontacts(text, boolean, text) from public;
grant execute on function public.getwalletconfigs(text),
                          public.addwalletconfigs(text, text, text, text, text),
                          public.updatewalletconfigs(text, text, text, text, text),
                          public.ignorewalletconfigs(text, boolean, text),
                          public.ignorewalletcontacts(text, boolean, text)
  to anon, authenticated, service_role;
