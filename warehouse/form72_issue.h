#pragma once

#include "decimal.h"
#include "form48_decision.h"

#include <QString>

class Connection;

// Issue to production: reserving the blank and the paint of (part of) one order line at the
// warehouses the storekeeper chose, with the issue lines that say so.
namespace issue {

inline const QString kAllFields = QStringLiteral("Все поля должны быть заполнены!");
inline const QString kNotANumber = QStringLiteral("Количество должно быть числом!");
inline const QString kNotPositive = QStringLiteral("Количество должно быть больше нуля!");
inline const QString kTooMany = QStringLiteral("Указано избыточное кол-во изделий!");
inline const QString kShortBlank = QStringLiteral("Недостаточно ТМЦ!");
inline const QString kShortPaint = QStringLiteral("Недостаточно краски!");
inline const QString kNoProcess = QStringLiteral("Техпроцесс не найден!");

// What the dialog holds when "Записать" is pressed.
struct Request
{
    reservation::Line line;   // the order line, as the reservation list showed it
    QString typedQuantity;    // the quantity box's text
    int blankStore = -1;      // the chosen warehouses (-1: none)
    int paintStore = -1;
    bool hasProcess = true;   // the product has a process
};

// The quantities of a request that passed the checks.
struct Quantities
{
    stock::Decimal products; // q
    stock::Decimal blank;    // massa per piece x q
    stock::Decimal paint;    // paint per piece x q
};

// The blank need shown for a quantity: round2(quantity x massa per piece); empty when the text
// is not a number.
QString needText(const QString &typedQuantity, double massaPerPiece);

// The refusals made before anything is written, in the order the storekeeper meets them;
// an empty text when the request may be written (`out` then holds its quantities).
QString check(const Request &request, Quantities &out);

// Writes a checked request in one transaction: the order's lock; the line, checked again to
// be still unreserved with at least q to make; the line itself when q is all of it, otherwise
// a new line of q split off it (ins_app_spec) and the old one reduced by q; the blank's
// issue line and its reserve at the chosen row; the paint's when the line is painted; the
// line reserved (state 1). A chosen row whose own free balance is short refuses the whole
// with kShortBlank or kShortPaint. Returns the id of the line reserved.
int write(Connection &connection, const Request &request, const Quantities &quantities);

} // namespace issue
