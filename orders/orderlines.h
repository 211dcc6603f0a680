#pragma once

#include <QString>
#include <optional>

class Connection;

// What the production-order screens write. Every function that writes is one user action:
// it runs in one transaction (joining the caller's when there is one) and leaves nothing
// behind when it throws DbError.
namespace orders {

// A typed quantity or price ("12,5", "12.5", "7") in the form the server reads, or nothing
// when the text is not a number.
std::optional<QString> decimalValue(const QString &typed);

// The colour a line is stored with: the chosen one for a product that needs paint, 0 for any
// other whatever the colour list shows.
int storedColour(bool needsPaint, int chosenColour);

// ---- deleting

// Lines of the order past state 0.
int acceptedLineCount(Connection &connection, int orderId);
// The largest state of the order's lines of one product and colour (-1 when there are none).
int groupState(Connection &connection, int orderId, int productId, int colourId);

enum class DeleteResult { Deleted, Refused };

// Deletes the order with its lines and shipment counters, unless one of its lines has left
// state 0 by the time the order is locked.
DeleteResult deleteOrder(Connection &connection, int orderId);
// Deletes the lines of one product and colour of the order with their shipment counter,
// unless one of them has left state 0 by the time the order is locked.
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

enum class LineResult { Written, Duplicate };

// Writes the line and its shipment counter. The order is locked first and the duplicate
// check made under the lock, so two clients adding the same product and colour at once give
// one line: the second finds the first's line and gets Duplicate, writing nothing.
LineResult addOrderLine(Connection &connection, const NewOrderLine &line);

} // namespace orders
