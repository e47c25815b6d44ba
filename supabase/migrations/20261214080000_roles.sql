-- The API roles of a Supabase project. A hosted project already has them; a plain PostgreSQL
-- (tests, the local backend) gets them here so the same grants apply everywhere.
do $$
begin
  if not exists (select 1 from pg_roles where rolname = 'anon') then
    create role anon nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'authenticated') then
    create role authenticated nologin noinherit;
  end if;
  if not exists (select 1 from pg_roles where rolname = 'service_role') then
    create role service_role nologin noinherit bypassrls;
  end if;
  -- The login the REST layer uses; it switches to one of the API roles for every request.
  if not exists (select 1 from pg_roles where rolname = 'authenticator') then
    create role authenticator login noinherit;
  end if;
end
$$;

grant anon, authenticated, service_role to authenticator;
grant usage on schema public to anon, authenticated, service_role;

-- Functions are callable by everyone unless revoked; ours opt in one by one.
alter default privileges in schema public revoke execute on functions from public;

-- Helpers the API must not expose live outside the public schema.
create schema if not exists pelko_private;
revoke all on schema pelko_private from public;
