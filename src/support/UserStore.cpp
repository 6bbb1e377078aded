/*
 * Keeps a tree of keys and typed values in two SQLite tables, matched by case-folded names and
 * shown in their stored spelling. Public calls normalise the key, fold it for lookup and run short
 * prepared statements through Stmt; the typed writes funnel into putValue(), which first makes the
 * chain of keys. Opening goes through openDatabase(), and a failure in the file constructor
 * switches to a database in memory, filled from the file where that can be read. Writes of several
 * statements run inside inTransaction(), so they join a batch() already open.
 */
#include "support/UserStore.h"
#include "support/PrivateFiles.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>
#include <QThread>
#include <sqlite3.h>

#if defined(Q_OS_UNIX)
#include <fcntl.h>
#include <unistd.h>
#endif

namespace {

// Lookup form of key and value names: whatever goes into fkey, fname or parent, or is compared
// with them, must pass through here, or rows are not found.
QString fold(const QString &name)
{
    return name.toCaseFolded();
}

QByteArray utf8(const QString &text)
{
    return text.toUtf8();
}

// A prepared statement that finalises itself.
class Stmt
{
public:
    Stmt(sqlite3 *db, const char *sql)
        : m_db(db)
    {
        // When this throws the destructor does not run, and there is nothing to finalise, as
        // SQLite leaves m_stmt null on failure.
        if (sqlite3_prepare_v2(db, sql, -1, &m_stmt, nullptr) != SQLITE_OK)
            throw StoreError(QStringLiteral("Settings store: %1").arg(sqlite3_errmsg(db)));
    }
    ~Stmt() { sqlite3_finalize(m_stmt); }
    Stmt(const Stmt &) = delete;
    Stmt &operator=(const Stmt &) = delete;

    Stmt &bind(int i, const QString &text)
    {
        // The bytes die with this call, so SQLITE_TRANSIENT makes SQLite take its own copy. An
        // empty text still has a non-null pointer and is stored as '' rather than NULL, which the
        // NOT NULL columns need.
        const QByteArray bytes = text.toUtf8();
        sqlite3_bind_text(m_stmt, i, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt &bind(int i, int number)
    {
        sqlite3_bind_int(m_stmt, i, number);
        return *this;
    }
    bool step()
    {
        const int rc = sqlite3_step(m_stmt);
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE)
            return false;
        throw StoreError(QStringLiteral("Settings store: %1").arg(sqlite3_errmsg(m_db)));
    }
    QString text(int col) const
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_stmt, col));
        return p ? QString::fromUtf8(p, sqlite3_column_bytes(m_stmt, col)) : QString();
    }
    int integer(int col) const { return sqlite3_column_int(m_stmt, col); }

private:
    sqlite3 *m_db;
    sqlite3_stmt *m_stmt = nullptr;
};

// fkey, fname and parent hold folded names, path and name the spelling to show. For SAVE\YUL the
// row is fkey save\yul, path SAVE\YUL, parent save; a top-level key has an empty parent. kind
// stores the numbers of UserStore::Kind, so changing those would misread existing files.
constexpr const char *kSchema = R"sql(
CREATE TABLE IF NOT EXISTS dbe_keys(
  fkey TEXT PRIMARY KEY,
  path TEXT NOT NULL,
  parent TEXT NOT NULL
);
CREATE INDEX IF NOT EXISTS dbe_keys_parent ON dbe_keys(parent);
CREATE TABLE IF NOT EXISTS dbe_values(
  fkey TEXT NOT NULL,
  fname TEXT NOT NULL,
  name TEXT NOT NULL,
  kind INTEGER NOT NULL,
  data TEXT NOT NULL,
  PRIMARY KEY(fkey, fname)
);
)sql";

QString parentOf(const QString &normalized)
{
    const int cut = normalized.lastIndexOf('\\');
    return cut < 0 ? QString() : normalized.left(cut);
}

} // namespace

UserStore::UserStore()
{
    openDatabase(QStringLiteral(":memory:"));
}

