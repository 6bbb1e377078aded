#pragma once
#include "support/Errors.h"
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

struct sqlite3;

// The per-user store that takes the place of the registry's current-user hive.
//
// Keys are backslash paths ("SAVE\YUL\ConExit"); a leading, trailing or doubled backslash does
// not matter. Key and value names compare without regard to case (Unicode case folding) and
// keep the spelling they were first written with. Writing a value creates its key and every
// key above it. Every write is committed and synced before the call returns, and several
// processes may share one file.
//
// When the file cannot be opened or is not a store (locked, unreadable, corrupt), the store
// runs on an empty in-memory database for the session, leaves the file untouched and reports
// the reason through openError().
class UserStore
{
public:
    enum class Kind { String = 1, ExpandString = 2, Integer = 4, Boolean = 5 };

    struct Value
    {
        QString name;
        Kind kind = Kind::String;
        QString text; // strings as they are; integers in decimal; Booleans "1" or "0"
    };

    UserStore(); // in-memory store, for tools and tests that keep nothing
    explicit UserStore(const QString &filePath);
    ~UserStore();
    UserStore(const UserStore &) = delete;
    UserStore &operator=(const UserStore &) = delete;

    QString filePath() const { return m_path; }
    bool isPersistent() const { return m_persistent; }
    // Empty when the file opened as a store; otherwise why it did not.
    QString openError() const { return m_openError; }
    // Empty unless the store lies in a folder other users can change (which the program
    // leaves as its owner made it); then a warning saying so.
    QString notice() const { return m_notice; }

    bool keyExists(const QString &key) const;
    // Creates the key and every key above it.
    void createKey(const QString &key);
    // Removes the key with every key and value below it. Removing a missing key does nothing.
    void deleteKey(const QString &key);
    // The names of the direct sub-keys, sorted without regard to case.
    QStringList subKeys(const QString &key) const;
    // The names of the key's values, sorted without regard to case.
    QStringList valueNames(const QString &key) const;
    std::optional<Value> value(const QString &key, const QString &name) const;
    bool valueExists(const QString &key, const QString &name) const;
    void deleteValue(const QString &key, const QString &name);

    void writeString(const QString &key, const QString &name, const QString &text);
    void writeExpandString(const QString &key, const QString &name, const QString &text);
    void writeInteger(const QString &key, const QString &name, qint32 number);
    void writeBool(const QString &key, const QString &name, bool flag);

    // Typed reads: nullopt when the value is missing; StoreError when it has another kind
    // (an expandable string reads as a string; a Boolean reads as the integer 0 or 1).
    std::optional<QString> readString(const QString &key, const QString &name) const;
    std::optional<qint32> readInteger(const QString &key, const QString &name) const;
    std::optional<bool> readBool(const QString &key, const QString &name) const;

    // Runs `work` as one transaction: its writes become durable together when batch() returns,
    // and none of them when it throws. Batches may nest; the outermost one commits.
    void batch(const std::function<void()> &work) { inTransaction(work); }

    // Writes the key and everything below it to a text file that loadDump() reads back.
    // The file is written beside the target and renamed over it, so it is whole or absent.
    void dumpToFile(const QString &key, const QString &filePath) const;
    // Loads a dump. All of it or nothing: a malformed file changes nothing and throws a
    // StoreError naming the line.
    void loadDump(const QString &filePath);

    // Normal form of a key path: no leading, trailing or doubled separators.
    static QString normalizeKey(const QString &key);

private:
    void openDatabase(const QString &path);
    void copyReadableFile(const QString &filePath);
    static void createPrivateFile(const QString &filePath);
    // exec(), retried while another connection holds the database (up to kBusyWaitMs).
    void execPatiently(const char *sql) const;
    static constexpr int kBusyWaitMs = 10000;
    void exec(const char *sql) const;
    void ensureKeyChain(const QString &normalized);
    void writeValue(const QString &key, const QString &name, Kind kind, const QString &text);
    // Writes one value below an existing or new key; the caller holds a transaction.
    void putValue(const QString &normalizedKey, const Value &v);
    void rollback() noexcept;
    bool inTransactionNow() const;
    template<class Work> void inTransaction(Work &&work)
    {
        if (inTransactionNow()) {
            work();
            return;
        }
        exec("BEGIN IMMEDIATE");
        try {
            work();
        } catch (...) {
            rollback();
            throw;
        }
        exec("COMMIT");
    }
    [[noreturn]] void fail(const QString &what) const;

    sqlite3 *m_db = nullptr;
    QString m_path;
    QString m_openError;
    QString m_notice;
    bool m_persistent = false;
};
