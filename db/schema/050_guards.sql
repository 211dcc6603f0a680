-- Reference rows that other rows still use are not deleted; the server answers with a message
-- naming the table that uses the row. (Many reference columns hold 0 for "none", so these are
-- checks on delete rather than foreign keys.)

CREATE OR REPLACE TRIGGER department_0_placeholder
    BEFORE DELETE ON cmn_department.department
    FOR EACH ROW EXECUTE FUNCTION public.refuse_placeholder_delete();
CREATE OR REPLACE TRIGGER department_in_use
    BEFORE DELETE ON cmn_department.department
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'cmn_department.department', 'id_parent', '',
        'hrms_staffpos.staffpos', 'id_department', '',
        'cmn_contractor.person', 'id_department', '',
        'cmn_inventory_items.nomenclature', 'id_department', '',
        'stk_stocks.stock', 'id_stock', '',
        'stk_stocks.stock_in', 'id_department', '',
        -- finished-goods receipts name their producing department as the source
        'stk_stocks.stock_in', 'id_jur_pers',
            'EXISTS (SELECT 1 FROM cmn_department.department w WHERE w.id = r.id_department AND w."type" IN (0, 1))',
        'stk_stocks.spec_out', 'id_stock', '');

CREATE OR REPLACE TRIGGER staffpos_in_use
    BEFORE DELETE ON hrms_staffpos.staffpos
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'cmn_contractor.person', 'id_staffpos', '');

CREATE OR REPLACE TRIGGER roles_in_use
    BEFORE DELETE ON adm_role.roles
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'cmn_contractor.person', 'id_role', '');

CREATE OR REPLACE TRIGGER person_in_use
    BEFORE DELETE ON cmn_contractor.person
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'adm_user.users', 'id_person', '',
        'mnf_app.app_doc', 'id_person', '',
        'stk_purchase.purchase_doc', 'id_person', '',
        'stk_stocks.stock_out', 'id_person', '',
        'accounts_dep.smena', 'w_id', '',
        'accounts_dep.h_tabel', 'w_id', '',
        'accounts_dep.person_temp', 'id_person', '',
        'accounts_dep.fatigue', 'id_p', '');

CREATE OR REPLACE TRIGGER jur_person_in_use
    BEFORE DELETE ON cmn_contractor.jur_person
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'mnf_app.app_doc', 'id_jur_person', '',
        'stk_purchase.purchase_doc', 'id_jur_person', '',
        'stk_stocks.stock_out', 'id_jur_pers', '',
        -- purchase receipts go to raw-material warehouses only
        'stk_stocks.stock_in', 'id_jur_pers',
            'EXISTS (SELECT 1 FROM cmn_department.department w WHERE w.id = r.id_department AND w."type" = 2)');

CREATE OR REPLACE TRIGGER nomenclature_in_use
    BEFORE DELETE ON cmn_inventory_items.nomenclature
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'cmn_inventory_items.inventory_items', 'id_nom', '');

CREATE OR REPLACE TRIGGER inventory_items_0_placeholder
    BEFORE DELETE ON cmn_inventory_items.inventory_items
    FOR EACH ROW EXECUTE FUNCTION public.refuse_placeholder_delete();
CREATE OR REPLACE TRIGGER inventory_items_in_use
    BEFORE DELETE ON cmn_inventory_items.inventory_items
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'mnf_proc_tech.proc_tech', 'id_inventory_items', '',
        'mnf_proc_tech.proc_tech', 'id_gds', '',
        'mnf_app.app_spec', 'id_ii', '',
        'mnf_app.app_spec', 'id_ral', '',
        'mnf_app.app_spec', 'id_gds', '',
        'stk_stocks.stock', 'id_ii', '',
        'stk_stocks.stock', 'id_ral', '',
        'stk_stocks.spec_in', 'id_gds', '',
        'stk_stocks.spec_out', 'id_gds', '',
        'stk_purchase.purchase_spec', 'id_gds', '',
        'accounts_dep.smena', 'i_id', '');

CREATE OR REPLACE TRIGGER operation_type_in_use
    BEFORE DELETE ON mnf_operation.operation_type
    FOR EACH ROW EXECUTE FUNCTION public.refuse_delete_if_used(
        'mnf_operation.operation', 'id_type', '');
