#pragma once

#include <QString>
#include <optional>

class Connection;

// What the production-order screens write. Every function that writes is one user action:
// it runs in one transaction (joining the caller's when there is one) and leaves nothing
// behind when it throws DbError.
namespace orders {

// Quantities and prices are stored with this many decimals and at most this many digits before
// the point (numeric(15,4): the shipment counter, the price and the cost columns).
inline constexpr int kStoredDecimals = 4;
inline constexpr int kStoredWholeDigits = 11;

// A typed quantity or price ("12,5", "12.5", "7") in the form the server reads, rounded half
// away from zero to kStoredDecimals once, here, so that every check and every column sees the
// same value ("2,55555" gives "2.5556", "0,00001" gives "0"); nothing when the text is not a
// number.
std::optional<QString> decimalValue(const QString &typed);
// The value (from decimalValue) fits the columns: at most kStoredWholeDigits before the point.
bool fitsStoredColumns(const QString &value);

// The colour a line is stored with: the chosen one for a product that needs paint, 0 for any
// other whatever the colour list shows.
int storedColour(bool needsPaint, int chosenColour);

// ---- deleting

// Lines of the order past state 0.
int acceptedLineCount(Connection &connection, int orderId);
// The largest state of the order's lines of one product and colour (-1 when there are none).
int groupState(Connection &connection, int orderId, int productId, int colourId);

enum class DeleteResult { Deleted, Refused };

// Every action that checks an order's lines and then writes or deletes them holds the order's
// row ("SELECT … FROM mnf_app.app_doc WHERE id=… FOR UPDATE") from the check to its end; the
// screens that take lines into work hold the same lock while they change them. The deletes
// also lock the lines they check, so a line changed by a client that holds only the line is
// waited for and seen as it is once that client is done.

// Deletes the order with its lines and shipment counters, unless one of its lines has left
// state 0 by the time the order and its lines are locked.
DeleteResult deleteOrder(Connection &connection, int orderId);
// Deletes the lines of one product and colour of the order with their shipment counter,
// unless one of them has left state 0 by the time the order and those lines are locked.
DeleteResult deleteLineGroup(Connection &connection, int orderId, int productId, int colourId);

// ---- a new line

struct NewOrderLine
{
    int orderId = 0;
    int productId = 0;
    int colourId = 0;   // as stored (see storedColour)
    int materialId = 0; // material of the product's process
    QString quantity;   // decimalValue() of the typed quantity
    QString price;      // decimalValue() of the typed price
    QString costPrice;  // the product's cost without tax, as read for the line
};

// Lines of the order with this product and colour.
int countLines(Connection &connection, int orderId, int productId, int colourId);
// The order is still being entered (header state 0) and so takes new lines. Throws DbError
// when the order is gone.
bool takesLines(Connection &connection, int orderId);

enum class LineResult { Written, Duplicate, OrderShipped };

// Writes the line and its shipment counter. The order is locked first and its state and the
// duplicate check are read under the lock: an order shipped meanwhile gets OrderShipped, and
// two clients adding the same product and colour at once give one line (the second finds the
// first's line and gets Duplicate); either refusal writes nothing.
LineResult addOrderLine(Connection &connection, const NewOrderLine &line);

// The refusal for a line added to an order that is no longer being entered.
QString orderShippedMessage(int orderId);

} // namespace orders
