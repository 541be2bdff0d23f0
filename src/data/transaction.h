#pragma once

// Statements that must succeed together: rolled back unless committed.
class Transaction {
public:
    Transaction();
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();
    // Whether a transaction of the program is under way on LibDB.
    static bool isOpen();

private:
    bool open_ = false;
};
