/*
 * Edits an order's header through EditDialog. The insert statement returns the new id, and the
 * update only applies while the order's state is 0. id_person and id_jur_person are bound to
 * PersonId and CustomerId through getter, setter and reset callbacks, while their captions are
 * shown in the same read-only boxes but never written. Values are entered only through the Form5
 * and Form34 pickers, which report back through the two receiver interfaces. complete() holds the
 * save back until both ids are set.
 */
#include "form43_order_header.h"

#include "datamodule6.h"
#include "datepicker.h"
#include "formbuilder.h"
#include "listdialog.h"
#include "messagebox.h"
#include "picker.h"
#include "screens.h"

#include <QEvent>
#include <QLineEdit>
#include <QPushButton>

namespace {

// The new order's number comes back from its own insert.
const QString kInsertOrder = QStringLiteral(
    "INSERT INTO mnf_app.app_doc(id_jur_person, id_person, d_mnf, d_out)VALUES(:id_jur_person, :id_person, :d_mnf, "
    ":d_out) RETURNING id");
// An order that has been shipped meanwhile is not changed.
const QString kUpdateOrder = QStringLiteral("UPDATE mnf_app.app_doc SET id_jur_person=:id_jur_person, "
                                            "id_person=:id_person, d_mnf=:d_mnf, d_out=:d_out where id=:id and state=0");

DataModule6 &dm()
{
    return *DataModule6::instance();
}

// A picker over a shared list of the data module, opened for the pick and closed afterwards.
PickerOptions overList(Dataset &list)
{
    PickerOptions options;
    // Opening the shared list is guarded. If the open fails, prepare returns false. restore closes
    // the list again after the pick.
    options.prepare = [&list](ui::ListDialog &) { return ui::runGuarded([&] { list.open(); }); };
    options.restore = [&list](ui::ListDialog &) { list.close(); };
    return options;
}

} // namespace

Form43::Form43(QWidget *parent)
    : EditDialog(QStringLiteral("Отмена"), parent)
{
    setObjectName(QStringLiteral("Form43"));
    setWindowTitle(QStringLiteral("Ведение данных (43)"));

    Edit2 = ui::named<QLineEdit>(QStringLiteral("Edit2"));
    // Both boxes are read-only, so a name can only arrive from a picker, and then always together
    // with its id.
    Edit2->setReadOnly(true);
    Edit1 = ui::named<QLineEdit>(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    m_personPick = ui::button(QStringLiteral("..."), QStringLiteral("Button3"));
    m_personPick->setFixedWidth(30);
    m_customerPick = ui::button(QStringLiteral("..."), QStringLiteral("Button4"));
    m_customerPick->setFixedWidth(30);
    DateTimePicker1 = ui::named<ui::DatePicker>(QStringLiteral("DateTimePicker1"));
    DateTimePicker2 = ui::named<ui::DatePicker>(QStringLiteral("DateTimePicker2"));

    ui::FormBuilder form(this);
    form.group(QStringLiteral("Заявка в производство"))
        .row(QStringLiteral("Исполнитель:"), {Edit2, m_personPick})
        .row(QStringLiteral("Контрагент:"), {Edit1, m_customerPick})
        .row(QStringLiteral("Дата пр-ва:"), DateTimePicker1)
        .row(QStringLiteral("Дата отгрузки:"), DateTimePicker2);
    form.bar().stretch().add(saveButton()).add(closeButton());
    form.finish();
    resize(460, 210);

    setStatements(kInsertOrder, kUpdateOrder);
    // The person and the customer: their ids are written, their names shown.
    field(QStringLiteral("id_person"), Edit2, [this] { return QVariant(PersonId); },
          [this](const QVariant &v) { PersonId = v.toInt(); }, [this] { PersonId = 0; });
    // The caption is only displayed; the id field bound to the same box is the one written.
    field(QStringLiteral("s_person_caption"), Edit2).shownOnly();
    field(QStringLiteral("id_jur_person"), Edit1, [this] { return QVariant(CustomerId); },
          [this](const QVariant &v) { CustomerId = v.toInt(); }, [this] { CustomerId = 0; });
    field(QStringLiteral("s_jp_caption"), Edit1).shownOnly();
    field(QStringLiteral("d_mnf"), DateTimePicker1);
    field(QStringLiteral("d_out"), DateTimePicker2);

    Edit2->installEventFilter(this);
    Edit1->installEventFilter(this);
    connect(m_personPick, &QPushButton::clicked, this, &Form43::pickPerson);
    connect(m_customerPick, &QPushButton::clicked, this, &Form43::pickCustomer);
}

bool Form43::complete() const
{
    // 0 is the "none" value left by the reset callbacks, so a header missing either party is not
    // complete.
    return PersonId != 0 && CustomerId != 0;
}

bool Form43::eventFilter(QObject *watched, QEvent *event)
{
    // A press in either box opens its picker and swallows the event. Any other event or widget
    // goes to the base filter.
    if (event->type() == QEvent::MouseButtonPress) {
        if (watched == Edit2) {
            pickPerson();
            return true;
        }
        if (watched == Edit1) {
            pickCustomer();
            return true;
        }
    }
    return EditDialog::eventFilter(watched, event);
}

void Form43::showContractor(int, const QString &fullCaption)
{
    // The first argument is ignored, and only the caption is shown here; the id arrives separately
    // through setContractorId.
    Edit1->setText(fullCaption);
}

void Form43::pickPerson()
{
    // The worker list is open only for the pick. The picker writes back through
    // responsiblePersonId, setResponsiblePersonId and personBox.
    screens::openPicker<ResponsiblePersonReceiver>(QStringLiteral("Form5"), PickerMode::OrderHeader, *this,
                                                   overList(dm().workers));
}

void Form43::pickCustomer()
{
    screens::openPicker<ContractorPickReceiver>(QStringLiteral("Form34"), PickerMode::OrderHeader, *this,
                                                overList(dm().jur_person));
}

namespace {
const screens::Registration<Form43> registration;
} // namespace
