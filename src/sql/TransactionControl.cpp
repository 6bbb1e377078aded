/*
 * Classifies a scanned SQL statement by its first word and, where that word is ambiguous, by the
 * second. The two helpers decide when BEGIN and END belong to a transaction rather than to a
 * block; begins(), commits() and controls() build on them, and controls() accepts whatever the
 * other two accept. Nothing is kept between calls.
 */
#include "sql/TransactionControl.h"

namespace {

// A missing word reads as an empty string, so callers can compare a second word without checking
// the count first.
QString wordAt(const SqlShape &shape, size_t at)
{
    return at < shape.words.size() ? shape.words[at].word : QString();
}

// BEGIN alone or followed by the words a transaction's BEGIN takes (PostgreSQL, MySQL,
// SQLite, SQL Server); a block's BEGIN is followed by its statements.
bool transactionBegin(const SqlShape &shape)
{
    static const QLatin1String after[] = {QLatin1String("TRANSACTION"),
                                          QLatin1String("WORK"),
                                          QLatin1String("TRAN"),
                                          QLatin1String("ISOLATION"),
                                          QLatin1String("READ"),
                                          QLatin1String("DEFERRED"),
                                          QLatin1String("IMMEDIATE"),
                                          QLatin1String("EXCLUSIVE"),
                                          QLatin1String("DEFERRABLE"),
                                          QLatin1String("NOT")};
    // The count includes the first word: a lone BEGIN has size 1, BEGIN WORK passes by its second
    // word, and BEGIN UPDATE is taken as the start of a block.
    return shape.first == QLatin1String("BEGIN")
           && (shape.words.size() == 1 || isOneOf(wordAt(shape, 1), after));
}

// END alone or END TRANSACTION / WORK (PostgreSQL).
bool transactionEnd(const SqlShape &shape)
{
    return shape.first == QLatin1String("END")
           && (shape.words.size() == 1 || wordAt(shape, 1) == QLatin1String("TRANSACTION")
               || wordAt(shape, 1) == QLatin1String("WORK"));
}

} // namespace

namespace TransactionControl {

bool begins(const SqlShape &shape)
{
    return transactionBegin(shape)
           || (shape.first == QLatin1String("START")
               && wordAt(shape, 1) == QLatin1String("TRANSACTION"));
}

bool commits(const SqlShape &shape)
{
    return shape.first == QLatin1String("COMMIT") || transactionEnd(shape);
}

bool controls(const SqlShape &shape)
{
    // These decide by the first word alone, so ROLLBACK TO counts as well.
    static const QLatin1String always[] = {QLatin1String("COMMIT"),
                                           QLatin1String("ROLLBACK"),
                                           QLatin1String("ABORT"),
                                           QLatin1String("SAVEPOINT"),
                                           QLatin1String("RELEASE"),
                                           QLatin1String("XA")};
    if (isOneOf(shape.first, always) || begins(shape) || transactionEnd(shape))
        return true;
    // PREPARE by itself also introduces a prepared statement, so the second word has to decide.
    return shape.first == QLatin1String("PREPARE")
           && wordAt(shape, 1) == QLatin1String("TRANSACTION");
}

} // namespace TransactionControl
