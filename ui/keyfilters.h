#pragma once

#include <QObject>

class QLineEdit;

namespace ui {

// Restricts what can be typed into a line edit. Only typed characters are filtered:
// editing and navigation keys (Backspace, Delete, arrows, Home, End), Enter, Esc, Tab and
// shortcuts keep working; pasted text keeps only the allowed characters.
class NumberKeyFilter : public QObject
{
    Q_OBJECT

public:
    enum class Mode {
        Digits,       // 0-9
        Decimal,      // 0-9 "," "."
        DecimalComma, // 0-9 "," "." with a typed "." turned into ","
    };

    NumberKeyFilter(Mode mode, QObject *parent);

    // Installs a filter on the edit (owned by it) and returns it.
    static NumberKeyFilter *install(QLineEdit *edit, Mode mode);

    Mode mode() const { return m_mode; }
    bool allows(QChar c) const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    Mode m_mode;
};

inline NumberKeyFilter *digitsOnly(QLineEdit *edit)
{
    return NumberKeyFilter::install(edit, NumberKeyFilter::Mode::Digits);
}
inline NumberKeyFilter *decimalKeys(QLineEdit *edit)
{
    return NumberKeyFilter::install(edit, NumberKeyFilter::Mode::Decimal);
}
inline NumberKeyFilter *decimalCommaKeys(QLineEdit *edit)
{
    return NumberKeyFilter::install(edit, NumberKeyFilter::Mode::DecimalComma);
}

} // namespace ui
