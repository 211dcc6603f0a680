-- What the plant's users may do: exactly what the client needs, through the group role
-- orvane_users. Tables the client only reads get SELECT; the tables that "Очистить базу"
-- empties also get TRUNCATE.

DO $$
DECLARE
    s text;
BEGIN
    FOREACH s IN ARRAY ARRAY['adm_role', 'adm_user', 'hrms_staffpos', 'cmn_department', 'cmn_contractor',
                             'cmn_msm', 'cmn_inventory_items', 'cmn_classifier', 'mnf_operation',
                             'mnf_proc_tech', 'mnf_app', 'mnf_doc', 'stk_purchase', 'stk_stocks',
                             'accounts_dep']
    LOOP
        EXECUTE format('GRANT USAGE ON SCHEMA %I TO orvane_users', s);
        EXECUTE format('GRANT SELECT ON ALL TABLES IN SCHEMA %I TO orvane_users', s);
        EXECUTE format('GRANT USAGE, SELECT ON ALL SEQUENCES IN SCHEMA %I TO orvane_users', s);
    END LOOP;
END
$$;

GRANT SELECT, INSERT, UPDATE ON adm_role.roles TO orvane_users;
GRANT SELECT, INSERT, UPDATE, DELETE ON
    hrms_staffpos.staffpos,
    cmn_department.department,
    cmn_contractor.person,
    cmn_contractor.jur_person,
    cmn_inventory_items.nomenclature,
    cmn_inventory_items.inventory_items,
    mnf_operation.operation_type,
    mnf_operation.operation,
    mnf_proc_tech.proc_tech
TO orvane_users;

GRANT SELECT, INSERT, UPDATE, DELETE, TRUNCATE ON
    mnf_app.app_doc,
    mnf_app.app_spec,
    mnf_app.app_spec_ship,
    mnf_proc_tech.tp_operation,
    stk_purchase.purchase_doc,
    stk_purchase.purchase_spec,
    stk_stocks.stock,
    stk_stocks.stock_in,
    stk_stocks.spec_in,
    stk_stocks.stock_out,
    stk_stocks.spec_out,
    accounts_dep.smena,
    accounts_dep.h_tabel,
    accounts_dep.person_temp
TO orvane_users;
-- The movement log is written by the server only.
GRANT SELECT, TRUNCATE ON stk_stocks.stk_move TO orvane_users;

GRANT SELECT, INSERT, UPDATE ON public.ver TO orvane_users;
GRANT SELECT ON public.schema_version TO orvane_users;

REVOKE ALL ON FUNCTION stk_stocks.stock_log_move() FROM PUBLIC;
GRANT EXECUTE ON FUNCTION
    public.truncate_tables(text),
    mnf_app.ins_app_spec(numeric, numeric, numeric, numeric, numeric, numeric, numeric),
    stk_purchase.ins_purch_doc(numeric, date),
    accounts_dep.smena__accept_row_hwo(integer),
    accounts_dep.divide_between_person(integer),
    accounts_dep.get_doc_item_caption_by_smena(numeric),
    accounts_dep.refresh_timesheet_day(integer, integer, date)
TO orvane_users;
