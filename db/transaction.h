#pragma once

class Connection;

// One user action's transaction. The outermost Transaction on a connection begins the server
// transaction; nested ones use savepoints. Without commit() — an error, an exception, an early
// return — the destructor rolls back, so nothing of the action stays. Throws DbError when the
// server refuses to begin or commit.
class Transaction
{
public:
    explicit Transaction(Connection &connection);
    ~Transaction();
    Transaction(const Transaction &) = delete;
    Transaction &operator=(const Transaction &) = delete;

    void commit();
    void rollback();
    bool isActive() const { return m_active; }

private:
    Connection &m_connection;
    int m_level;
    int m_generation = 0;
    bool m_active = true;
};
