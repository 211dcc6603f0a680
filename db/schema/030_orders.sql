-- Production orders and their lines, shipment counters, operation progress of launched lines,
-- the order documents seen by the journal, and purchase requests.

CREATE SCHEMA IF NOT EXISTS mnf_app;
CREATE SCHEMA IF NOT EXISTS mnf_doc;
CREATE SCHEMA IF NOT EXISTS stk_purchase;

-- id_app_doc is 0 for a top-level order; a blanks sub-order holds its parent order here and
-- the parent line in id_app_spec. state: 0 being prepared, 1 shipped.
CREATE TABLE IF NOT EXISTS mnf_app.app_doc (
    id             serial PRIMARY KEY,
    d_date         timestamp DEFAULT now(),
    id_jur_person  t_id,
    id_person      t_id,
    d_mnf          date,
    d_out          date,
    m_id           numeric(15,0),
    id_app_doc     numeric(15,0) NOT NULL DEFAULT 0,
    id_app_spec    numeric(15,0) DEFAULT 0,
    state          integer NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS app_doc_parent_line_idx ON mnf_app.app_doc (id_app_spec);
CREATE INDEX IF NOT EXISTS app_doc_parent_idx ON mnf_app.app_doc (id_app_doc);

-- state: 0 entered, 1 materials being provided, 2 in production, 3 done, 4 on a shipment
-- request, 5 shipped. accept_stock: 0 not received, 1 marked for receipt, 2 received.
CREATE TABLE IF NOT EXISTS mnf_app.app_spec (
    id            serial PRIMARY KEY,
    id_app_doc    integer NOT NULL REFERENCES mnf_app.app_doc (id) ON DELETE CASCADE,
    id_ii         t_id,
    cnt           numeric,
    done          numeric(15,4) NOT NULL DEFAULT 0,
    price         numeric(15,4),
    cost_price    numeric(15,4),
    id_ral        t_id NOT NULL DEFAULT 0,
    id_gds        t_id,
    master_id     numeric(15,0),
    state         numeric(15,0) NOT NULL DEFAULT 0,
    accept        boolean NOT NULL DEFAULT false,
    accept_stock  integer NOT NULL DEFAULT 0,
    job_price     numeric(15,4) DEFAULT 0,
    gds_price     numeric(15,4) DEFAULT 0,
    id_stock_in   t_id
);
CREATE INDEX IF NOT EXISTS app_spec_order_idx ON mnf_app.app_spec (id_app_doc, id_ii, id_ral);
CREATE INDEX IF NOT EXISTS app_spec_item_idx ON mnf_app.app_spec (id_ii);
CREATE INDEX IF NOT EXISTS app_spec_state_idx ON mnf_app.app_spec (state);

-- Shipment counter per order, product and colour.
CREATE TABLE IF NOT EXISTS mnf_app.app_spec_ship (
    id_ii       t_id NOT NULL,
    id_app_doc  integer NOT NULL REFERENCES mnf_app.app_doc (id) ON DELETE CASCADE,
    id_ral      t_id NOT NULL DEFAULT 0,
    cnt         numeric(15,4),
    shipped     numeric(15,4) NOT NULL DEFAULT 0,
    CONSTRAINT app_spec_ship_key PRIMARY KEY (id_app_doc, id_ii, id_ral)
);

-- When the last line of a product and colour leaves its order, the counter goes too.
CREATE OR REPLACE FUNCTION mnf_app.app_spec_drop_counters() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM mnf_app.app_spec_ship c
    USING (SELECT DISTINCT id_app_doc, id_ii, id_ral FROM gone) g
    WHERE c.id_app_doc = g.id_app_doc AND c.id_ii = g.id_ii AND c.id_ral = g.id_ral
      AND NOT EXISTS (SELECT 1 FROM mnf_app.app_spec a
                      WHERE a.id_app_doc = g.id_app_doc AND a.id_ii = g.id_ii AND a.id_ral = g.id_ral);
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER app_spec_drop_counters
    AFTER DELETE ON mnf_app.app_spec
    REFERENCING OLD TABLE AS gone
    FOR EACH STATEMENT EXECUTE FUNCTION mnf_app.app_spec_drop_counters();

CREATE OR REPLACE FUNCTION mnf_app.app_spec_moved_counter() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    DELETE FROM mnf_app.app_spec_ship c
    WHERE c.id_app_doc = OLD.id_app_doc AND c.id_ii = OLD.id_ii AND c.id_ral = OLD.id_ral
      AND NOT EXISTS (SELECT 1 FROM mnf_app.app_spec a
                      WHERE a.id_app_doc = OLD.id_app_doc AND a.id_ii = OLD.id_ii AND a.id_ral = OLD.id_ral);
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER app_spec_moved_counter
    AFTER UPDATE OF id_app_doc, id_ii, id_ral ON mnf_app.app_spec
    FOR EACH ROW
    WHEN (OLD.id_app_doc IS DISTINCT FROM NEW.id_app_doc OR OLD.id_ii IS DISTINCT FROM NEW.id_ii
          OR OLD.id_ral IS DISTINCT FROM NEW.id_ral)
    EXECUTE FUNCTION mnf_app.app_spec_moved_counter();

-- One row per operation of the product's process for a launched line.
CREATE TABLE IF NOT EXISTS mnf_proc_tech.tp_operation (
    id            serial PRIMARY KEY,
    app_spec_id   t_id,
    tp_id         t_id,
    operation_id  t_id,
    done          integer NOT NULL DEFAULT 0,
    cnt           integer,
    orderby       integer
);
CREATE INDEX IF NOT EXISTS tp_operation_line_idx ON mnf_proc_tech.tp_operation (app_spec_id, orderby);

-- Every order header is a document under its own number.
CREATE OR REPLACE VIEW mnf_doc.doc AS
    SELECT ad.id::numeric(15,0) AS id,
           ad.id::text AS s_number,
           ad.d_date::date AS d_date
    FROM mnf_app.app_doc ad;

-- state: 0 draft, 1 sent to purchasing, 2 received. is_ai 1 marks a request that collects
-- shortfalls automatically.
CREATE TABLE IF NOT EXISTS stk_purchase.purchase_doc (
    id             serial PRIMARY KEY,
    d_date         timestamp DEFAULT now(),
    id_jur_person  t_id,
    id_person      t_id,
    d_in           date,
    id_app_doc     numeric(15,0),
    id_app_spec    numeric(15,0),
    state          integer NOT NULL DEFAULT 0,
    is_ai          integer NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS purchase_doc_line_idx ON stk_purchase.purchase_doc (id_app_spec);

-- state: 0 draft, 1 being bought, 2 taken onto a receipt.
CREATE TABLE IF NOT EXISTS stk_purchase.purchase_spec (
    id               serial PRIMARY KEY,
    id_purchase_doc  integer NOT NULL REFERENCES stk_purchase.purchase_doc (id) ON DELETE CASCADE,
    id_gds           t_id,
    id_item          numeric(15,0),
    cnt              numeric,
    cnt_need         numeric(15,4),
    gds_price        numeric(15,4) DEFAULT 0,
    state            numeric(15,0) NOT NULL DEFAULT 0,
    accept           boolean NOT NULL DEFAULT false,
    id_app_spec      numeric(15,0)
);
CREATE INDEX IF NOT EXISTS purchase_spec_doc_idx ON stk_purchase.purchase_spec (id_purchase_doc);
CREATE INDEX IF NOT EXISTS purchase_spec_line_idx ON stk_purchase.purchase_spec (id_app_spec);
CREATE INDEX IF NOT EXISTS purchase_spec_gds_idx ON stk_purchase.purchase_spec (id_gds);

-- Every order line with its product, the material of the product's process (the first process
-- when there are several), needs and free stock. Read whole by the order processing board.
CREATE OR REPLACE VIEW mnf_app.v_app_spec55 AS
    SELECT as1.id, as1.id_ii, as1.cnt, as1.done, as1.id_ral, as1.id_app_doc,
           as1.accept, as1.accept_stock, as1.job_price, as1.gds_price,
           as1.state, as1.price, as1.cost_price,
           as1.cnt - as1.done AS cnt_done,
           ii.marka AS ii_s_caption,
           m.s_identification AS msm_s_caption,
           pt.id_gds,
           g.marka AS gds_s_caption,
           g.id_type AS id_type_gds,
           r.marka AS ral_s_caption,
           ii.ral_cons,
           (ii.massa * as1.cnt)::t_money AS gds_need,
           (ii.ral_cons * as1.cnt)::t_money AS ral_need,
           (ii.massa * as1.cnt)::t_money AS massa_gds,
           (ii.massa)::t_money AS massa_1gds,
           coalesce((SELECT sum(s."count" - s.reserve) FROM stk_stocks.stock s
                     WHERE s.id_ii = pt.id_gds), 0) AS stk_gds,
           coalesce((SELECT sum(s."count" - s.reserve) FROM stk_stocks.stock s
                     WHERE s.id_ii = as1.id_ral), 0) AS stk_ral,
           CASE WHEN as1.accept THEN 'Да' ELSE 'Нет' END AS yesno,
           CASE WHEN as1.accept_stock = 2 THEN 'Да' ELSE 'Нет' END AS yesno_stk,
           CASE WHEN ad.id_app_doc = 0 THEN NULL ELSE ad.id_app_doc END AS ad_id_app_doc,
           ad.d_mnf, ad.d_out, ad.id_jur_person, ad.id_person, ad.id_app_spec
    FROM mnf_app.app_spec as1
    JOIN mnf_app.app_doc ad ON ad.id = as1.id_app_doc
    LEFT JOIN cmn_inventory_items.inventory_items ii ON ii.id = as1.id_ii
    LEFT JOIN cmn_msm.msm m ON m.id = ii.id_msm
    LEFT JOIN LATERAL (SELECT p.id_gds FROM mnf_proc_tech.proc_tech p
                       WHERE p.id_inventory_items = as1.id_ii
                       ORDER BY p.id LIMIT 1) pt ON true
    LEFT JOIN cmn_inventory_items.inventory_items g ON g.id = pt.id_gds
    LEFT JOIN cmn_inventory_items.inventory_items r ON r.id = as1.id_ral;

-- The same lines for current production, which groups and sums them; sum_all is the ordered
-- quantity.
CREATE OR REPLACE VIEW mnf_app.v_app_spec AS
    SELECT v.*, v.cnt AS sum_all
    FROM mnf_app.v_app_spec55 v;

-- A new line of an existing order, entered when part of another line is started: state 0,
-- nothing reserved, nothing done. Returns the new line's id.
CREATE OR REPLACE FUNCTION mnf_app.ins_app_spec(
    p_id_ii numeric, p_cnt numeric, p_id_app_doc numeric, p_id_ral numeric,
    p_id_gds numeric, p_price numeric, p_cost_price numeric)
RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
    new_id integer;
BEGIN
    IF p_cnt IS NULL OR p_cnt <= 0 THEN
        RAISE EXCEPTION 'Количество новой строки заявки должно быть больше нуля (указано %)', p_cnt
            USING ERRCODE = 'check_violation';
    END IF;
    IF NOT EXISTS (SELECT 1 FROM mnf_app.app_doc WHERE id = p_id_app_doc) THEN
        RAISE EXCEPTION 'Заявка в производство № % не найдена', p_id_app_doc
            USING ERRCODE = 'foreign_key_violation';
    END IF;
    INSERT INTO mnf_app.app_spec (id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price,
                                  state, accept, done)
    VALUES (p_id_ii, p_cnt, p_id_app_doc, coalesce(p_id_ral, 0), p_id_gds, p_price, p_cost_price,
            0, false, 0)
    RETURNING id INTO new_id;
    RETURN new_id;
END
$$;

-- A new automatic purchase request (draft, is_ai 1) for a responsible person and delivery
-- date. Returns the new request's id.
CREATE OR REPLACE FUNCTION stk_purchase.ins_purch_doc(p_id_person numeric, p_d_in date)
RETURNS numeric
LANGUAGE plpgsql AS $$
DECLARE
    new_id integer;
BEGIN
    IF p_id_person IS NULL THEN
        RAISE EXCEPTION 'Не указан исполнитель заявки на закупку'
            USING ERRCODE = 'not_null_violation';
    END IF;
    INSERT INTO stk_purchase.purchase_doc (id_person, d_in, state, is_ai)
    VALUES (p_id_person, p_d_in, 0, 1)
    RETURNING id INTO new_id;
    RETURN new_id;
END
$$;
