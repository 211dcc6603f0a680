#pragma once

#include "plantfixture.h"

#include "datamodule6.h"
#include "form41_orders.h"
#include "form42_order_lines.h"
#include "form43_order_header.h"
#include "form44_order_line.h"
#include "form46_current_production.h"
#include "grid.h"
#include "programfixture.h"
#include "screens.h"
#include "testkit.h"

#include <QPushButton>
#include <functional>

// The small plant of the schema tests (one order holding the painted product "Полка П-800" in
// "RAL 7035", 10 pieces at 1500), and beside it: a second paint "RAL 5015", a product that
// needs no paint ("Рама Р-1", with a process, cost 300) and one without a process, a sales
// employee and a second customer. The painted product costs 1000 (1200 with tax).
struct OrdersFixture : PlantFixture
{
    int seller = 0, customer2 = 0;
    qlonglong paint2 = 0, plain = 0, noProcess = 0;

    explicit OrdersFixture(TestDatabase &db)
        : PlantFixture(db)
    {
        auto id = [&db](const QString &sql) { return db.scalar(sql).toLongLong(); };
        seller = int(id(QStringLiteral("INSERT INTO cmn_contractor.person (s_caption, s_second_name, s_first_name, s_third_name,"
                                       " id_staffpos, id_department, id_role) select 'Белова Анна Владимировна', 'Белова',"
                                       " 'Анна', 'Владимировна', id_staffpos, id_department, id_role from"
                                       " cmn_contractor.person where id=%1 returning id").arg(worker)));
        customer2 = int(id("INSERT INTO cmn_contractor.jur_person(s_caption, s_full_caption, s_ogrn, s_inn)"
                           "VALUES('Вектор','АО «Вектор»' ,'', '') returning id"));
        paint2 = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, id_type, id_msm) VALUES('RAL 5015', 7, 3, 1)"
                    " returning id");
        plain = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, massa, id_type, id_msm, ral_cons, cost_price)"
                   " VALUES('Рама Р-1', 0, 4, -1, 4, 0, 300) returning id");
        db.exec(QStringLiteral("insert into mnf_proc_tech.proc_tech(s_caption, id_inventory_items, id_gds)"
                               " VALUES('ТП рамы', %1, %2)").arg(plain).arg(material));
        noProcess = id("insert into cmn_inventory_items.inventory_items(marka, id_nom, id_type, id_msm)"
                       " VALUES('Тумба Т-1', 0, -1, 4) returning id");
        db.exec(QStringLiteral("update cmn_inventory_items.inventory_items set cost_price=1000 where id=%1").arg(product));
        db.exec(QStringLiteral("update mnf_app.app_spec set cost_price=1000 where id=%1").arg(line));
    }

    // Five pieces of the plain product at 900 on an order, with its shipment counter.
    void addPlainLine(TestDatabase &db, int orderId) const
    {
        db.exec(QStringLiteral("INSERT INTO mnf_app.app_spec(id_ii, cnt, id_app_doc, id_ral, id_gds, price, cost_price,"
                               " master_id)VALUES(%1, 5, %2, 0, %3, 900, 300, 0)").arg(plain).arg(orderId).arg(material));
        db.exec(QStringLiteral("INSERT INTO mnf_app.app_spec_ship(id_ii, id_app_doc, id_ral, cnt)VALUES(%1, %2, 0, 5)")
                    .arg(plain).arg(orderId));
    }

    // The order's lines, "product/colour/cnt" in order of product, colour and id.
    static QString linesOf(TestDatabase &db, int orderId)
    {
        return db.scalar(QStringLiteral("select coalesce(string_agg(concat_ws('/', id_ii, id_ral, cnt::float8), ' '"
                                        " order by id_ii, id_ral, id), '') from mnf_app.app_spec where id_app_doc=%1")
                             .arg(orderId))
            .toString();
    }
};

// The production-order screens as the main menu opens them.
namespace orderscreens {

inline Form41 &list() { return *screens::get<Form41>(); }
inline Form42 &lines() { return *screens::get<Form42>(); }
inline Form43 &header() { return *screens::get<Form43>(); }
inline Form44 &line() { return *screens::get<Form44>(); }
inline Form46 &current() { return *screens::get<Form46>(); }

// "Маркетинг" > "Заявки в производство"; `inside` runs in the order list, then it is left.
inline void inList(ui::testing::DialogScript &script, std::function<void(Form41 &)> inside)
{
    openFromMenu<Form41>(script, QStringLiteral("Маркетинг/Заявки в производство"), std::move(inside));
}

// The lines of one order, opened from the order list with a double click.
inline void inLines(ui::testing::DialogScript &script, int orderId, std::function<void(Form42 &)> inside)
{
    script.onNextOpen<Form42>([inside](Form42 &d) {
        inside(d);
        d.exitButton()->click();
    });
    inList(script, [orderId](Form41 &d) {
        if (d.dataset()->locate(QStringLiteral("id"), orderId))
            emit d.grid()->rowDoubleClicked(d.grid()->currentRow());
    });
}

// "Производство" > "Номенклатура".
inline void showCurrent()
{
    triggerMenu(QStringLiteral("Производство/Номенклатура"));
}

} // namespace orderscreens
