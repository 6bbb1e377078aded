#pragma once
#include "sql/SqlScanner.h"
#include <QString>

// The question asked before a dangerous statement (IsDangerousSQL) runs, naming what it is and
// what it touches: "This UPDATE has no WHERE and changes every row of cust2. Execute?", "This
// DROP TABLE removes orders. Execute?", "This query runs a DELETE inside it. Execute?". A
// statement of another shape gets the general question.
QString DangerQuestion(QStringView statement, SqlDialect dialect = {});
