#pragma once

#include <QDate>
#include <QString>
#include <functional>

class Connection;
class Dataset;

// Reservation of one production order line: what to do for it, decided from the figures its
// list shows and from what has been made for it already, and the writes that cover a
// shortfall. The questions are asked while deciding; the writes then run as one transaction.
namespace reservation {

inline const QString kInWork = QStringLiteral("Позиция уже в работе!");
inline const QString kZeroBlankNeed = QStringLiteral("Потребность ТМЦ не может быть 0");
inline const QString kZeroPaintNeed = QStringLiteral("Потребность краски не может быть 0");
inline const QString kAskBlanks = QStringLiteral("Заготовок на складе недостаточно. Создать заявку?");
inline const QString kAskPaint = QStringLiteral("Краски на складе недостаточно. Создать заявку?");
inline const QString kAskAnother = QStringLiteral("Создать еще одну?");
inline const QString kBlanksOrderExists = QStringLiteral("Заявка на производство заготовок уже создана");
inline const QString kNoBlankProcess = QStringLiteral("Нет ТП для производства заготовок");
inline const QString kBlankPurchaseExists = QStringLiteral("Заявка на закупку МТР уже создана");
inline const QString kPaintPurchaseExists = QStringLiteral("Заявка на закупку краски уже создана");
inline const QString kBlanksOrderMade = QStringLiteral("Создана заявка на производство заготовок");
inline const QString kBlankPurchaseMade = QStringLiteral("Создана заявка на закупку МТР");
inline const QString kPaintPurchaseMade = QStringLiteral("Создана заявка на закупку краски");

// A value rounded to `places` decimals, halves to the even neighbour. The figures come from
// decimal columns through doubles, so a value within a millionth of a unit of the last place
// of a half counts as the half.
double roundHalfEven(double value, int places);
// need - stock rounded to 4 places: what is short (0 or less: nothing).
double shortfall(double need, double stock);

// One order line as the data module's per-product list shows it.
struct Line
{
    int id = 0;
    int orderId = 0;
    int productId = 0;
    bool accepted = false;
    double cntDone = 0;    // still to make
    double gdsNeed = 0;    // blank for the whole line
    double stkGds = 0;     // free blank stock, all warehouses
    double massaPerPiece = 0;
    double ralNeed = 0;    // paint for the whole line
    double stkRal = 0;     // free paint stock, all warehouses
    double ralConsPerPiece = 0;
    int blankId = 0;
    int blankType = 0;     // 0: bought; anything else: made in-house
    int paintId = 0;       // 0: not painted
    double price = 0;      // the line's price and its product's cost, as stored
    double costPrice = 0;
    int customerId = 0;
    int personId = 0;
    QDate dMnf;
    QDate dOut;

    // The current row of the list.
    static Line fromList(const Dataset &list);
};

// What has been made for the line already, read before the questions.
struct Existing
{
    bool blanksOrder = false;    // a blanks sub-order made for the line
    bool blankHasProcess = true; // the blank has a process to make it by
    bool blankPurchase = false;  // a purchase line of the line's blank made for the line
    bool paintPurchase = false;  // a purchase line of the line's paint made for the line

    static Existing read(Connection &connection, const Line &line);
};

// What the decision came to.
struct Plan
{
    enum class Blanks { None, Order, Purchase };
    Blanks blanks = Blanks::None;
    double blankShortfall = 0;
    bool anotherOrder = false;   // one more blanks sub-order, though one exists
    bool paint = false;          // a purchase line for the paint
    double paintShortfall = 0;
    bool openIssue = false;      // enough stock: the issue dialog

    bool writes() const { return blanks != Blanks::None || anotherOrder || paint; }
};

// Takes the order of the line under a row lock inside the caller's transaction, as every
// writer of the order's lines does, so a line is never deleted while it is being taken into
// work; refuses when the order is gone.
void lockOrder(Connection &connection, const Line &line);

using Ask = std::function<bool(const QString &question)>;
using Refuse = std::function<void(const QString &message)>;

// "Резерв" on the line: refusals go to `refuse`, questions to `ask` (true: "Да").
Plan decide(const Line &line, const Existing &existing, const Ask &ask, const Refuse &refuse);

// Carries out the plan's writes in one transaction under the order's lock, checking again
// that the line is still open and that nobody made the same request meanwhile (DbError with
// the refusal's text otherwise). Returns the notices to show, in order.
QStringList apply(Connection &connection, const Line &line, const Plan &plan);

} // namespace reservation
