#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QWidget>
#include <initializer_list>

class QBoxLayout;
class QFormLayout;
class QHBoxLayout;
class QPushButton;
class QVBoxLayout;

namespace ui {

class Grid;

// A new widget with its objectName set: Edit1 = named<QLineEdit>("Edit1").
template <class W, class... Args>
W *named(const QString &objectName, Args &&...args)
{
    W *w = new W(std::forward<Args>(args)...);
    w->setObjectName(objectName);
    return w;
}

// A push button with its caption and objectName.
QPushButton *button(const QString &text, const QString &objectName);

class FormBuilder;

// Labelled field rows in a group box (or in a plain area without a frame).
class FieldGroup
{
public:
    // A label and its input. The label is the input's buddy and accessible name; an input that
    // is itself a label (a value shown read-only) keeps its own text as its accessible name and
    // gets the caption as its description.
    FieldGroup &row(const QString &label, QWidget *input);
    // A label and several widgets side by side (an input and its "..." button); the first
    // takes the label.
    FieldGroup &row(const QString &label, std::initializer_list<QWidget *> widgets);
    // A widget across the whole row (a check box, a caption).
    FieldGroup &row(QWidget *widget);

    QWidget *widget() const { return m_box; }
    QFormLayout *layout() const { return m_layout; }

private:
    friend class FormBuilder;
    FieldGroup(FormBuilder *builder, QWidget *box, QFormLayout *layout)
        : m_builder(builder), m_box(box), m_layout(layout) {}
    FormBuilder *m_builder;
    QWidget *m_box;
    QFormLayout *m_layout;
};

// A horizontal row of widgets: the bottom bar of buttons, a bar of options above a list.
class Bar
{
public:
    Bar &add(QWidget *widget);
    // A label followed by its input.
    Bar &add(const QString &label, QWidget *input);
    // A widget that takes the free width (a filter box).
    Bar &fill(QWidget *widget);
    // Free space: what follows is pushed to the right.
    Bar &stretch();

    QHBoxLayout *layout() const { return m_layout; }

private:
    friend class FormBuilder;
    Bar(FormBuilder *builder, QHBoxLayout *layout) : m_builder(builder), m_layout(layout) {}
    FormBuilder *m_builder;
    QHBoxLayout *m_layout;
};

// Builds a form top to bottom in code: groups of labelled fields, grids, bars of buttons.
// The tab order follows the order of declaration (set by finish(), or when the builder
// goes out of scope); every input's accessible name is its label's text.
class FormBuilder
{
public:
    // Lays out `form`, which gets a vertical layout of its own.
    explicit FormBuilder(QWidget *form);
    ~FormBuilder();
    FormBuilder(const FormBuilder &) = delete;
    FormBuilder &operator=(const FormBuilder &) = delete;

    // A group box with a title holding labelled rows.
    FieldGroup group(const QString &title);
    // Labelled rows without a frame.
    FieldGroup fields();
    Bar bar();
    FormBuilder &grid(Grid *grid);
    // Any widget across the form; stretch > 0 lets it take free height.
    FormBuilder &add(QWidget *widget, int stretch = 0);
    FormBuilder &addStretch();

    void finish();

    QVBoxLayout *layout() const { return m_layout; }
    // Widgets in tab order, as declared.
    QList<QWidget *> tabOrder() const;

private:
    friend class FieldGroup;
    friend class Bar;
    void declared(QWidget *widget);

    QWidget *m_form;
    QVBoxLayout *m_layout;
    QList<QPointer<QWidget>> m_order;
    bool m_finished = false;
};

} // namespace ui
