/*
 * Builds an ItemPick from the goods list's current row, trimming the text fields and storing the
 * paint flag as 1 or 0.
 */
#include "itempick.h"

#include "dataset.h"

ItemPick ItemPick::fromCurrentRow(const Dataset &items)
{
    ItemPick p;
    p.id = items.field(QStringLiteral("id")).asInteger();
    p.marka = items.field(QStringLiteral("marka")).asString().trimmed();
    p.idMsm = items.field(QStringLiteral("id_msm")).asInteger();
    p.sIdentification = items.field(QStringLiteral("s_identification")).asString().trimmed();
    p.ral = items.field(QStringLiteral("ral")).asBoolean() ? 1 : 0;
    // id_gds is read only when the list has that column; otherwise it stays 0.
    if (items.fieldIndex(QStringLiteral("id_gds")) >= 0)
        p.idGds = items.field(QStringLiteral("id_gds")).asInteger();
    return p;
}
