#pragma once

// Statements of the production-order screens (order list, header, lines, new line) and of
// current production. Values always go in as bound ":name" parameters.

namespace orders::sql {

// ---- order list

// Lines of an order that have left state 0; an order with any cannot be deleted.
inline constexpr const char *cnt_order_in = "select count(as2.id) as cnt\n"
                                            "from mnf_app.app_spec as2 \n"
                                            "where as2.id_app_doc  = :id_app_doc and as2.state !=0 ";

// Its lines and their shipment counters go with the header (cascade).
inline constexpr const char *deleteOrder = "delete from mnf_app.app_doc where id=:id";

// The order row taken for the whole of an action that checks the order's lines and then
// writes or deletes them; a second client doing the same waits until the first has finished.
inline constexpr const char *lockOrder = "SELECT id FROM mnf_app.app_doc WHERE id=:id FOR UPDATE";

// ---- order header

inline constexpr const char *insertOrder =
    "INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)VALUES(:id_jur_person, :id_person, :d_mnf, "
    ":d_out) RETURNING id";
inline constexpr const char *updateOrder = "UPDATE mnf_app.app_doc SET id_jur_person=:id_jur_person, "
                                           "id_person=:id_person, d_mnf=:d_mnf, d_out=:d_out where id=:id";

// ---- lines of one order, grouped by product, colour, price and cost

inline constexpr const char *app_spec =
    "select ad.id as id_app_doc, jp.s_full_caption, m.s_identification as msm_s_caption, ii.marka as ii_s_caption, "
    "ii1.marka as ral_s_code,p.s_caption as p_s_caption, as1.price,  \n"
    "sum(as1.done) as done,sum(cnt) as cnt, min(as1.state) as state,\n"
    "(select sum(s.count) from stk_stocks.stock s where s.id_ii=as1.id_ii and s.id_ral=as1.id_ral) as stk_cnt, "
    "ad.d_out, (as1.cost_price*1.2)::t_money as cost_price, as1.id_ii,\n"
    "case \n"
    "when min(as1.state)=3 then 1 \n"
    "else 0 end as b_state,\n"
    "case \n"
    "when min(as1.state)=0 then 'Оформление' \n"
    "when min(as1.state)=1 then 'Склад' \n"
    "when min(as1.state)=2 then 'Пр-во' \n"
    "when min(as1.state)=3 then 'Готово' \n"
    "when min(as1.state)=4 then 'Отгрузка' \n"
    "when min(as1.state)=5 then 'Отгружено' \n"
    "else '' end as s_state, ad.id_person, as1.id_ral\n"
    "from mnf_app.app_spec as1,cmn_inventory_items.inventory_items ii, cmn_msm.msm m, mnf_app.app_doc ad, "
    "cmn_contractor.jur_person jp,cmn_inventory_items.inventory_items ii1, cmn_contractor.person p\n"
    "where as1.id_ii = ii.id and m.id = ii.id_msm and ad.id =as1.id_app_doc\n"
    "and jp.id = ad.id_jur_person and as1.id_ral = ii1.id and ad.id_person = p.id and as1.id_app_doc=:id_app_doc\n"
    "group by jp.s_full_caption, m.s_identification, ii.marka, ii1.marka, as1.id_ii,as1.id_ral,ad.id_person,ad.d_out, "
    "as1.price, ad.id, as1.cost_price, as1.id_ii,p.s_caption\n"
    "order by ii.marka,ad.id ";

// The largest state of the lines of one product and colour of an order.
inline constexpr const char *in_work = "select max(as1.state) as state from mnf_app.app_spec as1 where as1.id_ii = "
                                       ":id_ii and as1.id_ral=:id_ral and as1.id_app_doc=:id_app_doc";

// The shipment counter of the product and colour goes with its last line (trigger).
inline constexpr const char *deleteLineGroup =
    "delete from  mnf_app.app_spec where id_ii=:id_ii and id_ral=:id_ral and id_app_doc=:id_app_doc";

// ---- new line

inline constexpr const char *cnt_ii = "SELECT count(*) as cnt FROM mnf_app.app_spec as1 where id_ii =:id_ii and "
                                      "as1.id_app_doc = :id_app_doc and as1.id_ral = :id_ral";

// Colours: items of type 3, without the placeholder 0.
inline constexpr const char *ral = "select ii.id, ii.marka as s_code from cmn_inventory_items.inventory_items ii "
                                   "where ii.id_type =3 and id<>0  order by s_code";

// cost_price includes 20 % tax (shown and compared), cost_price_20 is the stored cost without it.
inline constexpr const char *cost_price =
    "select (ii.cost_price*1.2)::t_money as cost_price,(ii.cost_price)::t_money as cost_price_20 from "
    "cmn_inventory_items.inventory_items ii\n"
    "where ii.id=:id_ii";

inline constexpr const char *insertLine =
    "INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price, master_id)VALUES(:id_ii, "
    ":cnt, :id_app_doc, :id_ral,:id_gds, :price, :cost_price,0)";
inline constexpr const char *insertShipCounter =
    "INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt)VALUES(:id_ii, :id_app_doc, :id_ral, :cnt)";

// The goods list as the product picker of a new line (the picker filters it to "tp_cnt>0").
inline constexpr const char *productPick =
    "select ii.*, (CASE ii.ral WHEN true THEN 'Да' END) as s_ral, it.s_caption as s_type, n.s_caption as s_nom, "
    "s_identification, (select count(pt.id) from  mnf_proc_tech.proc_tech pt where pt.id_inventory_items = ii.id) as "
    "tp_cnt,pt2.id_gds, ii2.marka as s_caption_gds from cmn_inventory_items.inventory_items ii left join "
    "cmn_inventory_items.ii_type it on ii.id_type = it.id left join cmn_inventory_items.nomenclature n on ii.id_nom = "
    "n.id left join  cmn_msm.msm m on m.id = ii.id_msm left join mnf_proc_tech.proc_tech pt2 on "
    "ii.id=pt2.id_inventory_items left join cmn_inventory_items.inventory_items ii2 on ii2.id=pt2.id_gds where "
    "ii.id_type <> 0 and ii.id <> 0 order by ii.marka";
inline constexpr const char *productPickFilter = "tp_cnt>0";

// ---- current production: lines still waiting for material, per state, product and colour

inline constexpr const char *currentProduction =
    "select sum(sum_all )as sum_all, state, \n"
    "case \n"
    "when state=0 then 'Оформление' \n"
    "when state=1 then 'Склад' \n"
    "when state=2 then 'Пр-во' \n"
    "when state=3 then 'Готово' \n"
    "when state=4 then 'Отгрузка' \n"
    "when state=5 then 'Отгружено' \n"
    "else '' end as s_state, \n"
    "sum(cnt_done) as cnt_done, sum(done) as done, id_ii, ii_s_caption, msm_s_caption, \n"
    "gds_s_caption, ral_s_caption, sum(gds_need) as gds_need, stk_gds, vas.id_ral\n"
    " from mnf_app.v_app_spec vas where cnt_done >0 and (state=0 or (state=1 and accept=false))\n"
    " group by state, id_ii, ii_s_caption, msm_s_caption, gds_s_caption, ral_s_caption, stk_gds, vas.id_ral \n"
    "order by ii_s_caption ";

} // namespace orders::sql
