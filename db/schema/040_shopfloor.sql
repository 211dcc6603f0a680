-- Shop-floor accounting: shift-work records, the monthly timesheet, brigades, materials
-- booked against records, time-rated work, the relations the reports read, and the routines
-- the journal and the shift-work entry call.

CREATE SCHEMA IF NOT EXISTS accounts_dep;

-- One piece of work of one worker on one operation of one order line in one shift.
-- ok: 'no' entered, 'ok' or 'да' accepted, 'ta' hidden from the journal.
CREATE TABLE IF NOT EXISTS accounts_dep.smena (
    id             serial PRIMARY KEY,
    data           date,
    smena          integer,
    w_id           integer,
    i_id           integer,
    o_id           integer,
    cena           numeric(15,4),
    kol_vo         numeric,
    brak           integer NOT NULL DEFAULT 0,
    "time"         integer NOT NULL DEFAULT 0,
    color          integer NOT NULL DEFAULT 0,
    vvod           timestamp DEFAULT now(),
    ok             char(2) NOT NULL DEFAULT 'no',
    prize          numeric NOT NULL DEFAULT 0,
    id_doc         numeric(15,0),
    id_doc_item    numeric(15,0),
    f_gds_qty_use  numeric DEFAULT 0,
    id_gds_use     numeric(15,0),
    id_cons_use    numeric(15,0) DEFAULT 0
);
CREATE INDEX IF NOT EXISTS smena_day_idx ON accounts_dep.smena (data, smena);
CREATE INDEX IF NOT EXISTS smena_worker_idx ON accounts_dep.smena (w_id, data);
CREATE INDEX IF NOT EXISTS smena_line_idx ON accounts_dep.smena (id_doc_item);

-- Hours per day of one worker in one shift (i_type 0) or of one kind of time-rated work
-- (7777 auxiliary works, 7778 average-piece work) in one month. Writers name one day column
-- only, so every day defaults to 0.
CREATE TABLE IF NOT EXISTS accounts_dep.h_tabel (
    id       serial PRIMARY KEY,
    w_id     integer,
    smena    integer,
    "month"  integer CHECK ("month" BETWEEN 1 AND 12),
    "year"   integer,
    d1  integer NOT NULL DEFAULT 0, d2  integer NOT NULL DEFAULT 0, d3  integer NOT NULL DEFAULT 0,
    d4  integer NOT NULL DEFAULT 0, d5  integer NOT NULL DEFAULT 0, d6  integer NOT NULL DEFAULT 0,
    d7  integer NOT NULL DEFAULT 0, d8  integer NOT NULL DEFAULT 0, d9  integer NOT NULL DEFAULT 0,
    d10 integer NOT NULL DEFAULT 0, d11 integer NOT NULL DEFAULT 0, d12 integer NOT NULL DEFAULT 0,
    d13 integer NOT NULL DEFAULT 0, d14 integer NOT NULL DEFAULT 0, d15 integer NOT NULL DEFAULT 0,
    d16 integer NOT NULL DEFAULT 0, d17 integer NOT NULL DEFAULT 0, d18 integer NOT NULL DEFAULT 0,
    d19 integer NOT NULL DEFAULT 0, d20 integer NOT NULL DEFAULT 0, d21 integer NOT NULL DEFAULT 0,
    d22 integer NOT NULL DEFAULT 0, d23 integer NOT NULL DEFAULT 0, d24 integer NOT NULL DEFAULT 0,
    d25 integer NOT NULL DEFAULT 0, d26 integer NOT NULL DEFAULT 0, d27 integer NOT NULL DEFAULT 0,
    d28 integer NOT NULL DEFAULT 0, d29 integer NOT NULL DEFAULT 0, d30 integer NOT NULL DEFAULT 0,
    d31 integer NOT NULL DEFAULT 0,
    i_type   integer NOT NULL DEFAULT 0,
    i_night  integer NOT NULL DEFAULT 0
);
-- Writers count before they insert; the key stops two sessions from both inserting.
CREATE UNIQUE INDEX IF NOT EXISTS h_tabel_row_key
    ON accounts_dep.h_tabel (w_id, smena, "month", "year", i_type, i_night);
CREATE INDEX IF NOT EXISTS h_tabel_month_idx ON accounts_dep.h_tabel ("year", "month");

CREATE TABLE IF NOT EXISTS accounts_dep.person_temp (
    id         serial PRIMARY KEY,
    id_smena   integer,
    id_person  integer
);
CREATE INDEX IF NOT EXISTS person_temp_smena_idx ON accounts_dep.person_temp (id_smena);

