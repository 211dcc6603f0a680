-- Rights by need. A plant login (a member of orvane_users) may do what the screens do and no
-- more: the version stamp moves only forward and never past the server's clock, through
-- public.raise_ver_stamp(); emptying tables ("Очистить базу") belongs to the administrators'
-- role orvane_admins; the movement log is written by the server's trigger only.

-- The administrators: a group role that has everything orvane_users has, and may clear the
-- transactional data. A login becomes an administrator by membership:
--     GRANT orvane_admins TO ivanov;
DO $$
BEGIN
    IF NOT EXISTS (SELECT 1 FROM pg_roles WHERE rolname = 'orvane_admins') THEN
        CREATE ROLE orvane_admins NOLOGIN;
    END IF;
    IF NOT EXISTS (
        SELECT 1 FROM pg_auth_members m
        JOIN pg_roles g ON g.oid = m.roleid
        JOIN pg_roles a ON a.oid = m.member
        WHERE g.rolname = 'orvane_users' AND a.rolname = 'orvane_admins'
    ) THEN
        GRANT orvane_users TO orvane_admins;
    END IF;
END
$$;

-- The version stamp. Clients raise it through this routine only; it runs with its owner's
-- rights (the owner of public.ver), never lowers the stamp, and refuses a stamp that lies
-- after the server's clock (read in the session's time zone), so nobody can lock every client
-- out with a stamp from the future.
CREATE OR REPLACE FUNCTION public.raise_ver_stamp(p_d integer, p_t integer)
RETURNS void
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    stamp timestamp;
BEGIN
    IF p_d IS NULL OR p_t IS NULL OR p_t < 0 OR p_t > 86399 THEN
        RAISE EXCEPTION 'Неверный штамп версии: дата %, время %', p_d, p_t
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    BEGIN
        stamp := make_date(p_d / 10000, p_d / 100 % 100, p_d % 100) + make_interval(secs => p_t);
    EXCEPTION WHEN others THEN
        RAISE EXCEPTION 'Неверный штамп версии: дата %, время %', p_d, p_t
            USING ERRCODE = 'invalid_parameter_value';
    END;
    IF stamp > localtimestamp THEN
        RAISE EXCEPTION 'Штамп версии % позже часов сервера (%)',
            to_char(stamp, 'DD.MM.YYYY HH24:MI:SS'), to_char(localtimestamp, 'DD.MM.YYYY HH24:MI:SS')
            USING ERRCODE = 'invalid_parameter_value';
    END IF;
    -- The first client creates the row; later ones only move it forward. The one-row index
    -- makes two clients starting at once meet here instead of adding two rows.
    INSERT INTO public.ver (d, t) VALUES (p_d, p_t)
    ON CONFLICT ((true)) DO UPDATE SET d = EXCLUDED.d, t = EXCLUDED.t
    WHERE (ver.d, ver.t) < (EXCLUDED.d, EXCLUDED.t);
END
$$;
DO $$
BEGIN
    EXECUTE format('ALTER FUNCTION public.raise_ver_stamp(integer, integer) OWNER TO %I',
                   (SELECT tableowner FROM pg_tables WHERE schemaname = 'public' AND tablename = 'ver'));
END
$$;
REVOKE ALL ON FUNCTION public.raise_ver_stamp(integer, integer) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.raise_ver_stamp(integer, integer) TO orvane_users;

REVOKE ALL ON public.ver FROM PUBLIC;
REVOKE ALL ON public.ver FROM orvane_users;
GRANT SELECT ON public.ver TO orvane_users;

-- Emptying a schema: only administrators (or the schema's owner). The routine runs with the
-- caller's rights, so the caller also needs TRUNCATE on every table of the schema; the check
-- first gives a plain refusal instead of the server's.
CREATE OR REPLACE FUNCTION public.truncate_tables(p_schema text)
RETURNS void
LANGUAGE plpgsql SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    tables text;
BEGIN
    IF p_schema IS NULL OR p_schema IN ('pg_catalog', 'information_schema', 'public')
       OR p_schema LIKE 'pg\_%' THEN
        RAISE EXCEPTION 'Схему "%" очищать нельзя', p_schema
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = p_schema) THEN
        RAISE EXCEPTION 'Схема "%" не найдена', p_schema
            USING ERRCODE = 'invalid_schema_name';
    END IF;
    IF NOT pg_has_role('orvane_admins', 'USAGE')
       AND NOT EXISTS (SELECT 1 FROM pg_namespace WHERE nspname = p_schema AND pg_has_role(nspowner, 'USAGE')) THEN
        RAISE EXCEPTION 'Очищать базу может только администратор (роль orvane_admins)'
            USING ERRCODE = 'insufficient_privilege';
    END IF;
    SELECT string_agg(format('%I.%I', n.nspname, c.relname), ', ' ORDER BY c.relname)
    INTO tables
    FROM pg_class c
    JOIN pg_namespace n ON n.oid = c.relnamespace
    WHERE n.nspname = p_schema AND c.relkind IN ('r', 'p') AND NOT c.relispartition;
    IF tables IS NOT NULL THEN
        EXECUTE 'TRUNCATE TABLE ' || tables;
    END IF;
END
$$;
REVOKE ALL ON FUNCTION public.truncate_tables(text) FROM PUBLIC;
GRANT EXECUTE ON FUNCTION public.truncate_tables(text) TO orvane_users;

-- No plain login empties a table: TRUNCATE goes from every plant table.
DO $$
DECLARE
    s name;
BEGIN
    FOR s IN
        SELECT nspname FROM pg_namespace
        WHERE nspname NOT IN ('pg_catalog', 'information_schema', 'pg_toast') AND nspname NOT LIKE 'pg\_%'
    LOOP
        EXECUTE format('REVOKE TRUNCATE ON ALL TABLES IN SCHEMA %I FROM orvane_users', s);
    END LOOP;
END
$$;

-- What "Очистить базу" empties, for the administrators: the schemas it clears whole (also
-- tables added to them later by the same owner) and the single tables it names.
GRANT TRUNCATE ON ALL TABLES IN SCHEMA mnf_app, stk_stocks, stk_purchase TO orvane_admins;
ALTER DEFAULT PRIVILEGES IN SCHEMA mnf_app, stk_stocks, stk_purchase GRANT TRUNCATE ON TABLES TO orvane_admins;
GRANT TRUNCATE ON
    mnf_proc_tech.tp_operation,
    accounts_dep.smena,
    accounts_dep.h_tabel,
    accounts_dep.person_temp
TO orvane_admins;

-- The movement log: read by the screens, written only by the trigger on stk_stocks.stock
-- (which runs with its owner's rights).
REVOKE ALL ON stk_stocks.stk_move FROM PUBLIC;
REVOKE ALL ON stk_stocks.stk_move FROM orvane_users;
GRANT SELECT ON stk_stocks.stk_move TO orvane_users;
REVOKE ALL ON SEQUENCE stk_stocks.stk_move_id_seq FROM orvane_users;
GRANT SELECT ON SEQUENCE stk_stocks.stk_move_id_seq TO orvane_users;
