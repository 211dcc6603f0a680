-- An operation saved without a result keeps -1; the operation lists join the results with an
-- inner join, so -1 needs a row of its own or such an operation would vanish from its process
-- while its price still counts in the process total.
INSERT INTO mnf_operation.operation_state (id, s_caption) VALUES (-1, 'Не задан')
ON CONFLICT (id) DO NOTHING;