UserStore::UserStore(const QString &filePath)
    : m_path(filePath)
{
    try {
        const QFileInfo info(filePath);
        QString why;
        if (!makePrivateFolder(info.absolutePath(), &why, &m_notice))
            throw StoreError(why);
        // Must come before openDatabase(), which would otherwise create the file with the default
        // mode.
        createPrivateFile(filePath);
        openDatabase(filePath);
        // The empty suffix is the database itself; the others are SQLite's side files, which can
        // exist once the store is open.
        for (const char *suffix : {"", "-wal", "-shm", "-journal"})
            tightenFile(filePath + QLatin1String(suffix));
        // SQLite quietly opens a write-protected file for reading only, and CREATE ... IF NOT
        // EXISTS passes when the tables are there, so this has to be asked for.
        if (sqlite3_db_readonly(m_db, "main") == 1)
            throw StoreError(QStringLiteral("the file is read-only"));
        m_persistent = true;
    } catch (const AppError &e) {
        m_openError = QStringLiteral("The settings store \"%1\" cannot be used: %2. "
                                     "Settings of this session are not kept.")
                          .arg(filePath, e.message());
        // SQLite can hand back a handle even when opening fails, so it is closed before m_db is
        // reused.
        if (m_db) {
            sqlite3_close(m_db);
            m_db = nullptr;
        }
        openDatabase(QStringLiteral(":memory:"));
        copyReadableFile(filePath);
    }
}

void UserStore::createPrivateFile(const QString &filePath)
{
#if defined(Q_OS_UNIX)
    // A new store is the user's alone from its first byte; SQLite gives its journal files the
    // mode of the database file.
    const int fd = ::open(
        QFile::encodeName(filePath).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (fd >= 0)
        ::close(fd);
#else
    Q_UNUSED(filePath);
#endif
}

void UserStore::copyReadableFile(const QString &filePath)
{
    // A store that can be read but not written still gives its values for this session.
    sqlite3 *source = nullptr;
    if (sqlite3_open_v2(utf8(filePath).constData(), &source, SQLITE_OPEN_READONLY, nullptr)
        == SQLITE_OK) {
        if (sqlite3_backup *backup = sqlite3_backup_init(m_db, "main", source, "main")) {
            // -1 copies all pages in one step, replacing the content of the memory database.
            sqlite3_backup_step(backup, -1);
            sqlite3_backup_finish(backup);
        }
    }
    sqlite3_close(source);
    // Whatever was copied, the tables this store needs must be there.
    try {
        exec(kSchema);
    } catch (const AppError &) {
        sqlite3_close(m_db);
        m_db = nullptr;
        openDatabase(QStringLiteral(":memory:"));
    }
}

UserStore::~UserStore()
{
    if (m_db)
        sqlite3_close(m_db);
}

void UserStore::openDatabase(const QString &path)
{
    const bool memory = path == QLatin1String(":memory:");
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX;
    if (sqlite3_open_v2(utf8(path).constData(), &m_db, flags, nullptr) != SQLITE_OK) {
        const QString why
            = m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QStringLiteral("out of memory");
        throw StoreError(why);
    }
    sqlite3_busy_timeout(m_db, kBusyWaitMs);
    sqlite3_extended_result_codes(m_db, 1);
    if (!memory) {
        // A file that is not a store is never touched: check before anything is written.
        execPatiently("SELECT count(*) FROM sqlite_master");
        execPatiently("PRAGMA journal_mode=WAL");
        execPatiently("PRAGMA synchronous=FULL");
    }
    execPatiently(kSchema);
}

void UserStore::execPatiently(const char *sql) const
{
    // Two programs starting at the same moment on a new store both set it up: the one that
    // finds it busy waits for the other instead of failing with "database is locked".
    QElapsedTimer waited;
    waited.start();
    for (;;) {
        const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
        // Extended result codes are on, and the low byte is the basic code: SQLITE_BUSY_SNAPSHOT,
        // 517, becomes 5, SQLITE_BUSY.
        const int primary = rc & 0xff;
        if ((primary == SQLITE_BUSY || primary == SQLITE_LOCKED)
            && waited.elapsed() < kBusyWaitMs) {
            // The random pause of 10 to 49 ms keeps two waiting programs from retrying in step.
            QThread::msleep(10 + QRandomGenerator::global()->bounded(40));
            continue;
        }
        if (rc != SQLITE_OK)
            exec(sql); // reports the error as exec() does
        return;
    }
}

void UserStore::exec(const char *sql) const
{
    char *error = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
        const QString why
            = error ? QString::fromUtf8(error) : QString::fromUtf8(sqlite3_errmsg(m_db));
        sqlite3_free(error);
        fail(why);
    }
}

