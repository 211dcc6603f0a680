/*
 * Builds a form top to bottom in a vertical layout set on the form. FormBuilder adds group boxes
 * and frameless areas of QFormLayout rows (through FieldGroup), horizontal bars (through Bar),
 * grids and plain widgets. FieldGroup and Bar keep a raw pointer to the builder and report each
 * input through declared(), which records it in order. For that reason neither may be used after
 * its builder is gone. finish(), run by hand or by the destructor, chains the recorded widgets
 * into the tab order. Captions become buddies and accessible names with their shortcut ampersands
 * removed.
 */
#include "formbuilder.h"

#include "grid.h"

#include <QAbstractButton>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

QString plainText(const QString &label)
{
    // Example: in "Save && &Exit" the pair becomes a placeholder, the lone ampersand is dropped,
    // and the pair comes back as one ampersand, giving "Save & Exit".
    QString t = label;
    // "&&" is a literal ampersand, a single "&" marks the shortcut letter.
    t.replace(QLatin1String("&&"), QStringLiteral("\x01"));
    t.remove(QLatin1Char('&'));
    t.replace(QStringLiteral("\x01"), QStringLiteral("&"));
    return t;
}

// Names `input` after its caption. A label that shows a value (a figure, a unit) is read out
// as that value: its accessible name stays empty, so assistive technology takes its text and
// follows every change of it; the caption describes it and names it as its buddy.
void nameByCaption(QLabel *caption, QWidget *input, const QString &label)
{
    caption->setBuddy(input);
    // A value label is recognised with qobject_cast, so any QLabel subclass counts as one.
    if (qobject_cast<QLabel *>(input))
        input->setAccessibleDescription(plainText(label));
    else
        input->setAccessibleName(plainText(label));
}

} // namespace

QPushButton *button(const QString &text, const QString &objectName)
{
    auto *b = new QPushButton(text);
    b->setObjectName(objectName);
    return b;
}

FieldGroup &FieldGroup::row(const QString &label, QWidget *input)
{
    auto *l = new QLabel(label);
    nameByCaption(l, input, label);
    m_layout->addRow(l, input);
    m_builder->declared(input);
    return *this;
}

FieldGroup &FieldGroup::row(const QString &label, std::initializer_list<QWidget *> widgets)
{
    auto *line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    bool first = true;
    QWidget *input = nullptr;
    for (QWidget *w : widgets) {
        // Only the first widget gets stretch 1, so it takes the row's spare width.
        line->addWidget(w, first ? 1 : 0);
        if (first) {
            input = w;
        } else {
            // Companions (a "..." button) keep their natural width.
            w->setSizePolicy(QSizePolicy::Fixed, w->sizePolicy().verticalPolicy());
            // A "..." button is made as wide as its three dots plus 16 pixels.
            if (auto *b = qobject_cast<QPushButton *>(w); b && b->text() == QLatin1String("..."))
                b->setFixedWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
        }
        m_builder->declared(w);
        first = false;
    }
    auto *l = new QLabel(label);
    // An empty list leaves no input, so the caption is added without a buddy or accessible name.
    if (input)
        nameByCaption(l, input, label);
    m_layout->addRow(l, line);
    return *this;
}

FieldGroup &FieldGroup::row(QWidget *widget)
{
    // A button placed alone is named after its caption, unless it already has an accessible name.
    if (auto *b = qobject_cast<QAbstractButton *>(widget); b && widget->accessibleName().isEmpty())
        widget->setAccessibleName(plainText(b->text()));
    m_layout->addRow(widget);
    m_builder->declared(widget);
    return *this;
}

Bar &Bar::add(QWidget *widget)
{
    if (auto *b = qobject_cast<QAbstractButton *>(widget); b && widget->accessibleName().isEmpty())
        widget->setAccessibleName(plainText(b->text()));
    m_layout->addWidget(widget);
    m_builder->declared(widget);
    return *this;
}

Bar &Bar::add(const QString &label, QWidget *input)
{
    // The caption label is not declared, so only the input joins the tab order.
    auto *l = new QLabel(label);
    nameByCaption(l, input, label);
    m_layout->addWidget(l);
    m_layout->addWidget(input);
    m_builder->declared(input);
    return *this;
}

Bar &Bar::fill(QWidget *widget)
{
    m_layout->addWidget(widget, 1);
    m_builder->declared(widget);
    return *this;
}

Bar &Bar::stretch()
{
    m_layout->addStretch(1);
    return *this;
}

FormBuilder::FormBuilder(QWidget *form) : m_form(form), m_layout(new QVBoxLayout(form)) {}

FormBuilder::~FormBuilder()
{
    finish();
}

FieldGroup FormBuilder::group(const QString &title)
{
    auto *box = new QGroupBox(title);
    auto *layout = new QFormLayout(box);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_layout->addWidget(box);
    return FieldGroup(this, box, layout);
}

FieldGroup FormBuilder::fields()
{
    // Same form layout as group(), but in a bare widget with zero margins, so it has no frame or
    // inset.
    auto *box = new QWidget;
    auto *layout = new QFormLayout(box);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    layout->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    m_layout->addWidget(box);
    return FieldGroup(this, box, layout);
}

Bar FormBuilder::bar()
{
    auto *layout = new QHBoxLayout;
    m_layout->addLayout(layout);
    // The bar's layout is nested in the form's layout, so widgets added to it get the form as
    // their parent.
    return Bar(this, layout);
}

FormBuilder &FormBuilder::grid(Grid *grid)
{
    m_layout->addWidget(grid, 1);
    declared(grid);
    return *this;
}

FormBuilder &FormBuilder::add(QWidget *widget, int stretch)
{
    m_layout->addWidget(widget, stretch);
    declared(widget);
    return *this;
}

FormBuilder &FormBuilder::addStretch()
{
    m_layout->addStretch(1);
    return *this;
}

void FormBuilder::declared(QWidget *widget)
{
    m_order.append(widget);
}

QList<QWidget *> FormBuilder::tabOrder() const
{
    QList<QWidget *> result;
    // Widgets deleted since they were declared are skipped, because their QPointer is then null.
    for (const auto &w : m_order)
        if (w)
            result.append(w);
    return result;
}

void FormBuilder::finish()
{
    // Runs only once, so the destructor changes nothing after an explicit finish(). Each widget is
    // chained after the one declared before it.
    if (m_finished)
        return;
    m_finished = true;
    const QList<QWidget *> order = tabOrder();
    for (int i = 1; i < order.size(); ++i)
        QWidget::setTabOrder(order[i - 1], order[i]);
}

} // namespace ui
