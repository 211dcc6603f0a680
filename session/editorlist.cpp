/*
 * Opens a registered editor screen over this list's dataset, in the configured modes, either
 * cleared for a new row or filled from the current one, then runs it modally; the editor refreshes
 * and repositions the list itself.
 */
#include "editorlist.h"

#include "dataset.h"
#include "editdialog.h"
#include "screens.h"

EditorList::EditorList(QWidget *parent)
    : ui::ListDialog(parent)
{
}

void EditorList::setEditor(const QString &screen, int newMode, int changeMode)
{
    m_editor = screen;
    m_newMode = newMode;
    m_changeMode = changeMode;
}

EditDialog &EditorList::editor() const
{
    // A screen that is not an EditDialog aborts the program.
    auto *e = qobject_cast<EditDialog *>(&screens::get(m_editor));
    if (!e)
        qFatal("EditorList: %s is not an editor", qPrintable(m_editor));
    return *e;
}

void EditorList::addRow()
{
    EditDialog &e = editor();
    e.setRefreshedList(dataset());
    e.openNew(m_newMode);
    editorPrepared(e);
    e.execModal();
}

void EditorList::changeRow()
{
    if (!dataset() || dataset()->isEmpty())
        return;
    rememberRow();
    EditDialog &e = editor();
    e.setRefreshedList(dataset());
    e.openRow(m_changeMode);
    editorPrepared(e);
    e.execModal();
}
