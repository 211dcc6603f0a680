-- Numbering starts right after the rows already there (the seed rows), so that an earlier
-- attempt that was rolled back does not shift the ids the generated values are derived from.
DO $restart$
DECLARE
    s record;
    top bigint;
BEGIN
    FOR s IN
        SELECT format('%I.%I', sn.nspname, seq.relname) AS seq_name, format('%I.%I', tn.nspname, tab.relname) AS tab_name,
               a.attname AS col
        FROM pg_depend dep
        JOIN pg_class seq ON seq.oid = dep.objid AND seq.relkind = 'S'
        JOIN pg_namespace sn ON sn.oid = seq.relnamespace
        JOIN pg_class tab ON tab.oid = dep.refobjid
        JOIN pg_namespace tn ON tn.oid = tab.relnamespace
        JOIN pg_attribute a ON a.attrelid = tab.oid AND a.attnum = dep.refobjsubid
        WHERE dep.deptype IN ('a', 'i') AND tn.nspname NOT IN ('public', 'pg_catalog', 'information_schema')
    LOOP
        EXECUTE format('SELECT coalesce(max(%I), 0) FROM %s', s.col, s.tab_name) INTO top;
        PERFORM setval(s.seq_name, greatest(top, 0) + 1, false);
    END LOOP;
END
$restart$;
