#pragma once

#include "editorlist.h"

// "Операции": the operation types over the shared `operation_type`. Tag 0 is the editor
// opened from the main menu (types are created and changed through Form9); Tag 1 makes it the
// type picker of the operation editor Form10.
class Form8 : public EditorList
{
    Q_OBJECT

public:
    explicit Form8(QWidget *parent = nullptr);

    // The main menu's opening as an editor: Tag 0, "Добавить" and "Удалить" shown, the list
    // open while the dialog is shown.
    void showEditor();
    // The operation editor's opening as its type picker: "Добавить" and "Удалить" hidden,
    // "Изменить" (keeping its caption) the default button, the filter box shown and cleared.
    // A pick writes the type's name and id into Form10.
    void showPicker();

protected:
    bool pick(int mode) override;
};
