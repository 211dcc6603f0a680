-- Large data for benchmarks, scale given by the setting orvane.bench_scale (N):
-- N×1 000 items with processes, N×250 orders with 4 lines each, about N×10 000 shift-work
-- records, and the stock, issue lines, operation progress, timesheets and purchase requests
-- that go with them. Written set-wise; ids are taken from the sequences in blocks so that rows
-- can refer to each other by position. Values come from fixed hashes: the same N gives the
-- same rows (dates are counted back from today).

CREATE FUNCTION pg_temp.h(a bigint, salt integer) RETURNS double precision
LANGUAGE sql IMMUTABLE PARALLEL SAFE AS $$
    SELECT (hashint8(a * 1000003 + salt) & 2147483647)::double precision / 2147483648.0
$$;

-- Takes `count` consecutive ids from a sequence and returns the one before the first.
CREATE FUNCTION pg_temp.take_ids(seq regclass, count bigint) RETURNS bigint
LANGUAGE plpgsql AS $$
DECLARE
    first bigint := nextval(seq);
BEGIN
    PERFORM setval(seq, first + count - 1);
    RETURN first - 1;
END
$$;

CREATE TEMP TABLE bench_items (
    idx      integer PRIMARY KEY,
    id       numeric NOT NULL,
    kind     char(1) NOT NULL,     -- m material, p paint, b blank, g product
    src      integer,              -- idx of the process material
    painted  boolean NOT NULL,
    massa    numeric NOT NULL,
    ral_cons numeric NOT NULL,
    n_ops    integer NOT NULL
);
CREATE TEMP TABLE bench_ops (
    proc_idx  integer NOT NULL,
    item_idx  integer NOT NULL,
    ord       integer NOT NULL,
    id        integer NOT NULL,
    paint     boolean NOT NULL,
    price     numeric NOT NULL,
    PRIMARY KEY (item_idx, ord)
);
CREATE TEMP TABLE bench_lines (
    idx      integer PRIMARY KEY,
    id       integer NOT NULL,
    order_id integer NOT NULL,
    day      date NOT NULL,
    item_idx integer NOT NULL,
    cnt      integer NOT NULL,
    state    integer NOT NULL,
    k_done   integer NOT NULL        -- operations completed
);

DO $bench$
DECLARE
    n integer := current_setting('orvane.bench_scale')::integer;
    n_items integer;
    n_mat integer;
    n_paint integer;
    n_blank integer;
    n_prod integer;
    n_workers integer;
    n_orders integer;
    today date := current_date;
    day0 date := current_date - 90;
    wh_raw integer; wh_blank integer; wh_fg integer; dep_shop integer; dep_office integer;
    base bigint;
    proc_base bigint;
    person_base integer;
    jp_base integer;
    pos_id integer;
    role_id integer;
    doc integer;
