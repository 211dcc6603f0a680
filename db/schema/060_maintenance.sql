-- Maintenance routines.

-- Empties every table of one schema in a single statement, so that references between the
-- schema's own tables do not stand in the way. Sequences keep counting, so numbers of removed
-- documents are not given out again. System schemas are refused.
CREATE OR REPLACE FUNCTION public.truncate_tables(p_schema text)
RETURNS void
LANGUAGE plpgsql AS $$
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
