#pragma once

#include "dialog.h"
#include "dataset.h"

#include <optional>

class QLineEdit;
class QPushButton;

namespace ui {
class LookupBox;
}

// "Ведение (7)": creates (Tag 1) or changes (Tag 2) one item of the goods list. The list
// Form3 fills the boxes, opens the chooser lists and shows it; saving writes the item,
// refreshes the shared goods list (keeping its sort) and closes.
class Form7 : public ui::Dialog
{
    Q_OBJECT

public:
    explicit Form7(QWidget *parent = nullptr);

    // The item a change (Tag 2) writes to.
    int itemId = 0;

    QLineEdit *Edit1 = nullptr; // "Наименование"
    QLineEdit *Edit2 = nullptr; // "Расх. МТР"
    QLineEdit *Edit3 = nullptr; // "Длина (мм)"
    QLineEdit *Edit4 = nullptr; // "Толщина (мм)"
    QLineEdit *Edit5 = nullptr; // "Расх. краски"
    QLineEdit *Edit6 = nullptr; // "Масса"
    ui::LookupBox *combo_nomenclature = nullptr;
    ui::LookupBox *cb_operation_state = nullptr; // item types
    ui::LookupBox *cb_msm = nullptr;

    QPushButton *saveButton() const { return m_save; }

    // The chooser lists: nomenclature kinds, item types, units.
    Dataset nomenclatureList;
    Dataset typeList;
    Dataset msmList;

    void clearBoxes();
    // Opens the three chooser lists (the type chooser keeps its last choice) / closes them.
    void openLists();
    void closeLists();

    // The item type chooser. Type keys include -1 ("Готовое изделие"), which the chooser's
    // own key cannot stand for, so the type goes through these.
    std::optional<int> typeKey() const;
    void setTypeKey(std::optional<int> key);

    // Paint flag of a "Расх. краски" text: set when the text is not empty and its number,
    // in statement form with the separator `delim`, is above 0.
    static bool paintedFrom(const QString &ralConsText, const QString &delim);

    void Button1Click();

protected:
    void activated() override;
    void closed() override;

private:
    QPushButton *m_save = nullptr;
    std::optional<int> m_lastType;
};
