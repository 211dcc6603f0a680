-- Foundation: the record of applied files, day-first dates, the domains every statement casts
-- to, the roles, and the small trigger helpers the later files share.
-- Every file in this folder can be run again on a database that already has it.

CREATE TABLE IF NOT EXISTS public.schema_version (
    name        text PRIMARY KEY,
    applied_at  timestamp with time zone NOT NULL DEFAULT now(),
    applied_by  text NOT NULL DEFAULT session_user,
    checksum    text
);

-- The client writes dates as quoted 'DD.MM.YYYY' text. Make this database read them day first
-- for every new session, and this session too (the seed rows below rely on it nowhere, but
-- later files are run in the same session by the admin tool).
DO $$
BEGIN
    EXECUTE format('ALTER DATABASE %I SET datestyle = %L', current_database(), 'ISO, DMY');
END
$$;
SET datestyle = 'ISO, DMY';

-- Domains live in public so that unqualified casts such as ::t_money resolve for every user.
DO $$
DECLARE
    d record;
BEGIN
    FOR d IN
        SELECT * FROM (VALUES
            ('t_id',       'numeric(15,0)'),
            ('t_code',     'varchar(50)'),
            ('t_boolean',  'boolean'),
            ('t_date',     'date'),
            ('t_datetime', 'timestamp without time zone'),
            ('t_float',    'double precision'),
            ('t_integer',  'integer'),
            ('t_money',    'numeric(15,4)')
        ) AS v(name, base)
    LOOP
        IF NOT EXISTS (
            SELECT 1 FROM pg_type t JOIN pg_namespace n ON n.oid = t.typnamespace
            WHERE n.nspname = 'public' AND t.typname = d.name AND t.typtype = 'd'
        ) THEN
            EXECUTE format('CREATE DOMAIN public.%I AS %s', d.name, d.base);
        END IF;
    END LOOP;
END
$$;

-- Roles are cluster-wide. orvane_users carries every privilege the client needs (granted in
-- 090_privileges.sql); each plant user is a login that is a member of it. "sys" is the fixed
-- account the client opens its start-up connection with, and the account an access code
-- typed as the password logs in with.
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvane_users') THEN
        CREATE ROLE orvane_users NOLOGIN;
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'sys') THEN
        CREATE ROLE sys LOGIN PASSWORD 'wqzrtvm';
    END IF;
    IF NOT EXISTS (
        SELECT 1 FROM pg_auth_members m
        JOIN pg_roles g ON g.oid = m.roleid
        JOIN pg_roles u ON u.oid = m.member
        WHERE g.rolname = 'orvane_users' AND u.rolname = 'sys'
    ) THEN
        GRANT orvane_users TO sys;
    END IF;
END
$$;

-- Refuses to delete a row that other rows still refer to. Arguments come in threes:
-- a table ("schema.table"), its referring column, and an extra condition on that table's row
-- (alias r; empty for none). The deleted row's key is OLD.id.
CREATE OR REPLACE FUNCTION public.refuse_delete_if_used() RETURNS trigger
LANGUAGE plpgsql AS $$
DECLARE
    i integer := 0;
    used boolean;
    cond text;
BEGIN
    WHILE i + 1 < TG_NARGS LOOP
        cond := CASE WHEN i + 2 < TG_NARGS THEN TG_ARGV[i + 2] ELSE '' END;
        EXECUTE format('SELECT EXISTS (SELECT 1 FROM %s r WHERE r.%I = $1%s)',
                       TG_ARGV[i], TG_ARGV[i + 1],
                       CASE WHEN coalesce(cond, '') = '' THEN '' ELSE ' AND (' || cond || ')' END)
            INTO used USING OLD.id;
        IF used THEN
            RAISE EXCEPTION 'Запись № % таблицы %.% используется (%.%) и не может быть удалена',
                OLD.id, TG_TABLE_SCHEMA, TG_TABLE_NAME, TG_ARGV[i], TG_ARGV[i + 1]
                USING ERRCODE = 'foreign_key_violation';
        END IF;
        i := i + 3;
    END LOOP;
    RETURN OLD;
END
$$;

-- The rows with id 0 stand for "none" and are joined by many lists: they must stay.
CREATE OR REPLACE FUNCTION public.refuse_placeholder_delete() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF OLD.id = 0 THEN
        RAISE EXCEPTION 'Служебная запись № 0 таблицы %.% не может быть удалена',
            TG_TABLE_SCHEMA, TG_TABLE_NAME
            USING ERRCODE = 'restrict_violation';
    END IF;
    RETURN OLD;
END
$$;

-- Version stamp of the newest client and the decimal separator for statement texts.
-- One row only; the seed file puts it in.
CREATE TABLE IF NOT EXISTS public.ver (
    d      integer NOT NULL DEFAULT 0,
    t      integer NOT NULL DEFAULT 0,
    delim  varchar(255) NOT NULL DEFAULT '.'
);
CREATE UNIQUE INDEX IF NOT EXISTS ver_one_row ON public.ver ((true));
