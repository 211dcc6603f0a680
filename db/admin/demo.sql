-- Demo plant: reference data, stock, and a month of work that ends on the day given in the
-- setting orvane.demo_last_day (ISO date). Every value is derived from fixed hashes, so the
-- same day gives the same rows. Each flow is carried out the way the screens carry it out:
-- receipts average the cost, reservation writes issue lines and raises reserve, launching
-- writes operation progress, shift records advance the counters and write material off at
-- the issue line's warehouse, finished goods are received at averaged cost, shipments reserve
-- and then take goods out. The movement log is written by the server's trigger and then dated
-- with the business dates of the changes.

CREATE FUNCTION pg_temp.rnd(k bigint, salt integer) RETURNS double precision
LANGUAGE sql IMMUTABLE AS $$
    SELECT ((hashint8((k << 16) # salt)::bigint + 2147483648) % 2147483648)::double precision / 2147483648.0
$$;

-- 1 .. n
CREATE FUNCTION pg_temp.pick(k bigint, salt integer, n integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT 1 + least(n - 1, floor(pg_temp.rnd(k, salt) * n)::integer)
$$;

-- lo .. hi
CREATE FUNCTION pg_temp.between_(k bigint, salt integer, lo integer, hi integer) RETURNS integer
LANGUAGE sql IMMUTABLE AS $$
    SELECT lo + pg_temp.pick(k, salt, hi - lo + 1) - 1
$$;

-- The same day or the next Monday.
CREATE FUNCTION pg_temp.workday(d date) RETURNS date
LANGUAGE sql IMMUTABLE AS $$
    SELECT d + CASE extract(isodow FROM d)::integer WHEN 6 THEN 2 WHEN 7 THEN 1 ELSE 0 END
$$;

CREATE TEMP TABLE demo_mark (last_id integer NOT NULL);
INSERT INTO demo_mark VALUES (0);

-- Dates the movement log rows written since the last call, and names the user who moved.
CREATE FUNCTION pg_temp.stamp(ts timestamp, who text) RETURNS void
LANGUAGE sql AS $$
    UPDATE stk_stocks.stk_move SET d_date = ts, s_user = who WHERE id > (SELECT last_id FROM demo_mark);
    UPDATE demo_mark SET last_id = (SELECT coalesce(max(id), 0) FROM stk_stocks.stk_move);
$$;

CREATE TEMP TABLE demo_items (
    id        numeric PRIMARY KEY,
    kind      text NOT NULL,        -- material, paint, blank, product
    seq       integer NOT NULL,     -- position within its kind
    source    numeric,              -- material of its process (blanks, products)
    painted   boolean NOT NULL DEFAULT false
);
CREATE TEMP TABLE demo_people (
    n      integer PRIMARY KEY,
    id     integer NOT NULL,
    duty   text NOT NULL,           -- worker, master, timekeeper, storekeeper, planner, buyer, sales, economist
    shift  integer NOT NULL
);
CREATE TEMP TABLE demo_places (code text PRIMARY KEY, id integer NOT NULL);
CREATE TEMP TABLE demo_lines (
    id          integer PRIMARY KEY,
    order_no    integer NOT NULL,
    target      integer NOT NULL,   -- state the line is to reach
    accept_stk  integer NOT NULL DEFAULT 0,
    finished    date,               -- day its last operation was completed
    fg_store    integer             -- warehouse it was received into
);

-- Receives goods on a purchase receipt line the way acceptance does: average cost over the
-- item's rows, balance row created or raised, every row and the catalogue get the new cost.
CREATE FUNCTION pg_temp.accept_receipt_line(p_line integer, ts timestamp) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    l stk_stocks.spec_in%ROWTYPE;
    w integer;
    p numeric;
    q numeric;
    a numeric;
BEGIN
    SELECT * INTO l FROM stk_stocks.spec_in WHERE id = p_line;
    SELECT id_department INTO w FROM stk_stocks.stock_in WHERE id = l.id_stock_in;
    SELECT coalesce(sum(price), 0), coalesce(sum("count"), 0) INTO p, q FROM stk_stocks.stock WHERE id_ii = l.id_gds;
    a := round((p * q + l.price * l.cnt_gds) / (q + l.cnt_gds), 4);
    UPDATE stk_stocks.stock SET "count" = "count" + l.cnt_gds, price = a WHERE id_stock = w AND id_ii = l.id_gds AND id_ral = 0;
    IF NOT FOUND THEN
        INSERT INTO stk_stocks.stock (id_stock, id_ii, "count", price) VALUES (w, l.id_gds, l.cnt_gds, a);
    END IF;
    UPDATE stk_stocks.stock SET price = a WHERE id_ii = l.id_gds;
    UPDATE stk_stocks.spec_in SET accept = true WHERE id = p_line;
    IF l.id_purchase_spec IS NOT NULL THEN
        UPDATE stk_purchase.purchase_spec SET accept = true WHERE id = l.id_purchase_spec;
        UPDATE stk_purchase.purchase_doc SET state = 2
        WHERE id = (SELECT id_purchase_doc FROM stk_purchase.purchase_spec WHERE id = l.id_purchase_spec);
    END IF;
    UPDATE cmn_inventory_items.inventory_items SET cost_price = a WHERE id = l.id_gds;
    PERFORM pg_temp.stamp(ts, 'sklad');
END
$$;

-- Reserves material and paint for a whole line at warehouses with enough free stock and
-- writes the issue lines. False (and nothing written) when the stock does not suffice.
CREATE FUNCTION pg_temp.reserve_line(p_line integer, day date) RETURNS boolean
LANGUAGE plpgsql AS $$
DECLARE
    l mnf_app.app_spec%ROWTYPE;
    ii cmn_inventory_items.inventory_items%ROWTYPE;
    mat numeric;
    need_g numeric;
    need_r numeric;
    row_g stk_stocks.stock%ROWTYPE;
    row_r stk_stocks.stock%ROWTYPE;
BEGIN
    SELECT * INTO l FROM mnf_app.app_spec WHERE id = p_line;
    SELECT * INTO ii FROM cmn_inventory_items.inventory_items WHERE id = l.id_ii;
    SELECT id_gds INTO mat FROM mnf_proc_tech.proc_tech WHERE id_inventory_items = l.id_ii ORDER BY id LIMIT 1;
    need_g := ii.massa * l.cnt;
    need_r := ii.ral_cons * l.cnt;
    SELECT s.* INTO row_g FROM stk_stocks.stock s
    JOIN cmn_department.department d ON d.id = s.id_stock AND d."type" IN (1, 2)
    WHERE s.id_ii = mat AND s."count" - s.reserve >= need_g
    ORDER BY s.id LIMIT 1;
    IF NOT FOUND THEN
        RETURN false;
    END IF;
    IF l.id_ral > 0 THEN
        SELECT s.* INTO row_r FROM stk_stocks.stock s
        WHERE s.id_ii = l.id_ral AND s."count" - s.reserve >= need_r
        ORDER BY s.id LIMIT 1;
        IF NOT FOUND THEN
            RETURN false;
        END IF;
    END IF;
    INSERT INTO stk_stocks.spec_out (id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc, id_app_spec, id_stock)
    VALUES (mat, 0, need_g, row_g.price, day + time '10:30', false, l.id_app_doc, l.id, row_g.id_stock);
    UPDATE stk_stocks.stock SET reserve = reserve + need_g WHERE id = row_g.id;
    IF l.id_ral > 0 THEN
        INSERT INTO stk_stocks.spec_out (id_gds, id_stock_out, cnt_gds, price, d_datetime, accept, id_app_doc, id_app_spec, id_stock)
        VALUES (l.id_ral, 0, need_r, row_r.price, day + time '10:35', false, l.id_app_doc, l.id, row_r.id_stock);
        UPDATE stk_stocks.stock SET reserve = reserve + need_r WHERE id = row_r.id;
    END IF;
    UPDATE mnf_app.app_spec SET accept = true, state = 1 WHERE id = p_line;
    RETURN true;
END
$$;

-- Covers a line's material the way reservation does when stock is short: a blanks sub-order
-- when the material is made in-house, otherwise a line on an automatic purchase request.
CREATE FUNCTION pg_temp.cover_line(p_line integer) RETURNS integer
LANGUAGE plpgsql AS $$
DECLARE
    l mnf_app.app_spec%ROWTYPE;
    ad mnf_app.app_doc%ROWTYPE;
    mat cmn_inventory_items.inventory_items%ROWTYPE;
    need numeric;
    sub_doc integer;
    sub_line integer;
    req integer;
    blank_source numeric;
BEGIN
    SELECT * INTO l FROM mnf_app.app_spec WHERE id = p_line;
    SELECT * INTO ad FROM mnf_app.app_doc WHERE id = l.id_app_doc;
    SELECT i.* INTO mat FROM cmn_inventory_items.inventory_items i
    WHERE i.id = (SELECT id_gds FROM mnf_proc_tech.proc_tech WHERE id_inventory_items = l.id_ii ORDER BY id LIMIT 1);
    need := (SELECT massa FROM cmn_inventory_items.inventory_items WHERE id = l.id_ii) * l.cnt;
    IF mat.id_type <> 0 THEN
        SELECT id_gds INTO blank_source FROM mnf_proc_tech.proc_tech WHERE id_inventory_items = mat.id ORDER BY id LIMIT 1;
        INSERT INTO mnf_app.app_doc (d_date, id_jur_person, id_person, d_mnf, d_out, id_app_doc, id_app_spec)
        VALUES (ad.d_date + interval '1 day', ad.id_jur_person, ad.id_person, ad.d_mnf, ad.d_out, ad.id, l.id)
        RETURNING id INTO sub_doc;
        INSERT INTO mnf_app.app_spec (id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price, master_id)
        VALUES (mat.id, ceil(need), sub_doc, 0, blank_source, l.price, mat.cost_price, -1)
        RETURNING id INTO sub_line;
    ELSE
        SELECT pd.id INTO req FROM stk_purchase.purchase_doc pd
        JOIN stk_purchase.purchase_spec ps ON ps.id_purchase_doc = pd.id
        WHERE ps.id_gds = mat.id AND pd.state = 0 AND pd.is_ai = 1
        ORDER BY pd.id LIMIT 1;
        IF req IS NULL THEN
            req := stk_purchase.ins_purch_doc(ad.id_person, ad.d_mnf);
        END IF;
        INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, id_app_spec)
        VALUES (mat.id, round(need, 4), req, round(need, 4), l.id);
    END IF;
    UPDATE mnf_app.app_spec SET state = 1 WHERE id = p_line;
    RETURN sub_line;
END
$$;

-- Confirms the issue of a reserved line: one progress row per operation, issue lines
-- issued, material cost on the line, state 2.
CREATE FUNCTION pg_temp.launch_line(p_line integer) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    l mnf_app.app_spec%ROWTYPE;
BEGIN
    SELECT * INTO l FROM mnf_app.app_spec WHERE id = p_line;
    INSERT INTO mnf_proc_tech.tp_operation (app_spec_id, tp_id, operation_id, done, cnt, orderby)
    SELECT l.id, pt.id, o.id, 0, l.cnt, o.orderby
    FROM mnf_proc_tech.proc_tech pt
    JOIN mnf_operation.operation o ON o.id_proc_tech = pt.id
    WHERE pt.id = (SELECT id FROM mnf_proc_tech.proc_tech WHERE id_inventory_items = l.id_ii ORDER BY id LIMIT 1)
    ORDER BY o.orderby;
    UPDATE stk_stocks.spec_out SET accept = true WHERE id_app_spec = p_line;
    UPDATE mnf_app.app_spec
    SET state = 2,
        gds_price = (SELECT coalesce(sum(price * cnt_gds), 0) FROM stk_stocks.spec_out WHERE id_app_spec = p_line)
    WHERE id = p_line;
END
$$;

-- Records one piece of work the way the shift-work entry saves it: the record, the progress
-- counters, and material written off on the first operation and paint on painting.
CREATE FUNCTION pg_temp.record_work(p_line integer, p_worker integer, p_shift integer, day date, qty integer,
                                    defects integer, hours integer, k bigint) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    l mnf_app.app_spec%ROWTYPE;
    ii cmn_inventory_items.inventory_items%ROWTYPE;
    op record;
    rest numeric;
    wh integer;
BEGIN
    SELECT * INTO l FROM mnf_app.app_spec WHERE id = p_line;
    SELECT * INTO ii FROM cmn_inventory_items.inventory_items WHERE id = l.id_ii;
    SELECT t.*, o.price, upper(btrim(ot.s_caption)) AS kind, pt.id_gds
    INTO op
    FROM mnf_proc_tech.tp_operation t
    JOIN mnf_operation.operation o ON o.id = t.operation_id
    JOIN mnf_operation.operation_type ot ON ot.id = o.id_type
    JOIN mnf_proc_tech.proc_tech pt ON pt.id = t.tp_id
    WHERE t.app_spec_id = p_line AND t.cnt > t.done
    ORDER BY t.orderby LIMIT 1;

    INSERT INTO accounts_dep.smena (w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, "time", vvod, ok, prize,
                                    id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use)
    VALUES (p_worker, l.id_ii, op.operation_id, round(op.price, 4), qty, defects, day, p_shift, 0, hours,
            day + time '07:30' + (pg_temp.between_(k, 71, 30, 600) * interval '1 minute'), 'no', 0,
            l.id_app_doc, l.id, 0, op.id_gds, 0);

    UPDATE mnf_app.app_spec SET done = done + qty WHERE id = p_line;
    UPDATE mnf_proc_tech.tp_operation SET done = done + qty WHERE id = op.id;
    SELECT cnt - done INTO rest FROM mnf_app.app_spec WHERE id = p_line;
    IF rest <= 0 THEN
        IF EXISTS (SELECT 1 FROM mnf_proc_tech.tp_operation WHERE app_spec_id = p_line AND cnt > done) THEN
            UPDATE mnf_app.app_spec SET done = 0 WHERE id = p_line;
        ELSE
            UPDATE mnf_app.app_spec SET state = 3 WHERE id = p_line;
        END IF;
    END IF;

    IF op.orderby = 1 THEN
        SELECT id_stock INTO wh FROM stk_stocks.spec_out WHERE id_gds = op.id_gds AND id_app_spec = p_line ORDER BY id LIMIT 1;
        UPDATE stk_stocks.stock SET reserve = reserve - ii.massa * qty, "count" = "count" - ii.massa * qty
        WHERE id_ii = op.id_gds AND id_stock = wh AND id_ral = 0;
    END IF;
    IF op.kind = 'ПОКРАСКА' AND l.id_ral > 0 THEN
        SELECT id_stock INTO wh FROM stk_stocks.spec_out WHERE id_gds = l.id_ral AND id_app_spec = p_line ORDER BY id LIMIT 1;
        UPDATE stk_stocks.stock SET reserve = reserve - ii.ral_cons * qty, "count" = "count" - ii.ral_cons * qty
        WHERE id_ii = l.id_ral AND id_stock = wh AND id_ral = 0;
    END IF;
    PERFORM pg_temp.stamp(day + time '15:00', 'brennik');
END
$$;

-- Works a launched line from `first` on: all operations when p_all, otherwise the first
-- `ops_done` operations and part of the next. Returns the day of the last record.
CREATE FUNCTION pg_temp.work_line(p_line integer, first date, last date, p_all boolean, ops_done integer) RETURNS date
LANGUAGE plpgsql AS $$
DECLARE
    l mnf_app.app_spec%ROWTYPE;
    n_ops integer;
    plan integer[] := '{}';
    op_no integer;
    parts integer;
    remaining integer;
    part integer;
    i integer;
    total integer;
    day date;
    worker record;
    k bigint;
    defects integer;
BEGIN
    SELECT * INTO l FROM mnf_app.app_spec WHERE id = p_line;
    SELECT count(*) INTO n_ops FROM mnf_proc_tech.tp_operation WHERE app_spec_id = p_line;
    -- quantities of the records to write, operation by operation
    FOR op_no IN 1 .. n_ops LOOP
        EXIT WHEN NOT p_all AND op_no > ops_done + 1;
        remaining := l.cnt::integer;
        IF NOT p_all AND op_no = ops_done + 1 THEN
            remaining := greatest(1, floor(l.cnt * (0.2 + 0.6 * pg_temp.rnd(p_line, 300 + op_no)))::integer);
            IF remaining >= l.cnt THEN
                EXIT;
            END IF;
        END IF;
        parts := least(remaining, pg_temp.pick(p_line * 10 + op_no, 301, 3));
        FOR i IN 1 .. parts LOOP
            part := CASE WHEN i = parts THEN remaining ELSE greatest(1, remaining / (parts - i + 1)) END;
            plan := plan || part;
            remaining := remaining - part;
        END LOOP;
    END LOOP;

    total := coalesce(array_length(plan, 1), 0);
    day := first;
    FOR i IN 1 .. total LOOP
        k := p_line * 100 + i;
        day := pg_temp.workday(first + ((last - first) * i / greatest(total, 1)));
        IF day > last THEN
            day := last;
        END IF;
        SELECT * INTO worker FROM demo_people
        WHERE duty = 'worker' ORDER BY n OFFSET pg_temp.pick(k, 302, 40) - 1 LIMIT 1;
        defects := CASE WHEN plan[i] >= 5 AND pg_temp.rnd(k, 303) < 0.15 THEN 1 ELSE 0 END;
        PERFORM pg_temp.record_work(p_line, worker.id,
                                    CASE WHEN extract(isodow FROM day) >= 6 THEN 4 ELSE worker.shift END,
                                    day, plan[i], defects, pg_temp.between_(k, 304, 2, 8), k);
    END LOOP;
    RETURN day;
END
$$;

-- Takes the finished lines of one order into a finished-goods (or blanks) warehouse the way
-- the finished-goods receipt does: lines stored accepted, averaged unit costs, the shift
-- records of the lines settled.
CREATE FUNCTION pg_temp.receive_finished(p_order integer, p_store integer, p_from integer, day date) RETURNS void
LANGUAGE plpgsql AS $$
DECLARE
    doc integer;
    r record;
    p numeric; pj numeric; pg numeric; q numeric;
    a numeric; aj numeric; ag numeric;
BEGIN
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_accomp_doc, id_jur_pers, id_department)
    VALUES (day, day + time '16:00', '0', p_from, p_store)
    RETURNING id INTO doc;
    FOR r IN
        SELECT sp.*, (SELECT coalesce(sum(s.cena * s.kol_vo), 0) FROM accounts_dep.smena s
                      WHERE s.i_id = sp.id_ii AND s.id_doc_item = sp.id) AS labour
        FROM mnf_app.app_spec sp
        JOIN demo_lines dl ON dl.id = sp.id AND dl.accept_stk = 2
        WHERE sp.id_app_doc = p_order AND sp.state = 3
        ORDER BY sp.id
    LOOP
        UPDATE mnf_app.app_spec SET accept_stock = 1, job_price = r.labour WHERE id = r.id;
        SELECT coalesce(max(price), 0), coalesce(max(job_price), 0), coalesce(max(gds_price), 0), coalesce(sum("count"), 0)
        INTO p, pj, pg, q
        FROM stk_stocks.stock WHERE id_ii = r.id_ii AND id_ral = r.id_ral;
        a := round((p * q + r.labour + r.gds_price) / (q + r.done), 4);
        aj := round((pj * q + r.labour) / (q + r.done), 4);
        ag := round((pg * q + r.gds_price) / (q + r.done), 4);
        INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, id_app_spec, accept, d_datetime)
        VALUES (r.id_ii, doc, 4, r.done, r.labour + r.gds_price, r.id, true, day);
        UPDATE stk_stocks.stock SET "count" = "count" + r.done, price = a, job_price = aj, gds_price = ag
        WHERE id_stock = p_store AND id_ii = r.id_ii AND id_ral = r.id_ral;
        IF NOT FOUND THEN
            INSERT INTO stk_stocks.stock (id_stock, id_ii, id_ral, "count", price, job_price, gds_price)
            VALUES (p_store, r.id_ii, r.id_ral, r.done, a, aj, ag);
        END IF;
        UPDATE stk_stocks.stock SET price = a, job_price = aj, gds_price = ag WHERE id_ii = r.id_ii AND id_ral = r.id_ral;
        UPDATE cmn_inventory_items.inventory_items SET cost_price = a WHERE id = r.id_ii;
        UPDATE mnf_app.app_spec SET accept_stock = 2, id_stock_in = doc WHERE id = r.id;
        UPDATE accounts_dep.smena SET ok = 'ok' WHERE id_doc_item = r.id;
        UPDATE demo_lines SET fg_store = p_store WHERE id = r.id;
    END LOOP;
    PERFORM pg_temp.stamp(day + time '16:00', 'sklad');
END
$$;

DO $demo$
DECLARE
    last_day date := current_setting('orvane.demo_last_day')::date;
    first_day date := current_setting('orvane.demo_last_day')::date - 29;
    opening date := current_setting('orvane.demo_last_day')::date - 30;
    dep_admin integer; dep_prod integer; dep_cut integer; dep_weld integer; dep_paint integer; dep_asm integer;
    dep_stores integer; wh_raw integer; wh_raw2 integer; wh_blank integer; wh_fg integer; wh_fg2 integer;
    nom_sheet integer; nom_tube integer; nom_bar integer; nom_blank integer;
    role_ids integer[] := '{}';
    pos record;
    i integer; j integer; k bigint;
    v_id integer;
    v_num numeric;
    female boolean;
    surnames text[] := ARRAY['Иванов','Петров','Смирнов','Кузнецов','Попов','Васильев','Соколов','Михайлов','Новиков',
        'Фёдоров','Морозов','Волков','Алексеев','Лебедев','Семёнов','Егоров','Павлов','Козлов','Степанов','Николаев',
        'Орлов','Андреев','Макаров','Никитин','Захаров','Зайцев','Соловьёв','Борисов','Яковлев','Григорьев',
        'Романов','Воробьёв','Сергеев','Кузьмин','Фролов','Александров','Дмитриев','Королёв','Гусев','Киселёв',
        'Ильин','Максимов','Поляков','Сорокин','Виноградов','Ковалёв','Белов','Медведев','Антонов'];
    male_names text[] := ARRAY['Александр','Сергей','Дмитрий','Андрей','Алексей','Максим','Евгений','Иван','Михаил',
        'Николай','Владимир','Олег','Павел','Юрий','Виктор','Роман'];
    female_names text[] := ARRAY['Елена','Ольга','Татьяна','Наталья','Ирина','Светлана','Марина','Анна'];
    fathers text[] := ARRAY['Александрович','Сергеевич','Иванович','Петрович','Николаевич','Викторович','Владимирович',
        'Михайлович','Андреевич','Алексеевич'];
    surname text; first_name text; patronymic text;
    duties text[] := ARRAY['master','master','timekeeper','storekeeper','planner','buyer','sales','sales','economist'];
    v_duty text;
    pos_id integer; dep_id integer; role_id integer;
    customers integer[] := '{}';
    suppliers integer[] := '{}';
    paints numeric[] := '{}';
    optype_names text[] := ARRAY['Резка','Гибка','Сверление','Сварка','Зачистка','Покраска','Сборка','Контроль ОТК',
        'Упаковка','Штамповка','Токарная обработка'];
    product_ops text[];
    ops text[];
    n_ops integer;
    pt_id numeric;
    item record;
    line record;
    ord record;
    v_order integer;
    v_line integer;
    v_target integer;
    created date;
    person_sales integer;
    doc integer;
    req integer;
    chosen numeric[];
    v_cnt integer;
    v_finished date;
    ship_doc integer;
    ship_day date;
    sub_line integer;
BEGIN
    ------------------------------------------------------------------ departments
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Администрация', 'Руководство, бухгалтерия, продажи и снабжение', 0, -1, '') RETURNING id INTO dep_admin;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Производство', 'Производственные участки', 0, -1, '') RETURNING id INTO dep_prod;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Заготовительный участок', 'Резка, гибка, штамповка', dep_prod, -1, '') RETURNING id INTO dep_cut;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Сварочный участок', 'Сварка и зачистка', dep_prod, -1, '') RETURNING id INTO dep_weld;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Покрасочный участок', 'Порошковая покраска', dep_prod, -1, '') RETURNING id INTO dep_paint;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Сборочный участок', 'Сборка, контроль, упаковка', dep_prod, -1, '') RETURNING id INTO dep_asm;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Складское хозяйство', '', 0, -1, '') RETURNING id INTO dep_stores;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Склад сырья', 'Металлопрокат и краски', dep_stores, 2, 'Склад сырья') RETURNING id INTO wh_raw;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Склад сырья №2', 'Навес у заготовительного участка', dep_stores, 2, 'Склад сырья') RETURNING id INTO wh_raw2;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Склад заготовок', 'Промежуточный склад', dep_stores, 1, 'Склад заготовок') RETURNING id INTO wh_blank;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Склад готовой продукции', '', dep_stores, 0, 'Склад ГП') RETURNING id INTO wh_fg;
    INSERT INTO cmn_department.department (s_caption, s_description, id_parent, "type", s_type)
    VALUES ('Склад ГП (экспедиция)', 'Отгрузочная площадка', dep_stores, 0, 'Склад ГП') RETURNING id INTO wh_fg2;
    INSERT INTO demo_places VALUES ('cut', dep_cut), ('weld', dep_weld), ('paint', dep_paint), ('asm', dep_asm),
        ('raw', wh_raw), ('raw2', wh_raw2), ('blank', wh_blank), ('fg', wh_fg), ('fg2', wh_fg2);

    ------------------------------------------------------------------ roles and positions
    FOR pos IN SELECT * FROM (VALUES
        ('worker', 'Рабочий'), ('master', 'Мастер участка'), ('timekeeper', 'Табельщик'),
        ('storekeeper', 'Кладовщик'), ('planner', 'Плановик'), ('buyer', 'Снабженец'),
        ('sales', 'Менеджер по продажам'), ('economist', 'Экономист')) AS r(code, caption)
    LOOP
        INSERT INTO adm_role.roles (s_name, s_caption, d_begin, b_active)
        VALUES (pos.code, pos.caption, opening - 400, true) RETURNING id INTO v_id;
        role_ids := role_ids || v_id;
    END LOOP;
    INSERT INTO adm_role.roles (s_name, s_caption, d_begin, d_end, b_active)
    VALUES ('guard', 'Охранник', opening - 400, opening - 60, false);

    CREATE TEMP TABLE demo_positions (code text PRIMARY KEY, id integer, dep integer);
    INSERT INTO hrms_staffpos.staffpos (s_caption, s_description, id_department)
    VALUES ('Резчик металла', 'Ленточнопильный станок, гильотина', dep_cut),
           ('Оператор листогиба', 'Гибка листа и профиля', dep_cut),
           ('Электросварщик', 'Полуавтоматическая сварка', dep_weld),
           ('Маляр', 'Порошковая покраска', dep_paint),
           ('Слесарь-сборщик', 'Сборка и упаковка', dep_asm),
           ('Мастер участка', '', dep_prod),
           ('Табельщик', 'Учёт рабочего времени', dep_prod),
           ('Кладовщик', '', dep_stores),
           ('Инженер-плановик', '', dep_admin),
           ('Снабженец', '', dep_admin),
           ('Менеджер по продажам', '', dep_admin),
           ('Экономист', '', dep_admin),
           ('Ученик слесаря', 'Вакансия', 0);
    INSERT INTO demo_positions
    SELECT CASE s_caption
               WHEN 'Резчик металла' THEN 'cutter' WHEN 'Оператор листогиба' THEN 'bender'
               WHEN 'Электросварщик' THEN 'welder' WHEN 'Маляр' THEN 'painter'
               WHEN 'Слесарь-сборщик' THEN 'fitter' WHEN 'Мастер участка' THEN 'master'
               WHEN 'Табельщик' THEN 'timekeeper' WHEN 'Кладовщик' THEN 'storekeeper'
               WHEN 'Инженер-плановик' THEN 'planner' WHEN 'Снабженец' THEN 'buyer'
               WHEN 'Менеджер по продажам' THEN 'sales' WHEN 'Экономист' THEN 'economist' ELSE 'trainee' END,
           id, id_department
    FROM hrms_staffpos.staffpos;

    ------------------------------------------------------------------ people
    FOR i IN 1 .. 49 LOOP
        k := i;
        female := (i > 40 AND i IN (43, 44, 47, 49)) OR (i <= 40 AND pg_temp.rnd(k, 1) < 0.15);
        surname := surnames[i] || CASE WHEN female THEN 'а' ELSE '' END;
        IF female THEN
            first_name := female_names[pg_temp.pick(k, 2, array_length(female_names, 1))];
            patronymic := regexp_replace(fathers[pg_temp.pick(k, 3, array_length(fathers, 1))], 'ич$', 'на');
        ELSE
            first_name := male_names[pg_temp.pick(k, 2, array_length(male_names, 1))];
            patronymic := fathers[pg_temp.pick(k, 3, array_length(fathers, 1))];
        END IF;
        IF i <= 40 THEN
            v_duty := 'worker';
            SELECT id, dep INTO pos_id, dep_id FROM demo_positions
            WHERE code = (ARRAY['cutter','bender','welder','welder','painter','fitter','fitter','fitter'])[1 + (i % 8)];
            role_id := role_ids[1];
        ELSE
            v_duty := duties[i - 40];
            SELECT id, dep INTO pos_id, dep_id FROM demo_positions WHERE code = v_duty;
            role_id := role_ids[array_position(ARRAY['worker','master','timekeeper','storekeeper','planner','buyer',
                                                      'sales','economist'], v_duty)];
        END IF;
        INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name, id_staffpos,
                                           id_department, id_role)
        VALUES (surname || ' ' || first_name || ' ' || patronymic, surname, first_name, patronymic, pos_id,
                dep_id, role_id)
        RETURNING id INTO v_id;
        INSERT INTO demo_people VALUES (i, v_id, v_duty,
            CASE WHEN i > 40 THEN 1 WHEN pg_temp.rnd(k, 4) < 0.6 THEN 1 WHEN pg_temp.rnd(k, 4) < 0.9 THEN 2 ELSE 3 END);
    END LOOP;
    -- a former employee: listed as a person, not as staff
    INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name, id_staffpos, id_department,
                                       id_role, b_employee)
    VALUES ('Тимофеев Степан Ильич', 'Тимофеев', 'Степан', 'Ильич', (SELECT id FROM demo_positions WHERE code = 'fitter'),
            dep_asm, role_ids[1], false);

    INSERT INTO adm_user.users (s_name, s_caption, d_registered, b_active, id_person)
    SELECT u.login, p.s_caption, opening - 200, true, p.id
    FROM (VALUES ('brennik', 41), ('solvara', 42), ('taddem', 43), ('sklad', 44), ('plan', 45), ('snab', 46),
                 ('sales', 47), ('econom', 49)) AS u(login, n)
    JOIN demo_people dp ON dp.n = u.n
    JOIN cmn_contractor.person p ON p.id = dp.id
    ON CONFLICT (s_name) DO NOTHING;

    ------------------------------------------------------------------ contractors
    FOR pos IN SELECT row_number() OVER () AS n, * FROM (VALUES
        ('ООО «Стройкомплект»', 'Общество с ограниченной ответственностью «Стройкомплект»', 'c'),
        ('ООО «Архив-Сервис»', 'Общество с ограниченной ответственностью «Архив-Сервис»', 'c'),
        ('АО «Северный склад»', 'Акционерное общество «Северный склад»', 'c'),
        ('ООО «ТехноМаркет»', 'Общество с ограниченной ответственностью «ТехноМаркет»', 'c'),
        ('ИП Колесников А. В.', 'Индивидуальный предприниматель Колесников Андрей Викторович', 'c'),
        ('ООО «Логистик-Парк»', 'Общество с ограниченной ответственностью «Логистик-Парк»', 'c'),
        ('МБУ «Городская библиотека»', 'Муниципальное бюджетное учреждение «Городская библиотека»', 'c'),
        ('ООО «Автоцентр Восток»', 'Общество с ограниченной ответственностью «Автоцентр Восток»', 'c'),
        ('АО «Речной порт»', 'Акционерное общество «Речной порт»', 'c'),
        ('ООО «Офис-Мебель»', 'Общество с ограниченной ответственностью «Офис-Мебель»', 'c'),
        ('ООО «Металлторг»', 'Общество с ограниченной ответственностью «Металлторг»', 's'),
        ('АО «Уральская сталь»', 'Акционерное общество «Уральская сталь»', 's'),
        ('ООО «ТрубаСнаб»', 'Общество с ограниченной ответственностью «ТрубаСнаб»', 's'),
        ('ООО «Колор-Пром»', 'Общество с ограниченной ответственностью «Колор-Пром»', 's'),
        ('ООО «Метиз-Опт»', 'Общество с ограниченной ответственностью «Метиз-Опт»', 's'),
        ('ООО «ПрофЛист»', 'Общество с ограниченной ответственностью «ПрофЛист»', 's')) AS c(short, full_name, kind)
    LOOP
        INSERT INTO cmn_contractor.jur_person (s_caption, s_full_caption, s_ogrn, s_inn)
        VALUES (pos.short, pos.full_name,
                (ARRAY['1','5'])[pg_temp.pick(pos.n, 5, 2)] || lpad((floor(pg_temp.rnd(pos.n, 6) * 1e12))::bigint::text, 12, '0'),
                lpad((floor(pg_temp.rnd(pos.n, 7) * 1e10))::bigint::text, 10, '0'))
        RETURNING id INTO v_id;
        IF pos.kind = 'c' THEN customers := customers || v_id; ELSE suppliers := suppliers || v_id; END IF;
    END LOOP;

    ------------------------------------------------------------------ nomenclature, operation types
    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department) VALUES ('Листовой прокат', wh_raw) RETURNING id INTO nom_sheet;
    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department) VALUES ('Трубы и профиль', wh_raw) RETURNING id INTO nom_tube;
    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department) VALUES ('Сортовой прокат', wh_raw2) RETURNING id INTO nom_bar;
    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department) VALUES ('Заготовки', wh_blank) RETURNING id INTO nom_blank;
    INSERT INTO cmn_inventory_items.nomenclature (s_caption, id_department)
    VALUES ('Стеллажи', wh_fg), ('Шкафы и тумбы', wh_fg), ('Верстаки и столы', wh_fg), ('Ограждения и ворота', wh_fg2),
           ('Кронштейны и полки', wh_fg), ('Прочие изделия', wh_fg2);
    UPDATE cmn_inventory_items.nomenclature SET id_department = wh_raw WHERE id = 7;
    INSERT INTO mnf_operation.operation_type (s_caption, s_description)
    SELECT n, CASE n WHEN 'Покраска' THEN 'Порошковая покраска с полимеризацией; списывает краску'
                     WHEN 'Резка' THEN 'Первая операция: списывает металл со склада' ELSE '' END
    FROM unnest(optype_names) AS n;

    INSERT INTO cmn_classifier.item (id, s_code, s_caption, id_parent)
    VALUES (1, '01', 'Стеллажное оборудование', 0), (2, '02', 'Металлическая мебель', 0),
           (3, '03', 'Ограждения', 0), (4, '04', 'Общезаводские работы', 0);

    ------------------------------------------------------------------ materials and paints
    FOR item IN SELECT row_number() OVER () AS n, * FROM (VALUES
        ('Лист х/к 0,8 мм', 's', 1), ('Лист х/к 1,0 мм', 's', 1), ('Лист х/к 1,2 мм', 's', 1), ('Лист х/к 1,5 мм', 's', 1),
        ('Лист х/к 2,0 мм', 's', 1), ('Лист г/к 3,0 мм', 's', 1), ('Лист г/к 4,0 мм', 's', 1),
        ('Лист оцинкованный 0,7 мм', 's', 1), ('Лист оцинкованный 1,0 мм', 's', 1), ('Лист нержавеющий 1,0 мм', 's', 1),
        ('Лист рифлёный 3,0 мм', 's', 1), ('Лист перфорированный 1,5 мм', 's', 1),
        ('Труба профильная 20х20х1,5', 't', 2), ('Труба профильная 25х25х2', 't', 2), ('Труба профильная 30х30х2', 't', 2),
        ('Труба профильная 40х20х2', 't', 2), ('Труба профильная 40х40х2', 't', 2), ('Труба профильная 50х25х2', 't', 2),
        ('Труба профильная 60х40х2', 't', 2), ('Труба профильная 80х40х3', 't', 2), ('Труба круглая 20х2', 't', 2),
        ('Труба круглая 32х2,5', 't', 2), ('Труба круглая 42х3', 't', 2), ('Труба круглая 57х3', 't', 2),
        ('Уголок 25х25х3', 'b', 2), ('Уголок 32х32х4', 'b', 2), ('Уголок 40х40х4', 'b', 2), ('Уголок 50х50х5', 'b', 2),
        ('Полоса 20х4', 'b', 1), ('Полоса 40х4', 'b', 1), ('Полоса 50х5', 'b', 1), ('Круг 10 мм', 'b', 1),
        ('Круг 16 мм', 'b', 1), ('Круг 20 мм', 'b', 1), ('Швеллер 8П', 'b', 2), ('Швеллер 10П', 'b', 2),
        ('Квадрат 12 мм', 'b', 1), ('Проволока 4 мм', 'b', 1), ('Арматура 12 мм', 'b', 2), ('Шестигранник 17 мм', 'b', 1))
        AS m(name, grp, unit)
    LOOP
        INSERT INTO cmn_inventory_items.inventory_items (marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral_cons)
        VALUES (item.name, CASE item.grp WHEN 's' THEN nom_sheet WHEN 't' THEN nom_tube ELSE nom_bar END, 0, item.unit, 0,
                CASE item.unit WHEN 2 THEN round((0.8 + 6 * pg_temp.rnd(item.n, 10))::numeric, 2) ELSE 1 END,
                CASE item.grp WHEN 's' THEN 1250 ELSE 6000 END, 0, 0)
        RETURNING id INTO v_num;
        INSERT INTO demo_items (id, kind, seq) VALUES (v_num, 'material', item.n);
    END LOOP;

    FOR item IN SELECT row_number() OVER () AS n, * FROM (VALUES
        ('Эмаль порошковая RAL 9016 белая'), ('Эмаль порошковая RAL 7035 светло-серая'),
        ('Эмаль порошковая RAL 5005 синяя'), ('Эмаль порошковая RAL 3020 красная'),
        ('Эмаль порошковая RAL 6005 зелёная'), ('Эмаль порошковая RAL 9005 чёрная'),
        ('Эмаль порошковая RAL 1023 жёлтая'), ('Эмаль порошковая RAL 7024 графит'),
        ('Эмаль порошковая RAL 8017 коричневая'), ('Эмаль порошковая RAL 5015 голубая'),
        ('Эмаль порошковая RAL 7040 серая'), ('Грунт ГФ-021')) AS p(name)
    LOOP
        INSERT INTO cmn_inventory_items.inventory_items (marka, id_nom, id_type, id_msm, massa, massa_kg, ral_cons)
        VALUES (item.name, 7, 3, 1, 0, 1, 0)
        RETURNING id INTO v_num;
        INSERT INTO demo_items (id, kind, seq) VALUES (v_num, 'paint', item.n);
        IF item.n <= 11 THEN
            paints := paints || v_num;
        END IF;
    END LOOP;

    ------------------------------------------------------------------ blanks
    FOR item IN
        SELECT row_number() OVER (ORDER BY b.ord, s.size) AS n, b.base || ' ' || s.size AS name, b.sheet, s.size
        FROM (VALUES (1, 'Заготовка полки', true), (2, 'Стойка перфорированная', true), (3, 'Косынка усиления', true),
                     (4, 'Панель боковая', true), (5, 'Ригель', false), (6, 'Опора регулируемая', false),
                     (7, 'Рамка сварная', false), (8, 'Дверца шкафа', true), (9, 'Каркас столешницы', false),
                     (10, 'Поперечина', false)) AS b(ord, base, sheet)
        CROSS JOIN (VALUES (400), (600), (800), (1000), (1200), (1800)) AS s(size)
    LOOP
        k := 1000 + item.n;
        SELECT id INTO v_num FROM demo_items
        WHERE kind = 'material' AND seq = CASE WHEN item.sheet THEN pg_temp.pick(k, 11, 12) ELSE 12 + pg_temp.pick(k, 11, 16) END;
        INSERT INTO cmn_inventory_items.inventory_items (marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral_cons)
        VALUES (item.name, nom_blank, 1, 4,
                round((item.size / 1000.0 * (1.2 + 3 * pg_temp.rnd(k, 12)))::numeric, 2),
                round((item.size / 1000.0 * (1 + 4 * pg_temp.rnd(k, 13)))::numeric, 2), item.size,
                CASE WHEN item.sheet THEN 1.5 ELSE 2 END, 0)
        RETURNING id INTO pt_id;
        INSERT INTO demo_items (id, kind, seq, source) VALUES (pt_id, 'blank', item.n, v_num);
    END LOOP;

    ------------------------------------------------------------------ products
    CREATE TEMP TABLE demo_product_names AS
    SELECT row_number() OVER () AS n, name, grp FROM (
        SELECT format('Стеллаж архивный СА-%s/%s', h, w) AS name, 'rack' AS grp
        FROM unnest(ARRAY[1500, 1800, 2000, 2200, 2500]) h, unnest(ARRAY[700, 1000, 1200]) w
        UNION ALL SELECT format('Стеллаж складской СС-%s/%s/%s', h, w, d), 'rack'
        FROM unnest(ARRAY[2000, 2500, 3000]) h, unnest(ARRAY[1200, 1500, 1800]) w, unnest(ARRAY[500, 600]) d
        UNION ALL SELECT format('Шкаф металлический ШМ-%s/%s', h, w), 'cab'
        FROM unnest(ARRAY[1000, 1500, 1800, 2000]) h, unnest(ARRAY[400, 500, 600, 800, 1000]) w
        UNION ALL SELECT format('Шкаф инструментальный ШИ-%s', x), 'cab' FROM generate_series(1, 8) x
        UNION ALL SELECT format('Тумба инструментальная ТИ-%s', x), 'cab' FROM generate_series(1, 6) x
        UNION ALL SELECT format('Шкаф для одежды ШО-%sС', x), 'cab' FROM generate_series(1, 6) x
        UNION ALL SELECT format('Верстак слесарный ВС-%s', w), 'bench' FROM unnest(ARRAY[1000, 1200, 1400, 1600, 1800, 2000]) w
        UNION ALL SELECT format('Верстак с тумбой ВТ-%s/%s', w, x), 'bench' FROM unnest(ARRAY[1200, 1500, 1800]) w, generate_series(1, 2) x
        UNION ALL SELECT format('Стол монтажный СМ-%s', w), 'bench' FROM unnest(ARRAY[1000, 1200, 1500, 1800]) w
        UNION ALL SELECT format('Стол упаковочный СУ-%s', w), 'bench' FROM unnest(ARRAY[1000, 1200, 1500, 1800]) w
        UNION ALL SELECT format('Секция ограждения СО-%sх%s', l, h), 'fence'
        FROM unnest(ARRAY[1500, 2000, 2500, 3000]) l, unnest(ARRAY[1000, 1200, 1500, 1800, 2000]) h
        UNION ALL SELECT format('Ворота распашные ВР-%s', w), 'fence' FROM unnest(ARRAY[3000, 3500, 4000, 4500]) w
        UNION ALL SELECT format('Калитка К-%s', w), 'fence' FROM unnest(ARRAY[1000, 1200]) w
        UNION ALL SELECT format('Кронштейн настенный КН-%s', l), 'bracket' FROM unnest(ARRAY[150, 200, 250, 300, 400, 500]) l
        UNION ALL SELECT format('Кронштейн усиленный КУ-%s', l), 'bracket' FROM unnest(ARRAY[150, 200, 250, 300, 400, 500]) l
        UNION ALL SELECT format('Полка навесная ПН-%s', l), 'bracket' FROM unnest(ARRAY[600, 800, 1000, 1200]) l
        UNION ALL SELECT format('Опора стойки ОС-%s', x), 'bracket' FROM generate_series(1, 4) x
        UNION ALL SELECT format('Крепление стеллажа КР-%s', x), 'bracket' FROM generate_series(1, 4) x
        UNION ALL SELECT format('Скамья для раздевалки СР-%s', l), 'other' FROM unnest(ARRAY[1000, 1200, 1500, 2000]) l
        UNION ALL SELECT format('Тележка платформенная ТП-%s', l), 'other' FROM unnest(ARRAY[600, 800, 1000, 1200]) l
        UNION ALL SELECT format('Лестница-стремянка ЛС-%s', x), 'other' FROM generate_series(3, 8) x
        UNION ALL SELECT format('Сейф мебельный СФ-%s', x), 'cab' FROM generate_series(1, 10) x
        UNION ALL SELECT format('Урна уличная УУ-%s', x), 'other' FROM generate_series(1, 6) x
        UNION ALL SELECT format('Контейнер сетчатый КСТ-%s', x), 'other' FROM generate_series(1, 6) x
        UNION ALL SELECT format('Шкаф сушильный ШСО-%s', x), 'cab' FROM generate_series(1, 4) x
        UNION ALL SELECT format('Стеллаж для шин СШ-%s', x), 'rack' FROM generate_series(1, 5) x
    ) names;

    FOR item IN SELECT * FROM demo_product_names ORDER BY n LIMIT 188 LOOP
        k := 2000 + item.n;
        -- made from a blank or straight from metal
        IF pg_temp.rnd(k, 20) < 0.6 THEN
            SELECT id INTO v_num FROM demo_items WHERE kind = 'blank' AND seq = pg_temp.pick(k, 21, 60);
        ELSE
            SELECT id INTO v_num FROM demo_items WHERE kind = 'material' AND seq = pg_temp.pick(k, 21, 28);
        END IF;
        INSERT INTO cmn_inventory_items.inventory_items (marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral_cons)
        VALUES (item.name,
                (SELECT id FROM cmn_inventory_items.nomenclature WHERE s_caption = CASE item.grp
                    WHEN 'rack' THEN 'Стеллажи' WHEN 'cab' THEN 'Шкафы и тумбы' WHEN 'bench' THEN 'Верстаки и столы'
                    WHEN 'fence' THEN 'Ограждения и ворота' WHEN 'bracket' THEN 'Кронштейны и полки' ELSE 'Прочие изделия' END),
                -1, 4,
                CASE WHEN (SELECT kind FROM demo_items WHERE id = v_num) = 'blank'
                     THEN pg_temp.between_(k, 22, 1, 6)
                     ELSE round((1.5 + 14 * pg_temp.rnd(k, 22))::numeric, 2) END,
                round((3 + 60 * pg_temp.rnd(k, 23))::numeric, 2), 0, 0,
                CASE WHEN pg_temp.rnd(k, 24) < 0.7 THEN round((0.2 + 1.3 * pg_temp.rnd(k, 25))::numeric, 2) ELSE 0 END)
        RETURNING id INTO pt_id;
        INSERT INTO demo_items (id, kind, seq, source, painted)
        VALUES (pt_id, 'product', item.n, v_num, (SELECT ral FROM cmn_inventory_items.inventory_items WHERE id = pt_id));
    END LOOP;

    ------------------------------------------------------------------ processes
    FOR item IN SELECT di.*, ii.marka FROM demo_items di JOIN cmn_inventory_items.inventory_items ii ON ii.id = di.id
                WHERE di.kind IN ('blank', 'product') ORDER BY di.id
    LOOP
        k := 3000 + item.id;
        IF item.kind = 'blank' THEN
            ops := CASE pg_temp.pick(k, 30, 3) WHEN 1 THEN ARRAY['Резка','Гибка','Сверление']
                                                WHEN 2 THEN ARRAY['Резка','Штамповка','Сверление']
                                                ELSE ARRAY['Резка','Сверление','Гибка'] END;
            n_ops := pg_temp.between_(k, 31, 3, 4);
            ops := ops[1:n_ops - 1] || 'Зачистка'::text;
        ELSE
            n_ops := pg_temp.between_(k, 31, 3, 8);
            product_ops := CASE WHEN (SELECT kind FROM demo_items WHERE id = item.source) = 'material'
                                THEN ARRAY['Резка','Гибка','Сверление','Сварка','Зачистка','Сборка','Контроль ОТК']
                                ELSE ARRAY['Сверление','Сварка','Зачистка','Токарная обработка','Сборка','Контроль ОТК','Штамповка'] END;
            ops := product_ops[1:n_ops - CASE WHEN item.painted THEN 2 ELSE 1 END]
                   || CASE WHEN item.painted THEN ARRAY['Покраска','Упаковка'] ELSE ARRAY['Упаковка'] END;
        END IF;
        INSERT INTO mnf_proc_tech.proc_tech (s_caption, id_inventory_items, id_gds)
        VALUES ('ТП ' || item.marka, item.id, item.source)
        RETURNING id INTO pt_id;
        INSERT INTO mnf_operation.operation (id_proc_tech, orderby, id_type, id_state, price, id_inventory_items)
        SELECT pt_id, o.ord, ot.id,
               CASE WHEN item.kind = 'product' AND o.ord = array_length(ops, 1) THEN 0 ELSE 1 END,
               round((CASE o.name WHEN 'Сварка' THEN 40 WHEN 'Покраска' THEN 35 WHEN 'Сборка' THEN 30
                                  WHEN 'Токарная обработка' THEN 45 WHEN 'Упаковка' THEN 8 WHEN 'Контроль ОТК' THEN 6
                                  ELSE 12 END * (0.6 + 1.2 * pg_temp.rnd(k, (32 + o.ord)::integer)))::numeric, 2),
               item.id
        FROM unnest(ops) WITH ORDINALITY AS o(name, ord)
        JOIN mnf_operation.operation_type ot ON ot.s_caption = o.name;
    END LOOP;

    ------------------------------------------------------------------ opening stock
    -- metal and paint bought before the month, received on two orders
    FOR j IN 1 .. 2 LOOP
        INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
        VALUES (opening, opening + time '09:00', suppliers[j], wh_raw, (41200 + j)::text)
        RETURNING id INTO doc;
        INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, d_datetime)
        SELECT di.id, doc, ii.id_msm,
               CASE WHEN di.kind = 'paint' THEN pg_temp.between_(di.seq, 40, 300, 800)
                    WHEN ii.id_msm = 2 THEN pg_temp.between_(di.seq, 40, 2000, 6000)
                    ELSE pg_temp.between_(di.seq, 40, 6000, 20000) END,
               CASE WHEN di.kind = 'paint' THEN round((380 + 500 * pg_temp.rnd(di.seq, 41))::numeric, 2)
                    WHEN ii.id_msm = 2 THEN round((90 + 400 * pg_temp.rnd(di.seq, 41))::numeric, 2)
                    ELSE round((70 + 160 * pg_temp.rnd(di.seq, 41))::numeric, 2) END,
               opening
        FROM demo_items di JOIN cmn_inventory_items.inventory_items ii ON ii.id = di.id
        WHERE di.kind IN ('material', 'paint') AND (di.id % 2 = j - 1);
        FOR line IN SELECT id FROM stk_stocks.spec_in WHERE id_stock_in = doc ORDER BY id LOOP
            PERFORM pg_temp.accept_receipt_line(line.id, opening + time '11:00');
        END LOOP;
    END LOOP;

    -- blanks left from the previous month, taken into the blanks warehouse
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (opening, opening + time '15:00', dep_cut, wh_blank, '0')
    RETURNING id INTO doc;
    FOR item IN
        SELECT di.id, di.seq, ii.massa,
               (SELECT price FROM stk_stocks.stock s WHERE s.id_ii = di.source ORDER BY s.id LIMIT 1) AS metal_price,
               (SELECT sum(o.price) FROM mnf_operation.operation o JOIN mnf_proc_tech.proc_tech pt ON pt.id = o.id_proc_tech
                WHERE pt.id_inventory_items = di.id) AS labour
        FROM demo_items di JOIN cmn_inventory_items.inventory_items ii ON ii.id = di.id
        WHERE di.kind = 'blank' ORDER BY di.id
    LOOP
        v_cnt := pg_temp.between_(item.seq, 42, 300, 1500);
        INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, accept, d_datetime)
        VALUES (item.id, doc, 4, v_cnt, round(v_cnt * (item.massa * item.metal_price + item.labour), 2), true, opening);
        INSERT INTO stk_stocks.stock (id_stock, id_ii, "count", price, gds_price, job_price)
        VALUES (wh_blank, item.id, v_cnt, round(item.massa * item.metal_price + item.labour, 4),
                round(item.massa * item.metal_price, 4), round(item.labour, 4));
        UPDATE cmn_inventory_items.inventory_items SET cost_price = round(item.massa * item.metal_price + item.labour, 4)
        WHERE id = item.id;
    END LOOP;
    PERFORM pg_temp.stamp(opening + time '15:00', 'sklad');

    -- every product's cost as the catalogue holds it before the month: its blanks or metal at
    -- their cost, the piece rates of its process and, when painted, its paint at the average
    -- cost of the paints; order lines copy it when they are entered
    UPDATE cmn_inventory_items.inventory_items ii
    SET cost_price = round(ii.massa * src.cost_price
                           + (SELECT coalesce(sum(o.price), 0) FROM mnf_operation.operation o
                              JOIN mnf_proc_tech.proc_tech pt ON pt.id = o.id_proc_tech
                              WHERE pt.id_inventory_items = ii.id)
                           + CASE WHEN ii.ral THEN ii.ral_cons * paint.cost ELSE 0 END, 4)
    FROM demo_items di
    JOIN cmn_inventory_items.inventory_items src ON src.id = di.source,
         (SELECT avg(p.cost_price) AS cost FROM demo_items dp
          JOIN cmn_inventory_items.inventory_items p ON p.id = dp.id WHERE dp.kind = 'paint') paint
    WHERE di.id = ii.id AND di.kind = 'product';

    ------------------------------------------------------------------ production orders
    -- Orders 1-8 shipped, 9-14 on shipment requests, 15-22 done, 23-34 in production,
    -- 35-42 being provided with material, 43-50 just entered; orders 28, 35 and 42 have a line
    -- still being entered beside the others.
    FOR v_order IN 1 .. 50 LOOP
        k := 5000 + v_order;
        created := pg_temp.workday(first_day + ((v_order - 1) * 27) / 49);
        v_target := CASE WHEN v_order <= 8 THEN 5 WHEN v_order <= 14 THEN 4 WHEN v_order <= 22 THEN 3
                         WHEN v_order <= 34 THEN 2 WHEN v_order <= 42 THEN 1 ELSE 0 END;
        SELECT id INTO person_sales FROM demo_people WHERE duty = 'sales' ORDER BY n OFFSET (v_order % 2) LIMIT 1;
        INSERT INTO mnf_app.app_doc (d_date, id_jur_person, id_person, d_mnf, d_out)
        VALUES (created + time '09:00' + pg_temp.between_(k, 50, 0, 420) * interval '1 minute',
                customers[pg_temp.pick(k, 51, array_length(customers, 1))], person_sales,
                created + pg_temp.between_(k, 52, 2, 6), created + pg_temp.between_(k, 53, 9, 16))
        RETURNING id INTO doc;
        chosen := '{}';
        FOR j IN 1 .. pg_temp.between_(k, 54, 1, 4) LOOP
            SELECT di.id INTO v_num FROM demo_items di
            WHERE di.kind = 'product' AND di.seq = pg_temp.pick(k * 10 + j, 55, 188);
            CONTINUE WHEN v_num = ANY (chosen);
            chosen := chosen || v_num;
            SELECT * INTO item FROM cmn_inventory_items.inventory_items WHERE id = v_num;
            v_cnt := pg_temp.between_(k * 10 + j, 56, 4, 40);
            INSERT INTO mnf_app.app_spec (id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price, master_id)
            VALUES (v_num, v_cnt, doc,
                    CASE WHEN item.ral THEN paints[pg_temp.pick(k * 10 + j, 57, array_length(paints, 1))] ELSE 0 END,
                    (SELECT id_gds FROM mnf_proc_tech.proc_tech WHERE id_inventory_items = v_num ORDER BY id LIMIT 1),
                    round((800 + 9000 * pg_temp.rnd(k * 10 + j, 58))::numeric, 0), item.cost_price, 0)
            RETURNING id INTO v_line;
            INSERT INTO mnf_app.app_spec_ship (id_ii, id_app_doc, id_ral, cnt)
            SELECT id_ii, id_app_doc, id_ral, cnt FROM mnf_app.app_spec WHERE id = v_line;
            INSERT INTO demo_lines (id, order_no, target, accept_stk)
            VALUES (v_line, v_order,
                    -- a few lines of shipped orders lag one step behind; a few orders in work
                    -- got a line late, still being entered
                    CASE WHEN v_target = 4 AND j = 1 AND v_order % 2 = 0 THEN 5
                         WHEN v_target IN (1, 2) AND j > 1 AND v_order % 7 = 0 THEN 0 ELSE v_target END,
                    CASE WHEN v_target >= 4 THEN 2
                         WHEN v_target = 3 THEN (ARRAY[0, 1, 2, 2, 0])[pg_temp.pick(v_line, 59, 5)] ELSE 0 END);
        END LOOP;
    END LOOP;

    ------------------------------------------------------------------ providing, launching, working
    FOR line IN SELECT dl.*, a.id_app_doc, ad.d_date::date AS created, ad.d_mnf
                FROM demo_lines dl JOIN mnf_app.app_spec a ON a.id = dl.id JOIN mnf_app.app_doc ad ON ad.id = a.id_app_doc
                ORDER BY dl.id
    LOOP
        CONTINUE WHEN line.target = 0;
        IF line.target = 1 AND line.id % 3 = 0 THEN
            sub_line := pg_temp.cover_line(line.id);
            CONTINUE;
        END IF;
        IF NOT pg_temp.reserve_line(line.id, pg_temp.workday(line.created + 1)) THEN
            sub_line := pg_temp.cover_line(line.id);
            UPDATE demo_lines SET target = 1 WHERE id = line.id;
            CONTINUE;
        END IF;
        CONTINUE WHEN line.target = 1;
        PERFORM pg_temp.launch_line(line.id);
        IF line.target = 2 THEN
            v_finished := pg_temp.work_line(line.id, pg_temp.workday(line.created + 2), last_day, false,
                                          (pg_temp.pick(line.id, 60, 3) - 1));
        ELSE
            v_finished := pg_temp.work_line(line.id, pg_temp.workday(line.created + 2),
                                            least(last_day - 3, line.created + 12), true, 0);
            UPDATE demo_lines SET finished = v_finished WHERE id = line.id;
        END IF;
    END LOOP;

    -- the first two blanks sub-orders are being made; their material is reserved and launched
    FOR line IN SELECT a.id, ad.d_date::date AS created FROM mnf_app.app_spec a JOIN mnf_app.app_doc ad ON ad.id = a.id_app_doc
                WHERE ad.id_app_doc <> 0 ORDER BY a.id LIMIT 2
    LOOP
        IF pg_temp.reserve_line(line.id, pg_temp.workday(line.created + 1)) THEN
            PERFORM pg_temp.launch_line(line.id);
            PERFORM pg_temp.work_line(line.id, pg_temp.workday(line.created + 2), last_day, false, 1);
        END IF;
    END LOOP;

    ------------------------------------------------------------------ finished goods, marks
    UPDATE mnf_app.app_spec a
    SET accept_stock = 1,
        job_price = (SELECT coalesce(sum(s.cena * s.kol_vo), 0) FROM accounts_dep.smena s WHERE s.i_id = a.id_ii AND s.id_doc_item = a.id)
    FROM demo_lines dl WHERE dl.id = a.id AND dl.accept_stk = 1 AND a.state = 3;
    FOR ord IN SELECT dl.order_no, a.id_app_doc, max(dl.finished) AS finished
               FROM demo_lines dl JOIN mnf_app.app_spec a ON a.id = dl.id
               WHERE dl.accept_stk = 2 AND a.state = 3
               GROUP BY dl.order_no, a.id_app_doc ORDER BY dl.order_no
    LOOP
        PERFORM pg_temp.receive_finished(ord.id_app_doc, CASE WHEN ord.order_no % 3 = 0 THEN wh_fg2 ELSE wh_fg END, dep_asm,
                                         least(last_day - 2, pg_temp.workday(ord.finished + 1)));
    END LOOP;

    ------------------------------------------------------------------ shipments
    FOR ord IN SELECT dl.order_no, ad.id, ad.id_person, ad.id_jur_person, max(dl.finished) AS finished
               FROM demo_lines dl JOIN mnf_app.app_spec a ON a.id = dl.id JOIN mnf_app.app_doc ad ON ad.id = a.id_app_doc
               WHERE dl.target >= 4 AND a.state = 3 AND a.accept_stock = 2
               GROUP BY dl.order_no, ad.id ORDER BY dl.order_no
    LOOP
        ship_day := least(last_day, pg_temp.workday(ord.finished + 2));
        INSERT INTO stk_stocks.stock_out (id_person, id_jur_pers, id_accomp_doc, date_out, d_datetime)
        VALUES (ord.id_person, ord.id_jur_person, '0', ship_day, ship_day + time '10:00')
        RETURNING id INTO ship_doc;
        FOR line IN SELECT a.*, dl.target, dl.fg_store FROM mnf_app.app_spec a JOIN demo_lines dl ON dl.id = a.id
                    WHERE a.id_app_doc = ord.id AND a.state = 3 AND a.accept_stock = 2 ORDER BY a.id
        LOOP
            INSERT INTO stk_stocks.spec_out (id_gds, id_stock_out, cnt_gds, price, id_app_spec, id_app_doc, id_stock, id_ral, d_datetime)
            VALUES (line.id_ii, ship_doc, line.done, line.price, 0, ord.id, line.fg_store, line.id_ral, ship_day + time '10:10')
            RETURNING id INTO v_id;
            UPDATE mnf_app.app_spec SET state = 4 WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_app_doc = ord.id AND state = 3;
            UPDATE mnf_app.app_spec_ship SET shipped = shipped + line.done
            WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_app_doc = ord.id;
            UPDATE stk_stocks.stock SET reserve = reserve + line.done
            WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_stock = line.fg_store;
            IF line.target = 5 THEN
                IF (SELECT cnt - shipped FROM mnf_app.app_spec_ship
                    WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_app_doc = ord.id) = 0 THEN
                    UPDATE mnf_app.app_spec SET state = 5
                    WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_app_doc = ord.id AND state = 4;
                    IF (SELECT min(state) FROM mnf_app.app_spec WHERE id_app_doc = ord.id) = 5 THEN
                        UPDATE mnf_app.app_doc SET state = 1 WHERE id = ord.id;
                    END IF;
                END IF;
                UPDATE stk_stocks.spec_out SET so_state = 1, accept = true WHERE id = v_id;
                UPDATE stk_stocks.stock SET "count" = "count" - line.done, reserve = reserve - line.done
                WHERE id_ii = line.id_ii AND id_ral = line.id_ral AND id_stock = line.fg_store;
                PERFORM pg_temp.stamp(ship_day + time '14:00', 'sklad');
            END IF;
        END LOOP;
        IF (SELECT min(so_state) FROM stk_stocks.spec_out WHERE id_stock_out = ship_doc) = 1 THEN
            UPDATE stk_stocks.stock_out SET state = 1 WHERE id = ship_doc;
        END IF;
    END LOOP;

    ------------------------------------------------------------------ purchasing
    -- A request received in the middle of the month.
    INSERT INTO stk_purchase.purchase_doc (d_date, id_jur_person, id_person, d_in, state)
    VALUES (first_day + time '11:00', suppliers[1], (SELECT id FROM demo_people WHERE duty = 'buyer'), first_day + 7, 1)
    RETURNING id INTO req;
    INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, gds_price, state)
    SELECT di.id, 1500, req, 1200, round((80 + 100 * pg_temp.rnd(di.seq, 70))::numeric, 2), 1
    FROM demo_items di WHERE di.kind = 'material' AND di.seq IN (2, 4, 14);
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (first_day + 8, first_day + 8 + time '09:30', suppliers[1], wh_raw, '51877')
    RETURNING id INTO doc;
    INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, id_purchase_spec, d_datetime)
    SELECT ps.id_gds, doc, ii.id_msm, ps.cnt, ps.gds_price, ps.id, first_day + 8
    FROM stk_purchase.purchase_spec ps JOIN cmn_inventory_items.inventory_items ii ON ii.id = ps.id_gds
    WHERE ps.id_purchase_doc = req ORDER BY ps.id;
    UPDATE stk_purchase.purchase_spec SET state = 2 WHERE id_purchase_doc = req;
    FOR line IN SELECT id FROM stk_stocks.spec_in WHERE id_stock_in = doc ORDER BY id LOOP
        PERFORM pg_temp.accept_receipt_line(line.id, first_day + 8 + time '11:00');
    END LOOP;

    -- A request whose goods arrived today and wait for acceptance.
    INSERT INTO stk_purchase.purchase_doc (d_date, id_jur_person, id_person, d_in, state)
    VALUES (last_day - 9 + time '14:00', suppliers[3], (SELECT id FROM demo_people WHERE duty = 'buyer'), last_day, 1)
    RETURNING id INTO req;
    INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, gds_price, state)
    SELECT di.id, 800, req, 800, round((120 + 200 * pg_temp.rnd(di.seq, 71))::numeric, 2), 2
    FROM demo_items di WHERE di.kind = 'material' AND di.seq IN (17, 19);
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (last_day, last_day + time '08:40', suppliers[3], wh_raw, '6120')
    RETURNING id INTO doc;
    INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, id_purchase_spec, d_datetime)
    SELECT ps.id_gds, doc, ii.id_msm, ps.cnt, ps.gds_price, ps.id, last_day
    FROM stk_purchase.purchase_spec ps JOIN cmn_inventory_items.inventory_items ii ON ii.id = ps.id_gds
    WHERE ps.id_purchase_doc = req ORDER BY ps.id;

    -- Paint bought without a request, typed in by hand.
    INSERT INTO stk_stocks.stock_in (date_in, d_datetime, id_jur_pers, id_department, id_accomp_doc)
    VALUES (first_day + 15, first_day + 15 + time '10:00', suppliers[4], wh_raw, '318')
    RETURNING id INTO doc;
    INSERT INTO stk_stocks.spec_in (id_gds, id_stock_in, id_msm, cnt_gds, price, d_datetime)
    SELECT di.id, doc, 1, 200, round((420 + 300 * pg_temp.rnd(di.seq, 72))::numeric, 2), first_day + 15
    FROM demo_items di WHERE di.kind = 'paint' AND di.seq IN (1, 2, 6);
    FOR line IN SELECT id FROM stk_stocks.spec_in WHERE id_stock_in = doc ORDER BY id LOOP
        PERFORM pg_temp.accept_receipt_line(line.id, first_day + 15 + time '11:30');
    END LOOP;

    -- A request with purchasing under way, and two drafts.
    INSERT INTO stk_purchase.purchase_doc (d_date, id_jur_person, id_person, d_in, state)
    VALUES (last_day - 5 + time '10:00', suppliers[2], (SELECT id FROM demo_people WHERE duty = 'buyer'), last_day + 6, 1)
    RETURNING id INTO req;
    INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, gds_price, state)
    SELECT di.id, 2000, req, 1800, round((75 + 90 * pg_temp.rnd(di.seq, 73))::numeric, 2), 1
    FROM demo_items di WHERE di.kind = 'material' AND di.seq IN (1, 5, 6);
    INSERT INTO stk_purchase.purchase_doc (d_date, id_jur_person, id_person, d_in, state)
    VALUES (last_day - 1 + time '15:20', suppliers[5], (SELECT id FROM demo_people WHERE duty = 'buyer'), last_day + 10, 0)
    RETURNING id INTO req;
    INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, gds_price, state)
    SELECT di.id, 500, req, 500, CASE WHEN di.seq = 29 THEN 0 ELSE round((60 + 50 * pg_temp.rnd(di.seq, 74))::numeric, 2) END,
           CASE WHEN di.seq = 30 THEN 1 ELSE 0 END
    FROM demo_items di WHERE di.kind = 'material' AND di.seq IN (29, 30, 31);
    INSERT INTO stk_purchase.purchase_doc (d_date, id_person, d_in, state)
    VALUES (last_day + time '09:10', (SELECT id FROM demo_people WHERE duty = 'buyer'), last_day + 1, 0)
    RETURNING id INTO req;
    INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need, gds_price, state)
    SELECT di.id, 100, req, 100, 0, 0 FROM demo_items di WHERE di.kind = 'paint' AND di.seq IN (9, 12);

    -- Two lines just entered whose shortfall the order board turned into requests.
    FOR line IN SELECT a.*, ad.id_person, ad.d_mnf FROM mnf_app.app_spec a JOIN demo_lines dl ON dl.id = a.id
                JOIN mnf_app.app_doc ad ON ad.id = a.id_app_doc
                WHERE dl.target = 0 AND a.id_gds IN (SELECT id FROM demo_items WHERE kind = 'material')
                ORDER BY a.id LIMIT 2
    LOOP
        INSERT INTO stk_purchase.purchase_doc (d_date, id_person, d_in, id_app_doc, id_app_spec)
        VALUES (last_day + time '12:00', line.id_person, line.d_mnf, line.id_app_doc, line.id)
        RETURNING id INTO req;
        INSERT INTO stk_purchase.purchase_spec (id_gds, cnt, id_purchase_doc, cnt_need)
        SELECT line.id_gds, round(ii.massa * line.cnt, 4), req, round(ii.massa * line.cnt, 4)
        FROM cmn_inventory_items.inventory_items ii WHERE ii.id = line.id_ii;
    END LOOP;

    -- The newest order's first line is large: it needs more material than the warehouses hold.
    SELECT v.id, ceil(v.stk_gds / v.massa_1gds)::integer + 20 INTO v_line, v_cnt
    FROM mnf_app.v_app_spec55 v JOIN mnf_app.app_doc ad ON ad.id = v.id_app_doc
    WHERE ad.id_app_doc = 0 AND v.state = 0 AND v.massa_1gds > 0
    ORDER BY v.id_app_doc DESC, v.id LIMIT 1;
    UPDATE mnf_app.app_spec SET cnt = v_cnt WHERE id = v_line;
    UPDATE mnf_app.app_spec_ship c SET cnt = v_cnt
    FROM mnf_app.app_spec a
    WHERE a.id = v_line AND c.id_app_doc = a.id_app_doc AND c.id_ii = a.id_ii AND c.id_ral = a.id_ral;

    ------------------------------------------------------------------ movements between warehouses
    FOR item IN SELECT s.* FROM stk_stocks.stock s JOIN demo_items di ON di.id = s.id_ii
                WHERE s.id_stock = wh_raw AND di.kind = 'material' AND di.seq IN (25, 26, 35) ORDER BY s.id
    LOOP
        v_num := floor((item."count" - item.reserve) / 4);
        CONTINUE WHEN v_num <= 0;
        UPDATE stk_stocks.stock SET "count" = "count" - v_num WHERE id = item.id;
        INSERT INTO stk_stocks.stock (id_stock, id_ii, "count", price, reserve, gds_price, job_price, ral_price, id_ral)
        VALUES (wh_raw2, item.id_ii, v_num, item.price, 0, item.gds_price, item.job_price, item.ral_price, item.id_ral);
        PERFORM pg_temp.stamp(last_day - 2 + time '13:00', 'sklad');
    END LOOP;
    FOR item IN SELECT s.* FROM stk_stocks.stock s WHERE s.id_stock = wh_fg AND s."count" - s.reserve >= 2
                ORDER BY s.id LIMIT 2
    LOOP
        v_num := floor((item."count" - item.reserve) / 2);
        UPDATE stk_stocks.stock SET "count" = "count" - v_num WHERE id = item.id;
        UPDATE stk_stocks.stock SET "count" = "count" + v_num WHERE id_stock = wh_fg2 AND id_ii = item.id_ii AND id_ral = item.id_ral;
        IF NOT FOUND THEN
            INSERT INTO stk_stocks.stock (id_stock, id_ii, "count", price, reserve, gds_price, job_price, ral_price, id_ral)
            VALUES (wh_fg2, item.id_ii, v_num, item.price, 0, item.gds_price, item.job_price, item.ral_price, item.id_ral);
        END IF;
        PERFORM pg_temp.stamp(last_day - 1 + time '09:30', 'sklad');
    END LOOP;

    ------------------------------------------------------------------ brigades, acceptance
    FOR line IN SELECT s.* FROM accounts_dep.smena s WHERE s.ok = 'no' AND s.kol_vo >= 6 ORDER BY s.id LIMIT 3 LOOP
        INSERT INTO accounts_dep.person_temp (id_smena, id_person)
        SELECT line.id, dp.id FROM demo_people dp
        WHERE dp.duty = 'worker' AND dp.id <> line.w_id ORDER BY (dp.n * 7 + line.id) % 40 LIMIT 2;
        PERFORM accounts_dep.divide_between_person(line.id);
    END LOOP;

    INSERT INTO accounts_dep.smena_gds_use (id_smena, id_gds_use, f_qty_use, id_cons_use)
    SELECT s.id, s.id_gds_use,
           CASE WHEN t.orderby = 1 THEN (ii.massa * s.kol_vo)::double precision ELSE 0 END, 0
    FROM accounts_dep.smena s
    JOIN mnf_proc_tech.tp_operation t ON t.app_spec_id = s.id_doc_item AND t.operation_id = s.o_id
    JOIN cmn_inventory_items.inventory_items ii ON ii.id = s.i_id
    WHERE s.ok = 'no' AND s.data <= last_day - 3 AND pg_temp.rnd(s.id, 80) < 0.6;
    PERFORM accounts_dep.smena__accept_row_hwo(u.id_smena)
    FROM (SELECT DISTINCT id_smena FROM accounts_dep.smena_gds_use ORDER BY id_smena) u;

    ------------------------------------------------------------------ time-rated work
    INSERT INTO accounts_dep.fatigue (id_p, id_o, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday, i_night)
    SELECT dp.id, CASE WHEN pg_temp.rnd(g, 90) < 0.6 THEN 7777 ELSE 7778 END, pg_temp.pick(g, 91, 4), day,
           extract(month FROM day)::integer, extract(year FROM day)::integer, 1, pg_temp.between_(g, 92, 2, 8),
           round((170 + 90 * pg_temp.rnd(g, 93))::numeric, 2),
           CASE WHEN extract(isodow FROM day) >= 6 THEN 1 ELSE 0 END,
           CASE WHEN pg_temp.rnd(g, 94) < 0.15 THEN 1 ELSE 0 END
    FROM generate_series(1, 36) g
    CROSS JOIN LATERAL (SELECT first_day + pg_temp.between_(g, 95, 0, 29) AS day) d
    JOIN demo_people dp ON dp.n = pg_temp.pick(g, 96, 40);

    ------------------------------------------------------------------ timesheets
    -- rebuilt from the records, as the timesheet screen does (brigade sharing wrote some days)
    DELETE FROM accounts_dep.h_tabel WHERE i_type = 0;
    PERFORM pg_temp.timesheets_from_shift_records();
    INSERT INTO accounts_dep.h_tabel (w_id, smena, "month", "year", i_type, i_night,
        d1, d2, d3, d4, d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20,
        d21, d22, d23, d24, d25, d26, d27, d28, d29, d30, d31)
    SELECT id_p, 0, i_mnth, i_year, id_o, i_night,
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 1), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 2), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 3), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 4), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 5), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 6), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 7), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 8), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 9), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 10), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 11), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 12), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 13), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 14), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 15), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 16), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 17), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 18), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 19), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 20), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 21), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 22), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 23), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 24), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 25), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 26), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 27), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 28), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 29), 0), coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 30), 0),
        coalesce(sum(cnt) FILTER (WHERE extract(day FROM d_date) = 31), 0)
    FROM accounts_dep.fatigue
    GROUP BY id_p, i_mnth, i_year, id_o, i_night;

    -- Balances after each change, in the order the changes were dated.
    UPDATE stk_stocks.stk_move m SET all_cnt = r.running
    FROM (SELECT id, sum(cnt) OVER (PARTITION BY id_stock_row ORDER BY d_date, id) AS running FROM stk_stocks.stk_move) r
    WHERE r.id = m.id;
END
$demo$;

DROP TABLE demo_mark, demo_items, demo_people, demo_places, demo_lines, demo_positions, demo_product_names;
DROP FUNCTION pg_temp.accept_receipt_line(integer, timestamp), pg_temp.reserve_line(integer, date),
    pg_temp.cover_line(integer), pg_temp.launch_line(integer),
    pg_temp.record_work(integer, integer, integer, date, integer, integer, integer, bigint),
    pg_temp.work_line(integer, date, date, boolean, integer), pg_temp.receive_finished(integer, integer, integer, date),
    pg_temp.stamp(timestamp, text), pg_temp.workday(date), pg_temp.between_(bigint, integer, integer, integer),
    pg_temp.pick(bigint, integer, integer), pg_temp.rnd(bigint, integer);
