#pragma once

#include <QElapsedTimer>
#include <QString>
#include <cstdio>
#include <libpq-fe.h>

// The bare libpq denominators of the benchmarks, on a connection the benchmark already has.

// Fetches the whole result as text in one PQexec, every value touched as any client has to;
// milliseconds, or -1 (with the server's message on stderr) when the statement fails.
inline double bareLibpqFetch(PGconn *conn, const QString &statement)
{
    QElapsedTimer t;
    t.start();
    PGresult *r = PQexec(conn, statement.toUtf8().constData());
    if (PQresultStatus(r) != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
        PQclear(r);
        return -1;
    }
    size_t bytes = 0;
    const int n = PQntuples(r), m = PQnfields(r);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < m; ++j)
            bytes += size_t(PQgetlength(r, i, j)) + size_t(*PQgetvalue(r, i, j) != 0);
    PQclear(r);
    if (bytes == 0)
        std::printf("(empty result)\n");
    return t.nsecsElapsed() / 1e6;
}

// Size of the statement's rows as COPY text, in MiB; -1 when the statement fails.
inline double copyTextMiB(PGconn *conn, const QString &statement)
{
    PGresult *r = PQexec(conn, QStringLiteral("copy (%1) to stdout").arg(statement).toUtf8().constData());
    const bool copying = PQresultStatus(r) == PGRES_COPY_OUT;
    PQclear(r);
    if (!copying) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(conn));
        return -1;
    }
    double bytes = 0;
    char *buffer = nullptr;
    int len = 0;
    while ((len = PQgetCopyData(conn, &buffer, 0)) > 0) {
        bytes += len;
        PQfreemem(buffer);
    }
    while ((r = PQgetResult(conn)) != nullptr)
        PQclear(r);
    return bytes / (1024.0 * 1024.0);
}
