#pragma once

#include "command.h"
#include "connection.h"
#include "dataset.h"

#include <QObject>
#include <QString>

// The program's one data container: the connection, the scratch query and commands, the
// decimal separator for statement texts, and the lists several screens share. Screens open
// and close the shared lists they show.
class DataModule6 : public QObject
{
    Q_OBJECT

public:
    explicit DataModule6(QObject *parent = nullptr);
    ~DataModule6() override;

    // The module every screen reaches; set by the constructor, cleared by the destructor.
    static DataModule6 *instance();

    // Opens the start-up connection with the fixed account; false (with ADO_DB.lastError())
    // when the server refuses it.
    bool connectFixedAccount(const ConnectionTarget &target);

    // A number text in statement form with this module's `delim`.
    QString NormalizeDecimal(const QString &text) const;

    Connection ADO_DB;

    Dataset Control;      // scratch query
    Command cmd_all;      // scratch command
    Command DelSmena;     // second scratch command (shop floor)
    Command H_Tabel_ins;  // scratch command (timesheets, order board)
    QString delim;        // from ver.delim by every version check; empty until the first

    // Reference data
    Dataset workers;
    Dataset department;
    Dataset staffpos;
    Dataset role;
    Dataset jur_person;
    Dataset nomenclature;
    Dataset inventory_items;
    Dataset msm;
    Dataset user;
    Dataset ver;
    // Technology
    Dataset operation_type;
    Dataset proc_tech;
    Dataset operation;
    // Orders and stock
    Dataset app_doc;
    Dataset app_spec;
    Dataset stock;
    Dataset stock_in;
    Dataset spec_out;
    // Shop floor
    Dataset Smena1;
    Dataset Smena2;
    Dataset Smena3;
    Dataset Smena4;
    Dataset H_Tabel_1;
    Dataset H_Tabel_2;
    Dataset H_Tabel_3;

    // The statement a shared list was created with (pickers that swap a statement put it back).
    static QString statementOf(const QString &datasetName);
};
