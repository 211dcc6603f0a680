#pragma once

// The modes a screen is opened in (its Tag), by name. The numbers are the ones stored in Tag and
// compared by the screens; a picker mode is named after the screen that opens the picker.
namespace tag {
inline constexpr int Menu = 0;             // a list opened from the main menu (editing)
inline constexpr int Edit = 0;             // an editor changing the current row
inline constexpr int New = 1;              // an editor creating a row
inline constexpr int Change = 2;           // an editor changing the current row (goods, persons, operation types)
inline constexpr int ItemProcesses = 2;    // the process list opened for one item
inline constexpr int NewProcessOfItem = 11; // a new process started from one item's process list
inline constexpr int OrderLines = 1;       // an order's lines opened from the order list
} // namespace tag

// Picker modes: the Tag a list gets when another screen opens it to pick a row.
enum class PickerMode : int {
    OperationType = 1,            // the operation editor's operation type
    ProcessMaterial = 3,          // the process editor's source material
    ReceiptItem = 4,              // an item of a receipt line
    ShiftWorker = 11,             // the worker of the shift-work entry
    ProcessProduct = 33,          // the process editor's product
    ReceiptSupplier = 39,         // the supplier of a receipt order
    OrderHeader = 43,             // the person and the customer of a production order
    OrderProduct = 44,            // the product of a production order line
    PurchaseRequestContractor = 60, // the contractor of the current purchase request
    PurchaseRequestHeader = 61,   // the person and the contractor of a purchase request
    PurchaseMaterial = 63,        // the material of a purchase line
    ShipmentRequestHeader = 68,   // the person and the customer of a shipment request
};

inline constexpr int modeNumber(PickerMode mode)
{
    return static_cast<int>(mode);
}
