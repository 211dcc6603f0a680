#pragma once

class QLineEdit;

// What the personnel list (Form5) fills in the screen that opened it as a picker. The opener
// implements one of these, hands itself to Form5 with the matching prepare call before showing
// the list, and reads its own members after the list has closed. Form5 applies the rules of
// the mode; the receiver only gives access to what may be read and written.

// The shift-work entry (mode 11).
class ShiftWorkerReceiver
{
public:
    virtual ~ShiftWorkerReceiver() = default;
    // The worker of the record last saved by the entry; 0 before anything is saved.
    virtual int savedWorkerId() const = 0;
    // The worker box, filled with the picked name while nothing has been saved.
    virtual QLineEdit *workerBox() const = 0;
    // The worker to write and the brigade candidate both become the picked person.
    virtual void setWorkerId(int id) = 0;
    virtual void setBrigadeCandidateId(int id) = 0;
};

// The headers of a production order, a purchase request and a shipment request
// (modes 43, 61, 68).
class ResponsiblePersonReceiver
{
public:
    virtual ~ResponsiblePersonReceiver() = default;
    virtual int responsiblePersonId() const = 0;
    virtual void setResponsiblePersonId(int id) = 0;
    // The person box `Edit2`.
    virtual QLineEdit *personBox() const = 0;
};
