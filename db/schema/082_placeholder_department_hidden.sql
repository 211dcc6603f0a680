-- The placeholder department 0 exists for the lists' inner joins; it is no department of the
-- plant and must not be offered for editing in the departments list, which lists rows whose
-- parent is found in cmn_department.v_department. A parent of -1 is found there for no row.
UPDATE cmn_department.department SET id_parent = -1 WHERE id = 0 AND id_parent = 0;
