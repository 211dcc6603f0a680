-- Rows the program cannot work without.

-- The "none" rows: lists join colours and warehouses with inner joins.
INSERT INTO cmn_department.department (id, s_caption, s_description, id_parent, "type", s_type)
VALUES (0, '', 'Служебная запись: подразделение не указано', 0, -2, '')
ON CONFLICT (id) DO NOTHING;

-- Units of measure; finished-goods receipts store every line in unit 4 (pieces).
INSERT INTO cmn_msm.msm (id, s_code, s_caption, s_identification, n_round) VALUES
    (1, '166', 'Килограмм',        'кг',  3),
    (2, '006', 'Метр',             'м',   3),
    (3, '112', 'Литр',             'л',   3),
    (4, '796', 'Штука',            'шт',  0),
    (5, '055', 'Квадратный метр',  'м2',  3),
    (6, '168', 'Тонна',            'т',   3),
    (7, '839', 'Комплект',         'компл', 0)
ON CONFLICT (id) DO NOTHING;

-- Item types. The process editor offers as products every type but 0, as materials every type
-- but -1 (or, for a process started from an item's own list, every type but 1 and 3); colours
-- are items of type 3.
INSERT INTO cmn_inventory_items.ii_type (id, s_caption) VALUES
    (-1, 'Готовое изделие'),
    (0,  'Материал'),
    (1,  'Заготовка'),
    (3,  'Краска')
ON CONFLICT (id) DO NOTHING;

-- Results of an operation.
INSERT INTO mnf_operation.operation_state (id, s_caption) VALUES
    (0, 'Готовая продукция'),
    (1, 'Заготовки')
ON CONFLICT (id) DO NOTHING;

-- Nomenclature kind 7 holds the paints: the material-needs screen confirms a line's issue
-- through its material row and leaves the paint row alone.
INSERT INTO cmn_inventory_items.nomenclature (id, s_caption, id_department)
VALUES (7, 'Лакокрасочные материалы', 0)
ON CONFLICT (id) DO NOTHING;
DO $$
BEGIN
    IF (SELECT last_value FROM cmn_inventory_items.nomenclature_id_seq) < 7 THEN
        PERFORM setval('cmn_inventory_items.nomenclature_id_seq', 7);
    END IF;
END
$$;

-- The "no colour" item: order, shipment and journal lines without paint refer to it.
INSERT INTO cmn_inventory_items.inventory_items
    (id, marka, id_nom, id_type, id_msm, massa, massa_kg, width, thick, ral_cons, cost_price)
VALUES (0, '', 0, 3, 4, 0, 0, 0, 0, 0, 0)
ON CONFLICT (id) DO NOTHING;

-- The fixed account's login.
INSERT INTO adm_user.users (s_name, s_caption, d_registered, b_active, id_person)
VALUES ('sys', 'Системная учётная запись', current_date, true, NULL)
ON CONFLICT (s_name) DO NOTHING;

-- The shared row of the version guard: no client seen yet, point as decimal separator.
INSERT INTO public.ver (d, t, delim)
SELECT 0, 0, '.'
WHERE NOT EXISTS (SELECT 1 FROM public.ver);