bool UserStore::inTransactionNow() const
{
    // Autocommit is off between BEGIN and its COMMIT or ROLLBACK; inTransaction() uses this to
    // tell a nested call from the outermost.
    return sqlite3_get_autocommit(m_db) == 0;
}

void UserStore::rollback() noexcept
{
    // The result is ignored because SQLite may already have rolled back by itself after a serious
    // error, and ROLLBACK then fails.
    sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

void UserStore::fail(const QString &what) const
{
    throw StoreError(QStringLiteral("Settings store: %1").arg(what));
}

QString UserStore::normalizeKey(const QString &key)
{
    const QStringList parts = key.split('\\', Qt::SkipEmptyParts);
    return parts.join('\\');
}

bool UserStore::keyExists(const QString &key) const
{
    const QString k = normalizeKey(key);
    // The root has no row and counts as present.
    if (k.isEmpty())
        return true;
    Stmt st(m_db, "SELECT 1 FROM dbe_keys WHERE fkey = ?");
    st.bind(1, fold(k));
    return st.step();
}

// Adds the key and its missing ancestors, from the deepest up. It relies on the rule that a stored
// key has all its ancestors stored, which is why deleteKey() must remove whole subtrees. INSERT OR
// IGNORE keeps the spelling of a key already there.
void UserStore::ensureKeyChain(const QString &normalized)
{
    QString path = normalized;
    while (!path.isEmpty()) {
        Stmt st(m_db, "INSERT OR IGNORE INTO dbe_keys(fkey, path, parent) VALUES(?, ?, ?)");
        const QString parent = parentOf(path);
        st.bind(1, fold(path)).bind(2, path).bind(3, fold(parent));
        st.step();
        if (sqlite3_changes(m_db) == 0)
            break; // the rest of the chain exists already
        path = parent;
    }
}

void UserStore::createKey(const QString &key)
{
    const QString k = normalizeKey(key);
    if (k.isEmpty())
        return;
    inTransaction([&] { ensureKeyChain(k); });
}

void UserStore::deleteKey(const QString &key)
{
    const QString k = fold(normalizeKey(key));
    inTransaction([&] {
        if (k.isEmpty()) {
            exec("DELETE FROM dbe_keys; DELETE FROM dbe_values;");
        } else {
            // Folded paths compare exactly, so a range scan on the "<key>\" prefix finds the
            // subtree.
            const QString low = k + '\\';
            const QString high = k + QChar(QLatin1Char('\\').unicode() + 1);
            for (const char *sql :
                 {"DELETE FROM dbe_keys WHERE fkey = ?1 OR (fkey >= ?2 AND fkey < ?3)",
                  "DELETE FROM dbe_values WHERE fkey = ?1 OR (fkey >= ?2 AND fkey < ?3)"}) {
                Stmt st(m_db, sql);
                st.bind(1, k).bind(2, low).bind(3, high);
                st.step();
            }
        }
    });
}

QStringList UserStore::subKeys(const QString &key) const
{
    Stmt st(m_db, "SELECT path FROM dbe_keys WHERE parent = ?");
    st.bind(1, fold(normalizeKey(key)));
    QStringList names;
    while (st.step()) {
        const QString path = st.text(0);
        // For a top-level key lastIndexOf() gives -1, so mid(0) keeps the whole path.
        names << path.mid(path.lastIndexOf('\\') + 1);
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

QStringList UserStore::valueNames(const QString &key) const
{
    Stmt st(m_db, "SELECT name FROM dbe_values WHERE fkey = ?");
    st.bind(1, fold(normalizeKey(key)));
    QStringList names;
    while (st.step())
        names << st.text(0);
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return names;
}

std::optional<UserStore::Value> UserStore::value(const QString &key, const QString &name) const
{
    Stmt st(m_db, "SELECT name, kind, data FROM dbe_values WHERE fkey = ? AND fname = ?");
    st.bind(1, fold(normalizeKey(key))).bind(2, fold(name));
    if (!st.step())
        return std::nullopt;
    // The name returned is the stored spelling, which may differ in case from the one asked for.
    return Value{st.text(0), Kind(st.integer(1)), st.text(2)};
}

bool UserStore::valueExists(const QString &key, const QString &name) const
{
    return value(key, name).has_value();
}

// Leaves the key in place even when its last value goes. The single statement commits by itself,
// or belongs to the batch that is open.
void UserStore::deleteValue(const QString &key, const QString &name)
{
    Stmt st(m_db, "DELETE FROM dbe_values WHERE fkey = ? AND fname = ?");
    st.bind(1, fold(normalizeKey(key))).bind(2, fold(name));
    st.step();
}

// The key must already be normalised. An empty key adds no key row, and the value is then stored
// under the root.
void UserStore::putValue(const QString &normalizedKey, const Value &v)
{
    ensureKeyChain(normalizedKey);
    // The first spelling of a value name is kept, as the registry does.
    Stmt st(m_db,
            "INSERT INTO dbe_values(fkey, fname, name, kind, data) VALUES(?1, ?2, ?3, ?4, ?5) "
            "ON CONFLICT(fkey, fname) DO UPDATE SET kind = excluded.kind, data = excluded.data");
    st.bind(1, fold(normalizedKey))
        .bind(2, fold(v.name))
        .bind(3, v.name)
        .bind(4, int(v.kind))
        .bind(5, v.text);
    st.step();
}

void UserStore::writeValue(const QString &key, const QString &name, Kind kind, const QString &text)
{
    const QString k = normalizeKey(key);
    inTransaction([&] { putValue(k, Value{name, kind, text}); });
}

void UserStore::writeString(const QString &key, const QString &name, const QString &text)
{
    writeValue(key, name, Kind::String, text);
}

void UserStore::writeExpandString(const QString &key, const QString &name, const QString &text)
{
    writeValue(key, name, Kind::ExpandString, text);
}

void UserStore::writeInteger(const QString &key, const QString &name, qint32 number)
{
    writeValue(key, name, Kind::Integer, QString::number(number));
}

void UserStore::writeBool(const QString &key, const QString &name, bool flag)
{
    writeValue(key, name, Kind::Boolean, flag ? QStringLiteral("1") : QStringLiteral("0"));
}

std::optional<QString> UserStore::readString(const QString &key, const QString &name) const
{
    const auto v = value(key, name);
    if (!v)
        return std::nullopt;
    if (v->kind != Kind::String && v->kind != Kind::ExpandString)
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->text;
}

std::optional<qint32> UserStore::readInteger(const QString &key, const QString &name) const
{
    const auto v = value(key, name);
    if (!v)
        return std::nullopt;
    // Booleans pass too, since their text 1 or 0 parses as a number; readBool() relies on this.
    if (v->kind != Kind::Integer && v->kind != Kind::Boolean)
        throw StoreError(QStringLiteral("Invalid data type for '%1'").arg(name));
    return v->text.toInt();
}

std::optional<bool> UserStore::readBool(const QString &key, const QString &name) const
{
    const auto number = readInteger(key, name);
    if (!number)
        return std::nullopt;
    // An Integer value reads as well: 5 gives true, 0 false.
    return *number != 0;
}