CREATE TABLE IF NOT EXISTS accounts_dep.smena_gds_use (
    id           serial PRIMARY KEY,
    id_smena     integer,
    id_gds_use   numeric(15,0),
    f_qty_use    double precision,
    id_cons_use  numeric(15,0)
);
CREATE INDEX IF NOT EXISTS smena_gds_use_smena_idx ON accounts_dep.smena_gds_use (id_smena);

-- id_o: 7777 auxiliary works, 7778 average-piece work. Pay is cnt × price.
CREATE TABLE IF NOT EXISTS accounts_dep.fatigue (
    id         serial PRIMARY KEY,
    id_p       numeric(15,0),
    id_o       numeric(15,0),
    id_nom     numeric(15,0),
    d_date     date,
    i_mnth     integer,
    i_year     integer,
    i_smena    integer,
    cnt        integer,
    price      numeric(15,4),
    i_holiday  integer NOT NULL DEFAULT 0,
    i_night    integer NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS fatigue_day_idx ON accounts_dep.fatigue (d_date);

-- What the pay and output reports read, under the same ids as the reference tables.
-- massa here is the mass of one piece.
CREATE OR REPLACE VIEW accounts_dep.inventory_items AS
    SELECT ii.id, ii.marka, n.s_caption AS nom, ii.massa_kg AS massa
    FROM cmn_inventory_items.inventory_items ii
    LEFT JOIN cmn_inventory_items.nomenclature n ON n.id = ii.id_nom;

-- naimen: 0 an operation on finished products, 1 one on blanks.
CREATE OR REPLACE VIEW accounts_dep.oper AS
    SELECT o.id, o.id_type AS vid, CASE WHEN o.id_state = 0 THEN 0 ELSE 1 END AS naimen
    FROM mnf_operation.operation o;

-- Operation kinds, plus the two kinds of time-rated work.
CREATE OR REPLACE VIEW accounts_dep.vid_oper AS
    SELECT ot.id, ot.s_caption AS vid
    FROM mnf_operation.operation_type ot
    UNION ALL
    SELECT v.id, v.vid
    FROM (VALUES (7777, 'Хоз. работы'::varchar(254)), (7778, 'Ср. сдельная'::varchar(254))) AS v(id, vid)
    WHERE NOT EXISTS (SELECT 1 FROM mnf_operation.operation_type ot2 WHERE ot2.id = v.id);

-- Sets one day of a worker's shift-work timesheet row to the hours of all the worker's records
-- of that shift and date, creating the row when the month has none.
CREATE OR REPLACE FUNCTION accounts_dep.refresh_timesheet_day(p_w_id integer, p_smena integer, p_data date)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    hours integer;
    day_col text := format('d%s', extract(day FROM p_data)::integer);
    m integer := extract(month FROM p_data)::integer;
    y integer := extract(year FROM p_data)::integer;
    updated integer;
BEGIN
    SELECT coalesce(sum(s."time"), 0) INTO hours
    FROM accounts_dep.smena s
    WHERE s.w_id = p_w_id AND s.smena = p_smena AND s.data = p_data;

    EXECUTE format('UPDATE accounts_dep.h_tabel SET %I = $1 '
                   'WHERE w_id = $2 AND smena = $3 AND "month" = $4 AND "year" = $5 AND i_type = 0',
                   day_col)
        USING hours, p_w_id, p_smena, m, y;
    GET DIAGNOSTICS updated = ROW_COUNT;   -- EXECUTE leaves FOUND alone
    IF updated = 0 THEN
        EXECUTE format('INSERT INTO accounts_dep.h_tabel (w_id, smena, "month", "year", %I) '
                       'VALUES ($1, $2, $3, $4, $5)', day_col)
            USING p_w_id, p_smena, m, y, hours;
    END IF;
END
$$;

-- Accepts a shift-work record: marks it "ok" and books the material quantity recorded for it
-- in smena_gds_use.
CREATE OR REPLACE FUNCTION accounts_dep.smena__accept_row_hwo(p_id integer)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    rec accounts_dep.smena%ROWTYPE;
BEGIN
    SELECT * INTO rec FROM accounts_dep.smena WHERE id = p_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Позиция № % не найдена', p_id USING ERRCODE = 'no_data_found';
    END IF;
    IF rec.ok = 'ok' THEN
        RETURN;
    END IF;
    UPDATE accounts_dep.smena s
    SET ok = 'ok',
        f_gds_qty_use = coalesce((SELECT sum(u.f_qty_use) FROM accounts_dep.smena_gds_use u
                                  WHERE u.id_smena = p_id), 0)
    WHERE s.id = p_id;
END
$$;

-- Shares a shift-work record among its brigade (person_temp rows of the record): the record's
-- worker and each other member get equal parts of the quantity and the defects, each with the
-- record's hours; the original record keeps its part plus any remainder, so totals stay
-- exactly as entered. The members' timesheet days are brought up to date and the brigade rows
-- of the record are removed.
CREATE OR REPLACE FUNCTION accounts_dep.divide_between_person(p_id integer)
RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    rec accounts_dep.smena%ROWTYPE;
    members integer[];
    n integer;
    qty_share numeric;
    brak_share integer;
    missing integer;
    member integer;
BEGIN
    SELECT * INTO rec FROM accounts_dep.smena WHERE id = p_id FOR UPDATE;
    IF NOT FOUND THEN
        RAISE EXCEPTION 'Позиция № % не найдена', p_id USING ERRCODE = 'no_data_found';
    END IF;
    IF rec.ok IN ('ok', 'да') THEN
        RAISE EXCEPTION 'Позиция № % уже принята, разделить её нельзя', p_id
            USING ERRCODE = 'restrict_violation';
    END IF;

    SELECT array_agg(DISTINCT pt.id_person ORDER BY pt.id_person) INTO members
    FROM accounts_dep.person_temp pt
    WHERE pt.id_smena = p_id AND pt.id_person IS NOT NULL AND pt.id_person <> rec.w_id;

    IF members IS NOT NULL THEN
        SELECT m INTO missing
        FROM unnest(members) AS m
        WHERE NOT EXISTS (SELECT 1 FROM cmn_contractor.person p WHERE p.id = m)
        LIMIT 1;
        IF missing IS NOT NULL THEN
            RAISE EXCEPTION 'Работник № % бригады не найден', missing
                USING ERRCODE = 'foreign_key_violation';
        END IF;

        n := array_length(members, 1) + 1;
        qty_share := round(coalesce(rec.kol_vo, 0) / n, 4);
        brak_share := coalesce(rec.brak, 0) / n;

        UPDATE accounts_dep.smena
        SET kol_vo = coalesce(rec.kol_vo, 0) - qty_share * (n - 1),
            brak = coalesce(rec.brak, 0) - brak_share * (n - 1)
        WHERE id = p_id;

        FOREACH member IN ARRAY members LOOP
            INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "time",
                                            color, vvod, ok, prize, id_doc, id_doc_item,
                                            f_gds_qty_use, id_gds_use, id_cons_use)
            VALUES (rec.data, rec.smena, member, rec.i_id, rec.o_id, rec.cena, qty_share, brak_share,
                    rec."time", rec.color, now(), rec.ok, rec.prize, rec.id_doc, rec.id_doc_item,
                    0, rec.id_gds_use, rec.id_cons_use);
            PERFORM accounts_dep.refresh_timesheet_day(member, rec.smena, rec.data);
        END LOOP;
    END IF;

    DELETE FROM accounts_dep.person_temp WHERE id_smena = p_id;
END
$$;

-- The order line of a shift-work record, with the caption the shift-work entry shows for it.
-- A record whose line has been deleted still yields its line id.
CREATE OR REPLACE FUNCTION accounts_dep.get_doc_item_caption_by_smena(p_id numeric)
RETURNS TABLE (id numeric, s_caption text)
LANGUAGE sql STABLE AS $$
    SELECT s.id_doc_item::numeric,
           CASE WHEN a.id IS NULL
                THEN format('Строка № %s (удалена)', s.id_doc_item)
                ELSE format('%s - %s %s, Заявка №%s от %s', ii.marka,
                            (a.cnt - a.done)::numeric(10,2), m.s_identification,
                            ad.id, to_char(ad.d_date, 'dd.mm.yyyy'))
           END
    FROM accounts_dep.smena s
    LEFT JOIN mnf_app.app_spec a ON a.id = s.id_doc_item
    LEFT JOIN mnf_app.app_doc ad ON ad.id = a.id_app_doc
    LEFT JOIN cmn_inventory_items.inventory_items ii ON ii.id = a.id_ii
    LEFT JOIN cmn_msm.msm m ON m.id = ii.id_msm
    WHERE s.id = p_id
$$;
