#pragma once

#include "dataset.h"
#include "editdialog.h"

#include <optional>

class QLineEdit;

namespace ui {
class LookupBox;
}

// "Ведение (7)": creates (Tag 1) or changes (Tag 2) one item of the goods list (Form3). A new
// item keeps the type and the unit chosen last; the list may preset its kind.
class Form7 : public EditDialog
{
    Q_OBJECT

public:
    explicit Form7(QWidget *parent = nullptr);

    QLineEdit *Edit1 = nullptr; // "Наименование"
    QLineEdit *Edit2 = nullptr; // "Расх. МТР"
    QLineEdit *Edit3 = nullptr; // "Длина (мм)"
    QLineEdit *Edit4 = nullptr; // "Толщина (мм)"
    QLineEdit *Edit5 = nullptr; // "Расх. краски"
    QLineEdit *Edit6 = nullptr; // "Масса"
    ui::LookupBox *combo_nomenclature = nullptr;
    ui::LookupBox *cb_operation_state = nullptr; // item types
    ui::LookupBox *cb_msm = nullptr;

    // The chooser lists: nomenclature kinds, item types, units.
    Dataset nomenclatureList;
    Dataset typeList;
    Dataset msmList;

    // The item type chooser. Type keys include -1 ("Готовое изделие"), which the chooser's
    // own key cannot stand for, so the type goes through these.
    std::optional<int> typeKey() const;
    void setTypeKey(std::optional<int> key);

    // Paint flag of a "Расх. краски" text: set when the text is not empty and its number,
    // in statement form with the separator `delim`, is above 0.
    static bool paintedFrom(const QString &ralConsText, const QString &delim);

protected:
    // The three chooser lists; the type chooser keeps its last choice over their reopening.
    void openLists() override;
    void bindExtra(Command &command) override;
    void activated() override;
    void closed() override;

private:
    // A number box: shown as the list shows it, written in statement form.
    QLineEdit *addNumber(const QString &name, const QString &label, const QString &column);

    std::optional<int> m_lastType;
};
