#pragma once

#include <QString>

class Connection;

// Launching an order line into production once its material has been issued.
namespace orders {

inline const QString kNoMaterialStore = QStringLiteral("Необходимо указать склад отгрузки ТМЦ!");
inline const QString kNoPaintStore = QStringLiteral("Необходимо указать склад отгрузки для краски!");
inline const QString kNoOperations = QStringLiteral("Нет операций!");

// Launches order line `lineId` in one transaction: one operation-progress row per operation of
// its product's process (in process order, nothing done, the line's quantity to do), every
// issue row of the line issued, and the line in state 2 with its material cost, the sum of
// price x quantity over all its issue rows. The line is locked first; nothing is written when
// an issue row of the line has no warehouse (material, then paint: a painted line without a
// paint row counts as one) or when there are no operations to create (the line is not in
// state 1, or its process has none): the refusal's text is returned. Empty when launched.
QString launchLine(Connection &connection, int lineId);

} // namespace orders
