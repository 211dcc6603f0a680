#pragma once

#include "dataset.h"
#include "documentdialog.h"
#include "itempick.h"
#include "modes.h"

#include <QString>

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace ui {
class Grid;
}

// "Список операций (33)": one technological process — its name, product and source material —
// with its operations (shared `operation`) and their total price, a document on the document
// base. Tag 1 is a new process, 11 a new process of the item the process list was opened for,
// 0 a saved one. Operations can be added, changed and deleted (through Form10) once the
// process is saved: until then the document is locked. The header is the document base's:
// "Сохранить" writes it (an update only while nobody else changed the process meanwhile).
class Form33 : public DocumentDialog, public ItemPickReceiver
{
    Q_OBJECT

public:
    explicit Form33(QWidget *parent = nullptr);

    QLineEdit *Edit3;   // "Наименование ТП:"
    QLineEdit *Edit2;   // "Изделие:" (read-only, filled by the product picker)
    QLineEdit *Edit4;   // "Исходный ТМЦ:" (read-only, filled by the material picker)
    QLabel *full_price; // "Итого:"
    QLineEdit *Edit1;   // the text box of the bottom bar (the base's)

    int ProductId = 0;
    int ProcessId = 0; // 0 while the process is new
    int MaterialId = 0;
    // The three texts as last saved, to tell whether anything changed.
    QString savedMaterial;
    QString savedName;
    QString savedProduct;

    // Sum of the operations' prices of the process (parameter id_pt).
    Dataset fullPrice;

    QGroupBox *header() const { return m_header; }
    QPushButton *saveButton() const { return m_save; }
    QPushButton *productButton() const { return m_productPick; }
    QPushButton *materialButton() const { return m_materialPick; }
    QPushButton *saveExitButton() const { return m_saveExit; }
    QPushButton *cancelButton() const { return m_cancel; }

    // The process list's "Добавить": an empty new process; forItem (the list opened for one
    // item) starts it with that item as its product.
    void prepareNew(bool forItem, int itemId, const QString &itemName);
    // The process list's "Изменить": the process of the list's current row.
    void prepareChange(const Dataset &process);
    // Closes the operations and the total after the dialog has returned.
    void closeLists();

    // "Сохранить": true when the process was written.
    bool save();

    void itemPicked(int mode, const ItemPick &pick) override;

protected:
    void addLine() override;
    void changeLine() override;
    void linesChanged() override;
    void lockChanged(bool locked) override;
    bool maySaveHeader() override;
    void headerSaved(bool wasNew) override;
    void documentOpened() override;

private:
    void pickProduct();
    void pickMaterial();
    void pickFromGoodsList(PickerMode mode, const QString &statement);
    void showTotal();

    QGroupBox *m_header = nullptr;
    QPushButton *m_save;
    QPushButton *m_productPick;
    QPushButton *m_materialPick;
    QPushButton *m_saveExit;
    QPushButton *m_cancel;
};
