-- Run before either load (demo or bench), in the same transaction.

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

-- The piece-work timesheet rows (i_type 0) of every worker, shift and month, built from the
-- shift records as the timesheet screen builds them.
CREATE FUNCTION pg_temp.timesheets_from_shift_records() RETURNS void
LANGUAGE sql AS $$
INSERT INTO accounts_dep.h_tabel (w_id, smena, "month", "year", i_type, i_night,
    d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20,
    d21, d22, d23, d24, d25, d26, d27, d28, d29, d30, d31)
SELECT w_id, smena, extract(month FROM data)::integer, extract(year FROM data)::integer, 0, 0,
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 1), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 2), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 3), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 4), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 5), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 6), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 7), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 8), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 9), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 10), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 11), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 12), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 13), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 14), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 15), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 16), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 17), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 18), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 19), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 20), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 21), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 22), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 23), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 24), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 25), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 26), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 27), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 28), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 29), 0), coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 30), 0),
    coalesce(sum("time") FILTER (WHERE extract(day FROM data) = 31), 0)
FROM accounts_dep.smena
GROUP BY w_id, smena, extract(month FROM data), extract(year FROM data);
$$;
