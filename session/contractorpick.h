#pragma once

#include <QString>

// What the contractor list (Form34) hands back to the screen that opened it as a picker.
//
// Modes 39 (receipt order), 43 (production order), 61 (purchase request) and 68 (shipment
// request): the opener holds a contractor id and a box showing the contractor's full name.
// The list sets the id when the picked row's id differs from it, then, when the id is not 0,
// shows the row's full name (trimmed) in the box.
class ContractorPickReceiver
{
public:
    virtual ~ContractorPickReceiver() = default;
    // The opener's contractor id for this mode.
    virtual int contractorId(int mode) const = 0;
    virtual void setContractorId(int mode, int id) = 0;
    // Puts the full name into the opener's contractor box.
    virtual void showContractor(int mode, const QString &fullCaption) = 0;
};

// Mode 60 (purchase request list): the pick assigns the contractor to the opener's current
// purchase request in the database, then asks the opener to show its list anew.
class PurchaseContractorReceiver
{
public:
    virtual ~PurchaseContractorReceiver() = default;
    // The id of the purchase request the contractor is assigned to.
    virtual int currentPurchaseRequestId() const = 0;
    // Called after the assignment: refresh the request list and, when it is not empty, go back
    // to its previous record number.
    virtual void purchaseRequestsChanged() = 0;
};
