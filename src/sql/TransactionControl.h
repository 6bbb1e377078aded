#pragma once
#include "sql/SqlScanner.h"

// Statements that steer the session's transaction themselves.
namespace TransactionControl {

// Whether the statement begins, ends or marks a point of a transaction: BEGIN [TRANSACTION,
// WORK...], START TRANSACTION, COMMIT, END, ROLLBACK, ABORT, SAVEPOINT, RELEASE, PREPARE
// TRANSACTION, XA. A BEGIN that opens a block of statements (BEGIN ... END) is none.
bool controls(const SqlShape &shape);

// Whether the statement ends the transaction keeping its work: COMMIT, END [TRANSACTION,
// WORK].
bool commits(const SqlShape &shape);

// Whether the statement opens a transaction: BEGIN [TRANSACTION...], START TRANSACTION.
bool begins(const SqlShape &shape);

} // namespace TransactionControl
