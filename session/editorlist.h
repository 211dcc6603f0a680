#pragma once

#include "listdialog.h"
#include "modes.h"

#include <QString>

class EditDialog;

// A list whose rows are created and changed by an editor screen: "Добавить" prepares the
// editor for a new row and shows it, "Изменить" (or a double click) prepares it with the
// current row (nothing on an empty list); the editor writes, refreshes the list and goes back
// to the row. The list's delete is its declared statement (ListDialog).
class EditorList : public ui::ListDialog
{
    Q_OBJECT

public:
    explicit EditorList(QWidget *parent = nullptr);

    // The editor (a registered screen) and the modes it is opened in.
    void setEditor(const QString &screen, int newMode = tag::New, int changeMode = tag::Edit);
    EditDialog &editor() const;

protected:
    void addRow() override;
    void changeRow() override;
    // After the editor is prepared (cleared for a new row or filled with the current one),
    // before it is shown: a list's own presets.
    virtual void editorPrepared(EditDialog &) {}

private:
    QString m_editor;
    int m_newMode = tag::New;
    int m_changeMode = tag::Edit;
};