BEGIN
    n_items := n * 1000;
    n_mat := n * 100;
    n_paint := n * 20;
    n_blank := n * 280;
    n_prod := n_items - n_mat - n_paint - n_blank;
    n_workers := 100 + 4 * n;
    n_orders := n * 250;

    INSERT INTO cmn_department.department (s_caption, id_parent, "type", s_type) VALUES ('Управление', 0, -1, '') RETURNING id INTO dep_office;
    INSERT INTO cmn_department.department (s_caption, id_parent, "type", s_type) VALUES ('Цех', 0, -1, '') RETURNING id INTO dep_shop;
    INSERT INTO cmn_department.department (s_caption, id_parent, "type", s_type) VALUES ('Склад сырья', 0, 2, 'Склад сырья') RETURNING id INTO wh_raw;
    INSERT INTO cmn_department.department (s_caption, id_parent, "type", s_type) VALUES ('Склад заготовок', 0, 1, 'Склад заготовок') RETURNING id INTO wh_blank;
    INSERT INTO cmn_department.department (s_caption, id_parent, "type", s_type) VALUES ('Склад ГП', 0, 0, 'Склад ГП') RETURNING id INTO wh_fg;
    INSERT INTO adm_role.roles (s_name, s_caption, d_begin, b_active) VALUES ('worker', 'Рабочий', day0, true) RETURNING id INTO role_id;
    INSERT INTO hrms_staffpos.staffpos (s_caption, id_department) VALUES ('Рабочий', dep_shop) RETURNING id INTO pos_id;

    person_base := pg_temp.take_ids('cmn_contractor.person_id_seq', n_workers);
    INSERT INTO cmn_contractor.person (id, s_caption, s_second_name, s_first_name, s_third_name, id_staffpos, id_department, id_role)
    SELECT person_base + g, format('Работник%s Иван Петрович', g), format('Работник%s', g), 'Иван', 'Петрович',
           pos_id, dep_shop, role_id
    FROM generate_series(1, n_workers) g;

    jp_base := pg_temp.take_ids('cmn_contractor.jur_person_id_seq', 20 + n);
    INSERT INTO cmn_contractor.jur_person (id, s_caption, s_full_caption, s_ogrn, s_inn)
    SELECT jp_base + g, format('ООО «Клиент %s»', g), format('Общество с ограниченной ответственностью «Клиент %s»', g),
           lpad((1000000000000 + g)::text, 13, '0'), lpad((7700000000 + g)::text, 10, '0')
    FROM generate_series(1, 20 + n) g;

    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department)
    VALUES ('Материалы', wh_raw), ('Заготовки', wh_blank), ('Изделия', wh_fg);
    INSERT INTO mnf_operation.operation_type (s_caption)
    SELECT unnest(ARRAY['Резка','Гибка','Сверление','Сварка','Зачистка','Покраска','Сборка','Контроль ОТК','Упаковка']);

    ------------------------------------------------------------------ items
    base := pg_temp.take_ids('cmn_inventory_items.inventory_items_id_seq', n_items);
    INSERT INTO bench_items (idx, id, kind, src, painted, massa, ral_cons, n_ops)
    SELECT g, base + g, k.kind,
           CASE k.kind WHEN 'b' THEN 1 + floor(pg_temp.h(g, 1) * n_mat)::integer
                       WHEN 'g' THEN CASE WHEN pg_temp.h(g, 2) < 0.6
                                          THEN n_mat + n_paint + 1 + floor(pg_temp.h(g, 1) * n_blank)::integer
                                          ELSE 1 + floor(pg_temp.h(g, 1) * n_mat)::integer END END,
           k.kind = 'g' AND pg_temp.h(g, 3) < 0.7,
           CASE k.kind WHEN 'b' THEN round((0.5 + 4 * pg_temp.h(g, 4))::numeric, 2)
                       WHEN 'g' THEN CASE WHEN pg_temp.h(g, 2) < 0.6 THEN 1 + floor(pg_temp.h(g, 4) * 4)
                                          ELSE round((1 + 10 * pg_temp.h(g, 4))::numeric, 2) END
                       ELSE 0 END,
           CASE WHEN k.kind = 'g' AND pg_temp.h(g, 3) < 0.7 THEN round((0.1 + pg_temp.h(g, 5))::numeric, 2) ELSE 0 END,
           CASE k.kind WHEN 'b' THEN 3 WHEN 'g' THEN 3 + floor(pg_temp.h(g, 6) * 6)::integer ELSE 0 END
    FROM generate_series(1, n_items) g
    CROSS JOIN LATERAL (SELECT CASE WHEN g <= n_mat THEN 'm' WHEN g <= n_mat + n_paint THEN 'p'
                                    WHEN g <= n_mat + n_paint + n_blank THEN 'b' ELSE 'g' END AS kind) k;
    ANALYZE bench_items;

    INSERT INTO cmn_inventory_items.inventory_items (id, marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral_cons)
    SELECT bi.id,
           CASE bi.kind WHEN 'm' THEN format('Металл %s', bi.idx) WHEN 'p' THEN format('Краска RAL %s', 1000 + bi.idx)
                        WHEN 'b' THEN format('Заготовка %s', bi.idx) ELSE format('Изделие %s', bi.idx) END,
           CASE bi.kind WHEN 'p' THEN 7
                        ELSE (SELECT id FROM cmn_inventory_items.nomenclature
                              WHERE s_caption = CASE bi.kind WHEN 'm' THEN 'Материалы' WHEN 'b' THEN 'Заготовки' ELSE 'Изделия' END) END,
           CASE bi.kind WHEN 'm' THEN 0 WHEN 'p' THEN 3 WHEN 'b' THEN 1 ELSE -1 END,
           CASE WHEN bi.kind IN ('m', 'p') THEN 1 ELSE 4 END,
           bi.massa, round((1 + 50 * pg_temp.h(bi.idx, 7))::numeric, 2), 1000, 2, bi.ral_cons
    FROM bench_items bi;

    ------------------------------------------------------------------ processes
    proc_base := pg_temp.take_ids('mnf_proc_tech.proc_tech_id_seq', n_blank + n_prod);
    INSERT INTO mnf_proc_tech.proc_tech (id, s_caption, id_inventory_items, id_gds)
    SELECT proc_base + bi.idx - n_mat - n_paint, format('ТП %s', bi.idx), bi.id, src.id
    FROM bench_items bi JOIN bench_items src ON src.idx = bi.src
    WHERE bi.kind IN ('b', 'g');

    base := pg_temp.take_ids('mnf_operation.operation_id_seq', (SELECT sum(n_ops) FROM bench_items));
    INSERT INTO bench_ops (proc_idx, item_idx, ord, id, paint, price)
    SELECT bi.idx - n_mat - n_paint, bi.idx, o.ord,
           base + row_number() OVER (ORDER BY bi.idx, o.ord),
           bi.painted AND o.ord = bi.n_ops - 1,
           round((5 + 40 * pg_temp.h(bi.idx * 10 + o.ord, 8))::numeric, 2)
    FROM bench_items bi CROSS JOIN LATERAL generate_series(1, bi.n_ops) AS o(ord)
    WHERE bi.kind IN ('b', 'g');
    ANALYZE bench_ops;
    INSERT INTO mnf_operation.operation (id, id_proc_tech, orderby, id_type, id_state, price, id_inventory_items)
    SELECT bo.id, proc_base + bo.proc_idx, bo.ord,
           (SELECT ot.id FROM mnf_operation.operation_type ot
            WHERE ot.s_caption = CASE WHEN bo.ord = 1 THEN 'Резка' WHEN bo.paint THEN 'Покраска'
                                      WHEN bo.ord = bi.n_ops THEN 'Упаковка'
                                      ELSE (ARRAY['Гибка','Сверление','Сварка','Зачистка','Сборка','Контроль ОТК'])
                                           [1 + floor(pg_temp.h(bo.id, 9) * 6)::integer] END),
           CASE WHEN bi.kind = 'g' AND bo.ord = bi.n_ops THEN 0 ELSE 1 END, bo.price, bi.id
    FROM bench_ops bo JOIN bench_items bi ON bi.idx = bo.item_idx;

    ------------------------------------------------------------------ orders and lines
    base := pg_temp.take_ids('mnf_app.app_doc_id_seq', n_orders);
    INSERT INTO mnf_app.app_doc (id, d_date, id_jur_person, id_person, d_mnf, d_out)
    SELECT base + g, d.day + time '09:00', jp_base + 1 + floor(pg_temp.h(g, 10) * (20 + n))::integer,
           person_base + 1 + floor(pg_temp.h(g, 11) * n_workers)::integer, d.day + 3, d.day + 14
    FROM generate_series(1, n_orders) g
    CROSS JOIN LATERAL (SELECT day0 + floor(pg_temp.h(g, 12) * 80)::integer AS day) d;

    INSERT INTO bench_lines (idx, id, order_id, day, item_idx, cnt, state, k_done)
    SELECT l, 0, base + o, (SELECT d_date::date FROM mnf_app.app_doc WHERE id = base + o),
           n_mat + n_paint + n_blank + 1 + ((o * 7919 + j * (n_prod / 4 + 1)) % n_prod),
           10 + floor(pg_temp.h(l, 13) * 41)::integer,
           s.state, 0
    FROM generate_series(1, n_orders * 4) l
    CROSS JOIN LATERAL (SELECT (l - 1) / 4 + 1 AS o, (l - 1) % 4 AS j) oj
    CROSS JOIN LATERAL (SELECT CASE WHEN pg_temp.h(l, 14) < 0.1 THEN 0 WHEN pg_temp.h(l, 14) < 0.2 THEN 1
                                    WHEN pg_temp.h(l, 14) < 0.6 THEN 2 ELSE 3 END AS state) s;
    base := pg_temp.take_ids('mnf_app.app_spec_id_seq', n_orders * 4);
    UPDATE bench_lines bl
    SET id = base + bl.idx,
        k_done = CASE bl.state WHEN 3 THEN bi.n_ops WHEN 2 THEN floor(pg_temp.h(bl.idx, 15) * bi.n_ops)::integer ELSE 0 END
    FROM bench_items bi WHERE bi.idx = bl.item_idx;
    CREATE INDEX ON bench_lines (id);
    ANALYZE bench_lines;

    INSERT INTO mnf_app.app_spec (id, id_app_doc, id_ii, cnt, done, price, cost_price, id_ral, id_gds, master_id, state, accept,
                                  gds_price)
    SELECT bl.id, bl.order_id, bi.id, bl.cnt, CASE WHEN bl.state = 3 THEN bl.cnt ELSE 0 END,
           round((500 + 5000 * pg_temp.h(bl.idx, 16))::numeric, 0), 0,
           CASE WHEN bi.painted THEN (SELECT id FROM bench_items WHERE idx = n_mat + 1 + (bl.idx % n_paint)) ELSE 0 END,
           src.id, 0, bl.state, bl.state >= 1, 0
    FROM bench_lines bl JOIN bench_items bi ON bi.idx = bl.item_idx JOIN bench_items src ON src.idx = bi.src;
    INSERT INTO mnf_app.app_spec_ship (id_ii, id_app_doc, id_ral, cnt)
    SELECT id_ii, id_app_doc, id_ral, cnt FROM mnf_app.app_spec;

    -- issue lines: material from its warehouse, paint from the raw-material warehouse
    INSERT INTO stk_stocks.spec_out (id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc, id_app_spec, id_stock)
    SELECT a.id_gds, 0, bi.massa * a.cnt, 0, bl.day + time '11:00', bl.state >= 2, a.id_app_doc, a.id,
           CASE WHEN src.kind = 'b' THEN wh_blank ELSE wh_raw END
    FROM bench_lines bl JOIN mnf_app.app_spec a ON a.id = bl.id JOIN bench_items bi ON bi.idx = bl.item_idx
    JOIN bench_items src ON src.idx = bi.src
    WHERE bl.state >= 1
    UNION ALL
    SELECT a.id_ral, 0, bi.ral_cons * a.cnt, 0, bl.day + time '11:05', bl.state >= 2, a.id_app_doc, a.id, wh_raw
    FROM bench_lines bl JOIN mnf_app.app_spec a ON a.id = bl.id JOIN bench_items bi ON bi.idx = bl.item_idx
    WHERE bl.state >= 1 AND a.id_ral <> 0;

    INSERT INTO mnf_proc_tech.tp_operation (app_spec_id, tp_id, operation_id, done, cnt, orderby)
    SELECT bl.id, pt.id, bo.id, CASE WHEN bo.ord <= bl.k_done THEN bl.cnt ELSE 0 END, bl.cnt, bo.ord
    FROM bench_lines bl
    JOIN bench_items bi ON bi.idx = bl.item_idx
    JOIN mnf_proc_tech.proc_tech pt ON pt.id_inventory_items = bi.id
    JOIN bench_ops bo ON bo.item_idx = bl.item_idx
    WHERE bl.state >= 2;

    ------------------------------------------------------------------ shift-work records
    INSERT INTO accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "time", color, vvod, ok, prize,
                                    id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)
    SELECT d.day, 1 + floor(pg_temp.h(r.key, 20) * 3)::integer,
           person_base + 1 + floor(pg_temp.h(r.key, 21) * n_workers)::integer,
           bi.id, bo.id, bo.price,
           bl.cnt / r.parts + CASE WHEN p <= bl.cnt % r.parts THEN 1 ELSE 0 END,
           0, 1 + floor(pg_temp.h(r.key, 22) * 8)::integer, 0, d.day + time '08:00', CASE WHEN bl.state = 3 THEN 'ok' ELSE 'no' END,
           0, bl.order_id, bl.id, 0, src.id, 0
    FROM bench_lines bl
    JOIN bench_items bi ON bi.idx = bl.item_idx
    JOIN bench_items src ON src.idx = bi.src
    JOIN bench_ops bo ON bo.item_idx = bl.item_idx AND bo.ord <= bl.k_done
    CROSS JOIN LATERAL (SELECT bl.idx::bigint * 16 + bo.ord AS key, 2 + floor(pg_temp.h(bl.idx::bigint * 16 + bo.ord, 23) * 4)::integer AS parts) r
    CROSS JOIN LATERAL generate_series(1, r.parts) AS p
    CROSS JOIN LATERAL (SELECT least(today, bl.day + 2 + bo.ord + p / 2) AS day) d;

    PERFORM pg_temp.timesheets_from_shift_records();

    ------------------------------------------------------------------ stock
    -- Everything issued was received before; what the finished operations consumed has left.
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (day0 - 1, day0 - 1 + time '09:00', jp_base + 1, wh_raw, '1')
    RETURNING id INTO doc;
    -- material goes with the first operation, paint with painting (the last but one)
    CREATE TEMP TABLE bench_need AS
    SELECT so.id_gds, so.id_stock,
           sum(so.cnt_gds) AS issued,
           sum(so.cnt_gds) FILTER (WHERE CASE WHEN a.id_ral <> 0 AND so.id_gds = a.id_ral THEN bl.k_done >= bi.n_ops - 1
                                              ELSE bl.k_done >= 1 END) AS consumed
    FROM stk_stocks.spec_out so
    JOIN mnf_app.app_spec a ON a.id = so.id_app_spec
    JOIN bench_lines bl ON bl.id = a.id
    JOIN bench_items bi ON bi.idx = bl.item_idx
    GROUP BY so.id_gds, so.id_stock;
    INSERT INTO stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price, accept)
    SELECT doc, bi.id, 1, coalesce(nd.issued, 0) + 500 + floor(pg_temp.h(bi.idx, 30) * 5000), round((50 + 400 * pg_temp.h(bi.idx, 31))::numeric, 2), true
    FROM bench_items bi LEFT JOIN bench_need nd ON nd.id_gds = bi.id AND nd.id_stock = wh_raw
    WHERE bi.kind IN ('m', 'p');
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (day0 - 1, day0 - 1 + time '10:00', dep_shop, wh_blank, '0')
    RETURNING id INTO doc;
    INSERT INTO stk_stocks.spec_in (id_stock_in, id_gds, id_msm, cnt_gds, price, accept)
    SELECT doc, q.id, 4, q.cnt, round((q.cnt * (200 + 800 * pg_temp.h(q.idx, 31)))::numeric, 2), true
    FROM (SELECT bi.id, bi.idx, coalesce(nd.issued, 0) + 100 + floor(pg_temp.h(bi.idx, 30) * 1000) AS cnt
          FROM bench_items bi LEFT JOIN bench_need nd ON nd.id_gds = bi.id AND nd.id_stock = wh_blank
          WHERE bi.kind = 'b') q;
    INSERT INTO stk_stocks.stock (id_stock, id_ii, "count", price)
    SELECT si.id_department, sp.id_gds, sp.cnt_gds, CASE WHEN sp.id_msm = 4 THEN round(sp.price / sp.cnt_gds, 4) ELSE sp.price END
    FROM stk_stocks.spec_in sp JOIN stk_stocks.stock_in si ON si.id = sp.id_stock_in;
    UPDATE stk_stocks.stock s
    SET "count" = s."count" - coalesce(nd.consumed, 0), reserve = nd.issued - coalesce(nd.consumed, 0)
    FROM bench_need nd WHERE nd.id_gds = s.id_ii AND nd.id_stock = s.id_stock AND s.id_ral = 0;
    UPDATE stk_stocks.spec_out so SET price = s.price FROM stk_stocks.stock s WHERE s.id_ii = so.id_gds AND s.id_stock = so.id_stock;
    UPDATE cmn_inventory_items.inventory_items ii SET cost_price = s.price FROM stk_stocks.stock s WHERE s.id_ii = ii.id;
    DROP TABLE bench_need;

    ------------------------------------------------------------------ purchase requests
    base := pg_temp.take_ids('stk_purchase.purchase_doc_id_seq', n * 20);
    INSERT INTO stk_purchase.purchase_doc (id, d_date, id_jur_person, id_person, d_in, state, is_ai)
    SELECT base + g, day0 + (g % 90), jp_base + 1 + (g % (20 + n)), person_base + 1 + (g % n_workers), day0 + (g % 90) + 7,
           g % 3, CASE WHEN g % 5 = 0 THEN 1 ELSE 0 END
    FROM generate_series(1, n * 20) g;
    INSERT INTO stk_purchase.purchase_spec (id_purchase_doc, id_gds, cnt, cnt_need, gds_price, state)
    SELECT base + g, (SELECT id FROM bench_items WHERE idx = 1 + ((g * 5 + j) % n_mat)), 100 + j * 10, 100,
           round((40 + 100 * pg_temp.h(g * 5 + j, 40))::numeric, 2), 0
    FROM generate_series(1, n * 20) g CROSS JOIN generate_series(1, 5) j;
END
$bench$;

DROP TABLE bench_items, bench_ops, bench_lines;
DROP FUNCTION pg_temp.h(bigint, integer), pg_temp.take_ids(regclass, bigint);
