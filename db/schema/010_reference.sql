-- Reference data: logins and roles, staff positions, departments (which double as
-- warehouses), persons and legal entities, units of measure, goods and materials, operation
-- types and results, technological processes with their operations.

CREATE SCHEMA IF NOT EXISTS adm_role;
CREATE SCHEMA IF NOT EXISTS adm_user;
CREATE SCHEMA IF NOT EXISTS hrms_staffpos;
CREATE SCHEMA IF NOT EXISTS cmn_department;
CREATE SCHEMA IF NOT EXISTS cmn_contractor;
CREATE SCHEMA IF NOT EXISTS cmn_msm;
CREATE SCHEMA IF NOT EXISTS cmn_inventory_items;
CREATE SCHEMA IF NOT EXISTS cmn_classifier;
CREATE SCHEMA IF NOT EXISTS mnf_operation;
CREATE SCHEMA IF NOT EXISTS mnf_proc_tech;

-- Logins. s_name equals the database account name; rows are kept by the administrator.
CREATE SEQUENCE IF NOT EXISTS adm_user.users_id_seq;
CREATE TABLE IF NOT EXISTS adm_user.users (
    id            numeric(15,0) PRIMARY KEY DEFAULT nextval('adm_user.users_id_seq'),
    s_name        varchar(30) NOT NULL UNIQUE,
    s_caption     varchar(254),
    d_registered  date DEFAULT current_date,
    d_closed      date,
    b_active      boolean NOT NULL DEFAULT true,
    id_person     numeric(15,0)
);
ALTER SEQUENCE adm_user.users_id_seq OWNED BY adm_user.users.id;

CREATE SEQUENCE IF NOT EXISTS adm_role.roles_id_seq;
CREATE TABLE IF NOT EXISTS adm_role.roles (
    id         numeric(15,0) PRIMARY KEY DEFAULT nextval('adm_role.roles_id_seq'),
    s_name     varchar(30),
    s_caption  varchar(254),
    d_begin    date,
    d_end      date,
    b_active   boolean NOT NULL DEFAULT true
);
ALTER SEQUENCE adm_role.roles_id_seq OWNED BY adm_role.roles.id;

CREATE TABLE IF NOT EXISTS hrms_staffpos.staffpos (
    id             serial PRIMARY KEY,
    s_caption      varchar(254),
    s_description  varchar(4000),
    id_department  numeric(15,0) NOT NULL DEFAULT 0,
    d_begin        date,
    d_end          date
);

-- type: -1 not a warehouse, 0 finished goods, 1 blanks, 2 raw materials.
-- The row with id 0 stands for "no department / no warehouse chosen"; its type -2 keeps it out
-- of every list that selects departments by kind.
CREATE TABLE IF NOT EXISTS cmn_department.department (
    id             serial PRIMARY KEY,
    s_caption      varchar(254) NOT NULL DEFAULT '',
    s_description  varchar(4000),
    id_parent      numeric(15,0) NOT NULL DEFAULT 0,
    "type"         numeric(15,0) NOT NULL DEFAULT -1,
    s_type         varchar(254) NOT NULL DEFAULT ''
);
CREATE INDEX IF NOT EXISTS department_type_idx ON cmn_department.department ("type");

-- Departments with one row for every value id_parent can take: the root value 0 shows as an
-- empty name whether or not the placeholder row is in the table.
CREATE OR REPLACE VIEW cmn_department.v_department AS
    SELECT d.id, d.s_caption, d.s_description, d.id_parent, d."type", d.s_type
    FROM cmn_department.department d
    WHERE d.id <> 0
    UNION ALL
    SELECT 0, ''::varchar(254), NULL::varchar(4000), 0::numeric(15,0), -2::numeric(15,0), ''::varchar(254);

CREATE TABLE IF NOT EXISTS cmn_contractor.person (
    id              serial PRIMARY KEY,
    s_caption       varchar(254),
    s_second_name   varchar(254),
    s_first_name    varchar(254),
    s_third_name    varchar(254),
    id_staffpos     integer,
    id_department   integer,
    id_role         integer,
    b_employee      boolean NOT NULL DEFAULT true,
    s_code          text,
    -- Timesheets and worker reports read the personnel number as an integer.
    CONSTRAINT person_s_code_number CHECK (s_code ~ '^[0-9]{1,9}$')
);

-- A person entered without a personnel number gets its own id, so that it is matched by both
-- the journal (by id) and the timesheets (by number).
CREATE OR REPLACE FUNCTION cmn_contractor.person_default_code() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    IF NEW.s_code IS NULL OR btrim(NEW.s_code) = '' THEN
        NEW.s_code := NEW.id::text;
    END IF;
    RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER person_default_code
    BEFORE INSERT ON cmn_contractor.person
    FOR EACH ROW EXECUTE FUNCTION cmn_contractor.person_default_code();

