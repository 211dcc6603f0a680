/*
 * Implements a row editor built from declared fields. Each field pairs a column and a statement
 * parameter with four callbacks (read, show, clear, filled), chosen by its widget type. openNew or
 * openRow clears the fields or fills them from the list's current row, and remembers the row key
 * and the values shown. saveClicked checks the fields, runs write inside a transaction, then
 * either refreshes and relocates the list or handles a row changed meanwhile. The form helpers
 * must run as beginGroup, then the add calls, then finishForm; text boxes are capped once from the
 * catalog's column lengths.
 */
#include "editdialog.h"

#include "command.h"
#include "datamodule6.h"
#include "dataset.h"
#include "datepicker.h"
#include "dberror.h"
#include "formbuilder.h"
#include "guardedupdate.h"
#include "lookupbox.h"
#include "messagebox.h"
#include "transaction.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

namespace {

// "insert into schema.table(a, b) values(:x, :y)" -> the table and the column of each parameter.
UpdateShape insertShape(const QString &sql)
{
    // An empty shape (no table) comes back when the statement does not match. When the column and
    // value counts differ, the table is kept but no parameter is mapped. Values that are not
    // parameters are skipped: for insert into t(a, b, c) values(:x, 0, :y) the map holds x→a and
    // y→c.
    UpdateShape shape;
    static const QRegularExpression head(
        QStringLiteral("^\\s*insert\\s+into\\s+([\\w.]+)\\s*\\(([^)]*)\\)\\s*values\\s*\\(([^)]*)\\)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch m = head.match(sql);
    if (!m.hasMatch())
        return shape;
    shape.table = m.captured(1);
    const QStringList columns = m.captured(2).split(QLatin1Char(','));
    const QStringList values = m.captured(3).split(QLatin1Char(','));
    if (columns.size() != values.size())
        return shape;
    for (int i = 0; i < columns.size(); ++i) {
        const QString value = values.at(i).trimmed();
        if (value.startsWith(QLatin1Char(':')))
            shape.columnOfParam.insert(value.mid(1), columns.at(i).trimmed());
    }
    return shape;
}

} // namespace

QString storedText(const QString &text)
{
    // A null result is replaced by an empty literal, so an empty box binds as an empty text and
    // not as NULL.
    const QString trimmed = text.trimmed();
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

EditDialog::Field &EditDialog::addField(const QString &column, QWidget *widget)
{
    // m_fields is a deque, so emplace_back leaves earlier fields in place and the references their
    // callbacks captured stay valid; the parameter starts as the column name.
    m_fields.emplace_back();
    Field &f = m_fields.back();
    f.m_column = column;
    f.m_param = column;
    f.m_widget = widget;
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, QLineEdit *box)
{
    Field &f = addField(column, box);
    // The trim flag is read on each call, so untrimmed() applied after this declaration still
    // takes effect; f refers into the deque and stays valid.
    f.m_read = [box, &f] { return f.m_trimmed ? QVariant(typedText(box)) : QVariant(box->text()); };
    // A row's text is shown trimmed whether or not the field writes it as typed.
    f.m_show = [box](const QVariant &v) { box->setText(Dataset::displayText(v).trimmed()); };
    f.m_clear = [box] { box->clear(); };
    f.m_filled = [box] { return !typedText(box).isEmpty(); };
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, ui::LookupBox *box)
{
    Field &f = addField(column, box);
    // With nothing chosen the field writes its none value, read at call time (0 unless the options
    // or noneValue changed it).
    f.m_read = [box, &f] { return box->hasEntry() ? QVariant(box->keyValue()) : f.m_none; };
    // A null row value shows as key -1, the same value the clear callback uses for no entry.
    f.m_show = [box](const QVariant &v) { box->setKeyValue(v.isNull() ? -1 : v.toInt()); };
    f.m_clear = [box] { box->setKeyValue(-1); };
    f.m_filled = [box] { return box->hasEntry(); };
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, QComboBox *box)
{
    Field &f = addField(column, box);
    // The combo box writes and shows its index, not its text; -1 means no selection and counts as
    // not filled.
    f.m_read = [box] { return QVariant(box->currentIndex()); };
    f.m_show = [box](const QVariant &v) { box->setCurrentIndex(v.isNull() ? -1 : v.toInt()); };
    f.m_clear = [box] { box->setCurrentIndex(-1); };
    f.m_filled = [box] { return box->currentIndex() >= 0; };
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, QCheckBox *box)
{
    Field &f = addField(column, box);
    f.m_read = [box] { return QVariant(box->isChecked()); };
    f.m_show = [box](const QVariant &v) { box->setChecked(v.toBool()); };
    f.m_clear = [box] { box->setChecked(false); };
    // A check box always counts as filled, so marking it required never blocks a save.
    f.m_filled = [] { return true; };
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, ui::DatePicker *box)
{
    Field &f = addField(column, box);
    f.m_read = [box] { return QVariant(box->date()); };
    f.m_show = [box](const QVariant &v) { box->setDate(v.toDate()); };
    // Clearing sets today's date rather than leaving the picker empty.
    f.m_clear = [box] { box->setDate(QDate::currentDate()); };
    f.m_filled = [box] { return box->date().isValid(); };
    return f;
}

EditDialog::Field &EditDialog::field(const QString &column, QWidget *widget, std::function<QVariant()> read,
                                     std::function<void(const QVariant &)> show, std::function<void()> clear)
{
    Field &f = addField(column, widget);
    f.m_read = std::move(read);
    f.m_show = std::move(show);
    f.m_clear = std::move(clear);
    // A custom field is filled when its reader gives a non-null value that is not an empty string:
    // QVariant(0) counts as filled, an empty QString does not.
    f.m_filled = [&f] {
        const QVariant v = f.m_read();
        return !v.isNull() && !(v.typeId() == QMetaType::QString && v.toString().isEmpty());
    };
    return f;
}

EditDialog::Field &EditDialog::declared(Field &f, const FieldOptions &options)
{
    // An empty param keeps the column name; the none value is always copied from the options,
    // whose default is 0.
    if (!options.param.isEmpty())
        f.param(options.param);
    f.required(options.required);
    if (!options.trimmed)
        f.untrimmed();
    if (options.keptForNew)
        f.keptForNew();
    f.noneValue(options.none);
    return f;
}

void EditDialog::beginGroup(const QString &title)
{
    // Each call creates a new builder; the rows added afterwards go into this group until
    // finishForm.
    m_form = new ui::FormBuilder(this);
    m_group = new ui::FieldGroup(title.isEmpty() ? m_form->fields() : m_form->group(title));
}

ui::FieldGroup &EditDialog::group()
{
    // Adding a row before beginGroup, or after finishForm has deleted the group, aborts the
    // program.
    if (!m_group)
        qFatal("EditDialog: rows before beginGroup()");
    return *m_group;
}

QLineEdit *EditDialog::addText(const QString &name, const QString &label, const QString &column, const FieldOptions &options)
{
    auto *box = ui::named<QLineEdit>(name);
    declared(field(column, box), options);
    group().row(label, box);
    return box;
}

ui::LookupBox *EditDialog::addChooser(const QString &name, const QString &label, const QString &column, Dataset *choices,
                                      const FieldOptions &options)
{
    auto *box = ui::named<ui::LookupBox>(name);
    box->setDataset(choices);
    declared(field(column, box), options);
    group().row(label, box);
    return box;
}

ui::LookupBox *EditDialog::addChooser(const QString &name, const QString &label, const QString &column,
                                      const QString &choicesSql, const QString &sort, const FieldOptions &options)
{
    // The list uses the shared database connection and is parented to the dialog. Keeping it in
    // m_choices lets openAllLists reopen it at each preparation and closed() close it.
    auto *choices = new Dataset(&DataModule6::instance()->ADO_DB, this);
    choices->setSql(choicesSql);
    choices->setSort(sort);
    m_choices.push_back(choices);
    return addChooser(name, label, column, choices, options);
}

void EditDialog::closed()
{
    for (Dataset *choices : m_choices)
        choices->close();
}

ui::DatePicker *EditDialog::addDate(const QString &name, const QString &label, const QString &column, const FieldOptions &options)
{
    auto *box = ui::named<ui::DatePicker>(name);
    declared(field(column, box), options);
    group().row(label, box);
    return box;
}

QCheckBox *EditDialog::addCheck(const QString &name, const QString &caption, const QString &column, const FieldOptions &options)
{
    auto *box = ui::named<QCheckBox>(name, caption);
    declared(field(column, box), options);
    group().row(box);
    return box;
}

void EditDialog::addRow(const QString &label, QWidget *widget)
{
    group().row(label, widget);
}

void EditDialog::addRow(QWidget *widget)
{
    group().row(widget);
}

void EditDialog::finishForm(int width, int height)
{
    if (!m_form)
        qFatal("EditDialog: finishForm() before beginGroup()");
    // The button bar follows every row already added, so finishForm must come after the last add
    // call; afterwards group() aborts until beginGroup runs again.
    m_form->bar().stretch().add(m_save).add(m_cancel);
    m_form->finish();
    delete m_group;
    m_group = nullptr;
    delete m_form;
    m_form = nullptr;
    resize(width, height);
}

void EditDialog::setStatements(const QString &insertSql, const QString &updateSql)
{
    m_insertSql = insertSql;
    m_updateSql = updateSql;
}

// The choosers' own lists, read afresh, and the screen's.
void EditDialog::openAllLists()
{
    // Each of the editor's own lists is reopened and moved to its first row before the screen's
    // openLists, so choosers show current choices when the fields are filled.
    for (Dataset *choices : m_choices) {
        choices->open();
        choices->first();
    }
    openLists();
}

void EditDialog::openNew(int mode)
{
    setTag(mode);
    openAllLists();
    // No key and no shown values are kept from an earlier row, so the key returned by the insert
    // is the only one saveClicked can locate.
    m_shownValues.clear();
    m_keyValue = QVariant();
    // Fields marked keptForNew, and fields without a clear callback, keep what they showed last.
    for (Field &f : m_fields)
        if (f.m_clearForNew && f.m_clear)
            f.m_clear();
    // Capping runs on the first preparation only.
    capTextBoxes();
    shown();
}

void EditDialog::openRow(int mode)
{
    setTag(mode);
    openAllLists();
    // Without a list, the fields, the key and the remembered values stay as they were.
    if (m_list)
        fillFrom(*m_list);
    capTextBoxes();
    shown();
}

void EditDialog::fillFrom(const Dataset &row)
{
    m_shownValues.clear();
    // The key is null when the row has no key field or the list is empty.
    m_keyValue = row.fieldIndex(m_key) >= 0 && !row.isEmpty() ? row.field(m_key).value() : QVariant();
    for (Field &f : m_fields) {
        // Columns the row does not have are neither shown nor remembered, so writeUpdate adds no
        // comparison for them.
        if (row.fieldIndex(f.m_column) < 0 || row.isEmpty())
            continue;
        const QVariant v = row.field(f.m_column).value();
        m_shownValues.insert(f.m_column, v);
        if (f.m_show)
            f.m_show(v);
    }
}

QVariant EditDialog::valueOf(const QString &column) const
{
    // The first field declared with the column is used; an undeclared column, or a field without a
    // reader, gives null.
    for (const Field &f : m_fields)
        if (f.m_column == column)
            return f.m_read ? f.m_read() : QVariant();
    return QVariant();
}

bool EditDialog::complete() const
{
    // A required field without a filled callback counts as filled; fields that are not required
    // are never checked.
    for (const Field &f : m_fields)
        if (f.m_required && f.m_filled && !f.m_filled())
            return false;
    return true;
}

void EditDialog::bindFields(Command &command) const
{
    // Fields marked shownOnly, and fields without a reader, are not bound; bindExtra runs after
    // this in both write paths.
    for (const Field &f : m_fields)
        if (f.m_written && f.m_read)
            command.setParam(f.m_param, f.m_read());
}

void EditDialog::write()
{
    Command &command = DataModule6::instance()->cmd_all;
    if (isNew()) {
        command.setText(m_insertSql);
        bindFields(command);
        bindExtra(command);
        // An insert that returns a key (RETURNING) hands it to saveClicked, which locates it in
        // the refreshed list; without one the key stays null and the list is refreshed without
        // repositioning.
        const QVariant key = command.scalar();
        if (!key.isNull())
            m_keyValue = key;
        return;
    }
    writeUpdate(command);
}

// The update runs only on the row as it was shown: each written column is compared with the
// value the editor showed, in the statement itself.
void EditDialog::writeUpdate(Command &command)
{
    // Remembered values are re-keyed from column to parameter, as runGuardedUpdate expects, and
    // only for written fields that were shown from the row. For example, name shown as 'A' and
    // written through parameter nm becomes nm→'A'.
    QHash<QString, QVariant> shown;
    for (const Field &f : m_fields)
        if (f.m_written && m_shownValues.contains(f.m_column))
            shown.insert(f.m_param, m_shownValues.value(f.m_column));
    // The key is bound by runGuardedUpdate after this callback, under m_key as the key parameter's
    // name.
    const RowConflict conflict = runGuardedUpdate(command, m_updateSql, m_key, m_keyValue, shown, [this](Command &c) {
        bindFields(c);
        bindExtra(c);
    });
    m_conflict = conflict == RowConflict::Changed   ? Conflict::Changed
                 : conflict == RowConflict::Deleted ? Conflict::Deleted
                                                    : Conflict::None;
}

void EditDialog::saveClicked()
{
    // The order matters: first completeness, then the screen's own checks, then the transaction. A
    // refusal writes nothing and leaves the dialog open.
    if (!complete()) {
        ui::MessageBox::error(QStringLiteral("Все поля должны быть заполнены!"));
        return;
    }
    if (!mayWrite())
        return;
    // Reset before the write, so a conflict left from an earlier attempt cannot stop the commit.
    m_conflict = Conflict::None;
    const bool written = ui::runGuarded([this] {
        Transaction transaction(DataModule6::instance()->ADO_DB);
        write();
        // Commit happens only when write reported no conflict; a changed or deleted row leaves the
        // transaction without a commit.
        if (m_conflict == Conflict::None)
            transaction.commit();
    });
    // A failed run leaves the dialog open with the user's input.
    if (!written)
        return;
    if (m_conflict != Conflict::None) {
        rowChangedMeanwhile();
        return;
    }
    // The row is stored: the dialog closes even if the list cannot be read back.
    if (m_list)
        ui::runGuarded([this] {
            m_list->refresh();
            // Locating is skipped when the refreshed list is empty, or for a new row whose insert
            // returned no key.
            if (!m_keyValue.isNull() && !m_list->isEmpty())
                m_list->locate(m_key, m_keyValue);
        });
    accept();
}

void EditDialog::rowChangedMeanwhile()
{
    // The conflict kind is read and cleared first, so the next save starts from None.
    const bool deleted = m_conflict == Conflict::Deleted;
    m_conflict = Conflict::None;
    ui::MessageBox::error(rowConflictMessage(deleted ? RowConflict::Deleted : RowConflict::Changed));
    if (!m_list) {
        reject();
        return;
    }
    const QVariant key = m_keyValue;
    // A failed refresh, an empty list, a null key or a row that cannot be located all count as not
    // found, and the editor closes.
    const bool found = ui::runGuarded([&] { m_list->refresh(); }) && !m_list->isEmpty() && !key.isNull()
                       && m_list->locate(m_key, key);
    if (deleted || !found) {
        reject();
        return;
    }
    // Refilling replaces the remembered values with the other user's, so the next save is compared
    // against those.
    fillFrom(*m_list);
    shown();
}

// Text boxes take no more characters than the column they are written to.
void EditDialog::capTextBoxes()
{
    // m_capped is set before any check, so a first attempt that finds no table or no open database
    // is not retried.
    if (m_capped)
        return;
    m_capped = true;
    // The update's parameters take precedence. The insert supplies the table when the update does
    // not parse, and any parameter that only the insert uses. For example, update t set name =
    // :name where id = :id plus insert into t(name, code) values(:name, :code) maps name→name and
    // code→code.
    UpdateShape shape = updateShape(m_updateSql, m_key);
    const UpdateShape inserted = insertShape(m_insertSql);
    if (shape.table.isEmpty())
        shape.table = inserted.table;
    for (auto it = inserted.columnOfParam.cbegin(); it != inserted.columnOfParam.cend(); ++it)
        if (!shape.columnOfParam.contains(it.key()))
            shape.columnOfParam.insert(it.key(), it.value());
    if (shape.table.isEmpty())
        return;
    DataModule6 *dm = DataModule6::instance();
    if (!dm || !dm->ADO_DB.isOpen())
        return;
    QHash<QString, int> limits;
    try {
        Dataset columns(&dm->ADO_DB);
        // Reads each varchar or bpchar column of the table, including columns typed by a domain
        // over them, with its declared length; the server resolves the table name through
        // regclass.
        columns.setSql(QStringLiteral(
            "select a.attname::text as name, "
            "case when t.typtype = 'd' then t.typtypmod else a.atttypmod end - 4 as len "
            "from pg_attribute a join pg_type t on t.oid = a.atttypid "
            "left join pg_type b on b.oid = t.typbasetype "
            "where a.attrelid = cast(:t as regclass) and a.attnum > 0 and not a.attisdropped "
            "and coalesce(b.typname, t.typname) in ('varchar', 'bpchar')"));
        columns.setParam(QStringLiteral("t"), shape.table);
        columns.open();
        for (columns.first(); !columns.eof(); columns.next())
            limits.insert(columns.field(QStringLiteral("name")).asString(), columns.field(QStringLiteral("len")).asInteger());
    } catch (const DbError &) {
        return; // without the limits the server still refuses a text too long
    }
    for (const Field &f : m_fields) {
        auto *box = qobject_cast<QLineEdit *>(f.m_widget);
        // The field's parameter leads to its column, and the column to its limit. A field in
        // neither statement, a non-text column, or a limit of zero or less leaves the box
        // uncapped.
        const int limit = limits.value(shape.columnOfParam.value(f.m_param), -1);
        if (box && limit > 0)
            box->setMaxLength(limit);
    }
}
