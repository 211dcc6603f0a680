-- Warehouse state: balances per warehouse, item and colour; receipt orders and their lines;
-- shipment requests; issue and shipment lines; the movement log kept by the server.

CREATE SCHEMA IF NOT EXISTS stk_stocks;

-- One balance row per warehouse, item and colour (0 for material rows).
CREATE TABLE IF NOT EXISTS stk_stocks.stock (
    id           serial PRIMARY KEY,
    id_stock     t_id NOT NULL,
    id_ii        t_id NOT NULL,
    id_ral       t_id NOT NULL DEFAULT 0,
    "count"      numeric NOT NULL DEFAULT 0,
    reserve      numeric NOT NULL DEFAULT 0,
    price        numeric DEFAULT 0,
    gds_price    numeric DEFAULT 0,
    job_price    numeric DEFAULT 0,
    ral_price    numeric DEFAULT 0,
    id_app_doc   t_id,
    id_app_spec  t_id
);
CREATE UNIQUE INDEX IF NOT EXISTS stock_row_key ON stk_stocks.stock (id_stock, id_ii, id_ral);
CREATE INDEX IF NOT EXISTS stock_item_idx ON stk_stocks.stock (id_ii, id_ral);

-- Receipt order numbers come from stocks_id_seq.
CREATE SEQUENCE IF NOT EXISTS stk_stocks.stocks_id_seq;
CREATE TABLE IF NOT EXISTS stk_stocks.stock_in (
    id             integer PRIMARY KEY DEFAULT nextval('stk_stocks.stocks_id_seq'),
    date_in        date,
    d_datetime     timestamp DEFAULT now(),
    id_jur_pers    t_id,
    id_department  t_id,
    id_accomp_doc  varchar(254) DEFAULT '0'
);
ALTER SEQUENCE stk_stocks.stocks_id_seq OWNED BY stk_stocks.stock_in.id;

CREATE TABLE IF NOT EXISTS stk_stocks.spec_in (
    id                serial PRIMARY KEY,
    id_stock_in       integer NOT NULL REFERENCES stk_stocks.stock_in (id) ON DELETE CASCADE,
    id_gds            t_id,
    id_msm            t_id,
    cnt_gds           numeric,
    price             numeric,
    nds               numeric,
    d_datetime        date DEFAULT current_date,
    accept            boolean NOT NULL DEFAULT false,
    id_purchase_spec  t_id,
    id_app_spec       t_id
);
CREATE INDEX IF NOT EXISTS spec_in_order_idx ON stk_stocks.spec_in (id_stock_in);
CREATE INDEX IF NOT EXISTS spec_in_gds_idx ON stk_stocks.spec_in (id_gds);

-- An accepted receipt line has already changed the balances; it stays, and so does its order.
CREATE OR REPLACE FUNCTION stk_stocks.spec_in_keep_accepted() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF OLD.accept THEN
        RAISE EXCEPTION 'Строка № % приходного ордера № % принята на склад и не может быть удалена',
            OLD.id, OLD.id_stock_in
            USING ERRCODE = 'restrict_violation';
    END IF;
    RETURN OLD;
END
$$;
CREATE OR REPLACE TRIGGER spec_in_keep_accepted
    BEFORE DELETE ON stk_stocks.spec_in
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.spec_in_keep_accepted();

CREATE TABLE IF NOT EXISTS stk_stocks.stock_out (
    id             serial PRIMARY KEY,
    id_person      t_id,
    id_jur_pers    t_id,
    id_accomp_doc  varchar(254),
    date_out       date,
    d_datetime     timestamp DEFAULT now(),
    id_department  t_id,
    state          integer NOT NULL DEFAULT 0
);

-- id_stock_out 0: material issued to production; otherwise a line of that shipment request.
-- id_stock 0: no warehouse chosen yet.
CREATE TABLE IF NOT EXISTS stk_stocks.spec_out (
    id            serial PRIMARY KEY,
    id_stock_out  integer NOT NULL DEFAULT 0,
    id_gds        t_id,
    cnt_gds       numeric,
    price         numeric,
    d_datetime    t_datetime DEFAULT now(),
    accept        boolean NOT NULL DEFAULT false,
    id_app_doc    t_id,
    id_app_spec   t_id NOT NULL DEFAULT 0,
    id_stock      t_id NOT NULL DEFAULT 0,
    id_ral        t_id NOT NULL DEFAULT 0,
    so_state      integer NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS spec_out_line_idx ON stk_stocks.spec_out (id_app_spec);
CREATE INDEX IF NOT EXISTS spec_out_request_idx ON stk_stocks.spec_out (id_stock_out);

-- Movement log: one row per change of a balance row's count. id_stock_row names the balance
-- row, so that two colours of one item in one warehouse keep separate histories.
CREATE TABLE IF NOT EXISTS stk_stocks.stk_move (
    id            serial PRIMARY KEY,
    id_stock      t_id,
    id_ii         t_id,
    s_user        varchar(254),
    d_date        timestamp,
    cnt           numeric,
    all_cnt       numeric,
    id_stock_row  integer
);
CREATE INDEX IF NOT EXISTS stk_move_row_idx ON stk_stocks.stk_move (id_stock_row);
CREATE INDEX IF NOT EXISTS stk_move_date_idx ON stk_stocks.stk_move (d_date);

-- Users may not write the log themselves, so the trigger runs with its owner's rights.
CREATE OR REPLACE FUNCTION stk_stocks.stock_log_move() RETURNS trigger
LANGUAGE plpgsql SECURITY DEFINER SET search_path = pg_catalog, pg_temp AS $$
DECLARE
    delta numeric;
BEGIN
    IF TG_OP = 'INSERT' THEN
        delta := NEW."count";
    ELSE
        delta := NEW."count" - OLD."count";
    END IF;
    IF delta <> 0 THEN
        INSERT INTO stk_stocks.stk_move (id_stock, id_ii, s_user, d_date, cnt, all_cnt, id_stock_row)
        VALUES (NEW.id_stock, NEW.id_ii, session_user, clock_timestamp(), delta, NEW."count", NEW.id);
    END IF;
    RETURN NULL;
END
$$;
CREATE OR REPLACE TRIGGER stock_log_move
    AFTER INSERT OR UPDATE OF "count" ON stk_stocks.stock
    FOR EACH ROW EXECUTE FUNCTION stk_stocks.stock_log_move();
