#pragma once

#include "dialog.h"

#include <QString>

class Dataset;
class QLineEdit;
class QPushButton;

// The text of a box as it is stored: trimmed, and an empty text rather than NULL.
QString typedText(const QLineEdit *box);
// The same for a text that is not in a box.
QString storedText(const QString &text);

// The editor of one reference row. "Записать" (the default button) checks that the required
// boxes are filled ("Все поля должны быть заполнены!" otherwise, nothing written), writes the
// row in one transaction, refreshes the list it belongs to (when one is set) and closes. The
// cancel button closes without writing.
//
// A screen builds its group of fields, puts saveButton() and closeButton() into its bottom
// bar, and implements complete() and write().
class EditDialog : public ui::Dialog
{
    Q_OBJECT

public:
    explicit EditDialog(const QString &cancelText = QStringLiteral("Отмена"), QWidget *parent = nullptr);

    QPushButton *saveButton() const { return m_save; }
    QPushButton *closeButton() const { return m_cancel; }

    // The list refreshed after a successful write (null: the opener refreshes it).
    void setRefreshedList(Dataset *list) { m_list = list; }

    // "Записать".
    void saveClicked();

protected:
    // True when every required box is filled.
    virtual bool complete() const = 0;
    // Runs the insert or update; called inside the action's transaction.
    virtual void write() = 0;

private:
    QPushButton *m_save;
    QPushButton *m_cancel;
    Dataset *m_list = nullptr;
};
