#include "versionguard.h"

#include "datamodule6.h"
#include "transaction.h"

VersionVerdict checkVersion(DataModule6 &dm, const BuildStamp &build)
{
    Dataset &ver = dm.ver;
    ver.close();
    ver.open();
    ver.first();
    dm.delim = ver.field(QStringLiteral("delim")).asString();
    const bool empty = ver.isEmpty();
    const BuildStamp seen{ver.field(QStringLiteral("d")).asInteger(), ver.field(QStringLiteral("t")).asInteger()};
    if (empty || seen < build) {
        // Raise the stamp in one statement each, so that two clients starting at once never
        // lower it: the row only moves forward.
        Transaction tx(dm.ADO_DB);
        if (empty) {
            dm.cmd_all.setText(QStringLiteral("INSERT INTO ver (d, t) SELECT :d, :t WHERE NOT EXISTS (SELECT 1 FROM ver)"));
            dm.cmd_all.setParam(QStringLiteral("d"), build.date);
            dm.cmd_all.setParam(QStringLiteral("t"), build.time);
            dm.cmd_all.exec();
        }
        dm.cmd_all.setText(QStringLiteral("UPDATE ver SET d = :d, t = :t WHERE d < :d OR (d = :d AND t < :t)"));
        dm.cmd_all.setParam(QStringLiteral("d"), build.date);
        dm.cmd_all.setParam(QStringLiteral("t"), build.time);
        dm.cmd_all.exec();
        tx.commit();
    }
    ver.close();
    ver.open();
    ver.first();
    if (empty)
        dm.delim = ver.field(QStringLiteral("delim")).asString();
    const BuildStamp now{ver.field(QStringLiteral("d")).asInteger(), ver.field(QStringLiteral("t")).asInteger()};
    ver.close();
    return build < now ? VersionVerdict::Refused : VersionVerdict::Accepted;
}