CREATE TABLE IF NOT EXISTS cmn_contractor.jur_person (
    id              serial PRIMARY KEY,
    s_caption       varchar(254),
    s_full_caption  varchar(254),
    s_ogrn          varchar(254),
    s_inn           varchar(254)
);

CREATE TABLE IF NOT EXISTS cmn_msm.msm (
    id                numeric(15,0) PRIMARY KEY,
    s_code            varchar(254),
    s_caption         varchar(254),
    s_identification  varchar(254),
    n_round           integer NOT NULL DEFAULT 0
);

-- Product groups of time-rated work entries.
CREATE TABLE IF NOT EXISTS cmn_classifier.item (
    id         numeric(15,0) PRIMARY KEY,
    s_code     varchar(50),
    s_caption  varchar(254),
    id_parent  numeric(15,0) NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS cmn_inventory_items.nomenclature (
    id             serial PRIMARY KEY,
    s_caption      varchar(254),
    id_department  numeric(15,0) NOT NULL DEFAULT 0
);

-- Item types share their codes with mnf_operation.operation_state.
CREATE TABLE IF NOT EXISTS cmn_inventory_items.ii_type (
    id         numeric(15,0) PRIMARY KEY,
    s_caption  varchar(254)
);

CREATE SEQUENCE IF NOT EXISTS cmn_inventory_items.inventory_items_id_seq;
CREATE TABLE IF NOT EXISTS cmn_inventory_items.inventory_items (
    id          numeric(15,0) PRIMARY KEY DEFAULT nextval('cmn_inventory_items.inventory_items_id_seq'),
    marka       varchar(254) NOT NULL DEFAULT '',
    id_nom      integer NOT NULL DEFAULT 0,
    id_type     integer,
    id_msm      numeric(15,0),
    massa       numeric DEFAULT 0,
    massa_kg    numeric(15,4) DEFAULT 0,
    width       numeric DEFAULT 0,
    thick       numeric DEFAULT 0,
    ral         t_boolean NOT NULL DEFAULT false,
    ral_cons    numeric DEFAULT 0,
    cost_price  numeric NOT NULL DEFAULT 0
);
ALTER SEQUENCE cmn_inventory_items.inventory_items_id_seq OWNED BY cmn_inventory_items.inventory_items.id;
CREATE INDEX IF NOT EXISTS inventory_items_id_nom_idx ON cmn_inventory_items.inventory_items (id_nom);

-- An item is painted exactly when it consumes paint.
CREATE OR REPLACE FUNCTION cmn_inventory_items.inventory_items_paint_flag() RETURNS trigger
LANGUAGE plpgsql AS $$
BEGIN
    NEW.ral := coalesce(NEW.ral_cons, 0) > 0;
    RETURN NEW;
END
$$;
CREATE OR REPLACE TRIGGER inventory_items_paint_flag
    BEFORE INSERT OR UPDATE ON cmn_inventory_items.inventory_items
    FOR EACH ROW EXECUTE FUNCTION cmn_inventory_items.inventory_items_paint_flag();

CREATE TABLE IF NOT EXISTS mnf_operation.operation_type (
    id             serial PRIMARY KEY,
    s_caption      varchar(254),
    s_description  varchar(4000)
);

-- Result of an operation: 0 finished product, 1 blank.
CREATE TABLE IF NOT EXISTS mnf_operation.operation_state (
    id         numeric(15,0) PRIMARY KEY,
    s_caption  varchar(254)
);

CREATE SEQUENCE IF NOT EXISTS mnf_proc_tech.proc_tech_id_seq;
CREATE TABLE IF NOT EXISTS mnf_proc_tech.proc_tech (
    id                  numeric(15,0) PRIMARY KEY DEFAULT nextval('mnf_proc_tech.proc_tech_id_seq'),
    s_caption           varchar(254),
    id_inventory_items  numeric(15,0),
    id_gds              numeric(15,0)
);
ALTER SEQUENCE mnf_proc_tech.proc_tech_id_seq OWNED BY mnf_proc_tech.proc_tech.id;
CREATE INDEX IF NOT EXISTS proc_tech_item_idx ON mnf_proc_tech.proc_tech (id_inventory_items);
CREATE INDEX IF NOT EXISTS proc_tech_gds_idx ON mnf_proc_tech.proc_tech (id_gds);

-- Operations go with their process.
CREATE TABLE IF NOT EXISTS mnf_operation.operation (
    id                  serial PRIMARY KEY,
    id_proc_tech        numeric(15,0) NOT NULL
                        REFERENCES mnf_proc_tech.proc_tech (id) ON DELETE CASCADE,
    orderby             integer,
    id_type             integer,
    id_state            numeric(15,0),
    price               numeric(15,4) DEFAULT 0,
    id_inventory_items  integer
);
CREATE INDEX IF NOT EXISTS operation_proc_tech_idx ON mnf_operation.operation (id_proc_tech, orderby);
CREATE INDEX IF NOT EXISTS operation_type_idx ON mnf_operation.operation (id_type);
