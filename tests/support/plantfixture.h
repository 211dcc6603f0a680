/*
 * Inserts a small plant into a TestDatabase in the order its rows depend on each other:
 * departments, then a staff position and a role, then the worker who needs both, the customer,
 * three inventory items, the product's process, two operation types with one operation each, and
 * finally the order, its line and the line's shipment counter. Every insert ends in "returning
 * id", and the returned ids are kept in the public fields so tests and derived fixtures can refer
 * to these rows. Nothing is removed here; the rows go away when the test database is dropped.
 */
#pragma once

#include "testdb.h"

#include <QString>
#include <QVariant>

// A small plant inserted the way the reference screens insert it: one shop and one warehouse of
// each kind, a worker, a customer, a material, a paint, a product with a two-operation process
// (the second is painting) and one order with one painted line and its shipment counter.
struct PlantFixture
{
    // Row ids returned by the constructor's inserts; they stay zero until it has run.
    int shop = 0, rawStore = 0, fgStore = 0;
    int worker = 0, customer = 0;
    qlonglong material = 0, paint = 0, product = 0;
    qlonglong process = 0;
    int cutOp = 0, paintOp = 0;
    // The order and its only line; the line is 10 pieces at price 1500 with cost_price 0, which
    // OrdersFixture later raises to 1000.
    int order = 0, line = 0;

    explicit PlantFixture(TestDatabase &db)
    {
        // Runs one statement through scalar and converts its first column to a number; because
        // each insert below ends in "returning id", that column is the new row's id. The int
        // fields take the qlonglong result by narrowing.
        auto id = [&db](const QString &sql) { return db.scalar(sql).toLongLong(); };
        shop = id("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                  " VALUES('Цех' ,'', 0, -1,'') returning id");
        rawStore = id("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                      " VALUES('Склад сырья' ,'', 0, 2,'Склад сырья') returning id");
        fgStore = id("insert into cmn_department.department(s_caption, s_description, id_parent, type, s_type)"
                     " VALUES('Склад ГП' ,'', 0, 0,'Склад ГП') returning id");
        // The staff position points at the shop, so the shop has to exist first; pos and role stay
        // local because only the worker refers to them.
        const qlonglong pos = id(QStringLiteral("insert into hrms_staffpos.staffpos(s_caption, s_description, id_department)"
                                                " VALUES('Сварщик' ,'', %1) returning id").arg(shop));
        const qlonglong role = id("INSERT INTO adm_role.roles(s_name, s_caption, d_begin, b_active)"
                                  " VALUES('worker', 'Рабочий', now()::t_date, 1::t_boolean) returning id");
        // The three args fill %1, %2 and %3 in that order, so the worker gets the position, the
        // shop as department and the role.
        worker = id(QStringLiteral("INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name,"
                                   " id_staffpos, id_department, id_role)VALUES('Орлов Пётр Ильич', 'Орлов', 'Пётр', 'Ильич',"
                                   " %1, %2, %3) returning id").arg(pos).arg(shop).arg(role));
        customer = id("INSERT INTO cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn)"
                      "VALUES('Заря','ООО «Заря»' ,'1027700000000', '7700000000') returning id");
        material = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width, thick, ral,"
                      " id_msm, ral_cons,massa_kg)VALUES('Лист 1,5 мм' , 0, 0, 0, 0, 0, 0::t_boolean, 1, 0, 1) returning id");
        paint = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width, thick, ral,"
                   " id_msm, ral_cons,massa_kg)VALUES('RAL 7035' , 7, 0, 3, 0, 0, 0::t_boolean, 1, 0, 1) returning id");
        product = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa,id_type, width, thick, ral,"
                     " id_msm, ral_cons,massa_kg)VALUES('Полка П-800' , 0, 2.5, -1, 800, 2, 1::t_boolean, 4, 0.4, 6)"
                     " returning id");
        // The process ties the product (id_inventory_items) to the material (id_gds).
        process = id(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)"
                                    "VALUES('ТП полки' ,%1 ,%2) returning id").arg(product).arg(material));
        const qlonglong cut = id("insert into mnf_operation.operation_type(s_caption, s_description)"
                                 "VALUES('Резка' ,'') returning id");
        const qlonglong painting = id("insert into mnf_operation.operation_type(s_caption, s_description)"
                                      "VALUES('Покраска' ,'') returning id");
        // The cutting operation comes first (orderby 1, id_state 1, price 12.5). The painting one
        // is second (orderby 2, id_state 0, price 20). Both point at the product and at this
        // process.
        cutOp = id(QStringLiteral("INSERT INTO mnf_operation.operation(id_type, id_state, price, id_inventory_items,"
                                  " id_proc_tech, orderby)VALUES(%1,1 ,12.5, %2, %3, 1) returning id")
                       .arg(cut).arg(product).arg(process));
        paintOp = id(QStringLiteral("INSERT INTO mnf_operation.operation(id_type, id_state, price, id_inventory_items,"
                                    " id_proc_tech, orderby)VALUES(%1,0 ,20, %2, %3, 2) returning id")
                         .arg(painting).arg(product).arg(process));
        // The date literals are written day first; they parse as intended only because every test
        // database is created with datestyle 'ISO, DMY'.
        order = id(QStringLiteral("INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)"
                                  "VALUES(%1, %2, '18.03.2024', '25.03.2024') returning id").arg(customer).arg(worker));
        // The line uses the product, the order, the paint as its colour (id_ral) and the material
        // as id_gds.
        line = id(QStringLiteral("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price,"
                                 " master_id)VALUES(%1, 10, %2, %3,%4, 1500, 0,0) returning id")
                      .arg(product).arg(order).arg(paint).arg(material));
        // The shipment counter repeats the line's product, order, colour and count of 10, so line
        // and counter agree.
        db.exec(QStringLiteral("INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt)VALUES(%1, %2, %3, 10)")
                    .arg(product).arg(order).arg(paint));
    }
};
