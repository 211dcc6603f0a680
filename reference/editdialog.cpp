/*
 * Runs the save and cancel flow shared by the reference editors. Save checks complete(), runs
 * write() in a transaction on the shared connection, refreshes the bound list and accepts; cancel
 * rejects. Also holds the text form the editors store.
 */
#include "editdialog.h"

#include "datamodule6.h"
#include "formbuilder.h"
#include "messagebox.h"
#include "transaction.h"

#include <QLineEdit>
#include <QPushButton>

QString storedText(const QString &text)
{
    const QString trimmed = text.trimmed();
    // Trimming can leave a null string; this turns it into an empty literal, so the value is not
    // bound as NULL.
    return trimmed.isNull() ? QStringLiteral("") : trimmed;
}

QString typedText(const QLineEdit *box)
{
    return storedText(box->text());
}

EditDialog::EditDialog(const QString &cancelText, QWidget *parent)
    : ui::Dialog(parent),
      m_save(ui::button(QStringLiteral("Записать"), QStringLiteral("Button1"))),
      m_cancel(ui::button(cancelText, QStringLiteral("Button2")))
{
    setDefaultButton(m_save);
    setCancelButton(m_cancel);
    connect(m_save, &QPushButton::clicked, this, &EditDialog::saveClicked);
    connect(m_cancel, &QPushButton::clicked, this, &QDialog::reject);
}

void EditDialog::saveClicked()
{
    if (!complete()) {
        ui::MessageBox::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    // The Transaction is local to the block, so commit() is reached only after write() returns.
    // When the guarded block fails, written is false and the dialog stays open.
    const bool written = ui::runGuarded([this] {
        Transaction transaction(DataModule6::instance()->ADO_DB);
        write();
        transaction.commit();
    });
    if (!written)
        return;
    // The row is stored: the dialog closes even if the list cannot be read back.
    if (m_list)
        ui::runGuarded([this] { m_list->refresh(); });
    accept();
}
