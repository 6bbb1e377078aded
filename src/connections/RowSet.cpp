#include "connections/RowSet.h"
#include "connections/DbQuery.h"
#include "connections/SqlNames.h"
#include "connections/SqliteRows.h"
#include "support/Errors.h"
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlField>
#include <QSqlIndex>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSqlTableModel>
#include <algorithm>
#include <limits>

namespace {
QString noKeyMessage(qint64 rows)
{
    return QStringLiteral("This table has no key and %1 rows match; nothing was changed").arg(rows);
}

QString goneMessage()
{
    return QStringLiteral("The row is no longer in the table as it was read; nothing was changed. "
                          "Refresh to read the table again");
}

// Whether a value read from this column of a `driver` result, bound again as a parameter,
// compares equal to the stored value. Values that lose something on the way (floating-point
// numbers printed and parsed, fractional seconds, types without an equality operator) do not.
bool comparesExactly(const QString &driver, const QSqlField &field)
{
    if (driver == QLatin1String("QSQLITE"))
        return true; // the values read are the values stored
    if (driver == QLatin1String("QPSQL")) {
        // By type oid: bool, bytea, char, name, int8, int2, int4, text, oid, bpchar, varchar,
        // date, numeric, uuid.
        static const QList<int> exact
            = {16, 17, 18, 19, 20, 21, 23, 25, 26, 1042, 1043, 1082, 1700, 2950};
        return exact.contains(field.typeID());
    }
    switch (field.metaType().id()) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::QString:
    case QMetaType::QByteArray:
    case QMetaType::QDate:
        return true;
    default:
        return false;
    }
}

// The table model of a row set, for a table reference quoted by the caller. The driver looks
// the table's columns and key up by that reference, which some drivers cannot do for every
// quoted name (quote characters or dots inside it); the rows are then selected from the
// reference as given.
//
// A reference holding a single quote or a backslash is never handed to the driver's lookup:
// some drivers paste the name into a string literal of their own catalogue query. Such a table
// opens, but rows cannot be inserted into it.
//
// An update or a delete changes exactly the row shown, or nothing: the row is named by its
// primary key; without one by the database's own row identity (SQLite's rowid, PostgreSQL's
// ctid), read as a hidden last column, together with the values read (a deleted row's identity
// is given to new rows); without that by all its columns, in a transaction that first counts
// the rows matching and goes on only when there is exactly one. MySQL and MariaDB have no row
// identity but limit a change to one row: there rows that match in every column (twins, which
// nothing tells apart) are changed one at a time with LIMIT 1. Values are bound, never written
// into the statement.
class TableModel : public QSqlTableModel
{
public:
    using QSqlTableModel::QSqlTableModel;

    void setTable(const QString &reference) override
    {
        m_reference = reference;
        const bool lookup
            = !reference.contains(QLatin1Char('\'')) && !reference.contains(QLatin1Char('\\'));
        QSqlTableModel::setTable(lookup ? reference : QString());
        m_ownSelect = QSqlTableModel::record().isEmpty();
        m_identity.clear();
        if (!m_ownSelect && primaryKey().isEmpty()) {
            const QString driver = database().driverName();
            if (driver == QLatin1String("QPSQL")) {
                m_identity = QStringLiteral("ctid");
            } else if (driver == QLatin1String("QSQLITE")) {
                // The first of SQLite's names for the row id that no column of the table takes.
                for (const char *name : {"rowid", "_rowid_", "oid"}) {
                    if (QSqlTableModel::record().indexOf(QLatin1String(name)) < 0) {
                        m_identity = QLatin1String(name);
                        break;
                    }
                }
            }
            // After the table's columns.
            m_identityColumn = int(QSqlTableModel::record().count());
        }
    }

    // On SQLite the rows are read again through a compact reader: the driver keeps every row
    // it read as variants, which makes reading a large table (moving to its last row) several
    // times slower. The driver's query ran first, so errors, the record and the edit buffer
    // are the driver's own.
    bool select() override
    {
        if (!QSqlTableModel::select())
            return false;
        if (std::unique_ptr<SqliteRows> rows = SqliteRows::reread(QSqlQueryModel::query()))
            QSqlTableModel::setQuery(QSqlQuery(rows.release()));
        return true;
    }

    // Reads up to `rows` more rows, announced to views as one insertion (fetchMore() reads 255
    // at a time, each announced on its own). QSqlQueryModel reads up to any row asked for
    // beyond those it holds; a row after every row of the model is no inserted one.
    void readRows(int rows)
    {
        if (rows <= 0 || !canFetchMore())
            return;
        const int last
            = rowCount() + std::min(rows, std::numeric_limits<int>::max() - rowCount()) - 1;
        QSqlQueryModel::data(createIndex(last, 0), Qt::EditRole);
    }

    // The hidden column holding the row identity, -1 without one.
    int identityColumn() const { return m_identity.isEmpty() ? -1 : m_identityColumn; }
    // Selects without the row identity (a view has none).
    void dropIdentity() { m_identity.clear(); }

protected:
    QString selectStatement() const override
    {
        if (m_ownSelect)
            return QStringLiteral("SELECT * FROM ") + m_reference;
        if (m_identity.isEmpty())
            return QSqlTableModel::selectStatement();
        QString select
            = QStringLiteral("SELECT *, ") + m_identity + QStringLiteral(" FROM ") + m_reference;
        if (!filter().isEmpty())
            select += QStringLiteral(" WHERE (") + filter() + QLatin1Char(')');
        const QString order = orderByClause();
        if (!order.isEmpty())
            select += QLatin1Char(' ') + order;
        return select;
    }

    bool updateRowInTable(int row, const QSqlRecord &values) override
    {
        QStringList sets;
        QVariantList binds;
        const int identity = identityColumn();
        for (int i = 0; i < values.count(); ++i) {
            if (i == identity || !values.isGenerated(i))
                continue;
            sets << quote(values.fieldName(i)) + QStringLiteral(" = ?");
            binds << values.value(i);
        }
        if (sets.isEmpty())
            return true;
        return writeRow(QStringLiteral("UPDATE ") + m_reference + QStringLiteral(" SET ")
                            + sets.join(QStringLiteral(", ")),
                        binds,
                        row);
    }

    bool deleteRowFromTable(int row) override
    {
        return writeRow(QStringLiteral("DELETE FROM ") + m_reference, {}, row);
    }

private:
    QString quote(const QString &name) const
    {
        return SqlNames::quotePart(name, database().driver());
    }

    // Adds to a row identity's condition the values read of every column that compares
    // exactly (`columns` describes the select's columns, the identity last).
    template<typename Match>
    void matchValuesRead(const QSqlRecord &read, const QSqlRecord &columns, Match &match) const
    {
        const QString driver = database().driverName();
        for (int i = 0; i < identityColumn() && i < columns.count(); ++i) {
            const QString name = columns.fieldName(i);
            if (read.indexOf(name) >= 0 && comparesExactly(driver, columns.field(i)))
                match(name, read.value(name));
        }
    }

    // Runs `head` with a WHERE clause naming the model's row `row` as it was read.
    bool writeRow(const QString &head, QVariantList binds, int row)
    {
        QStringList where;
        QVariantList whereBinds;
        const auto match = [&](const QString &name, const QVariant &value) {
            if (value.isNull()) {
                where << quote(name) + QStringLiteral(" IS NULL");
            } else {
                where << quote(name) + QStringLiteral(" = ?");
                whereBinds << value;
            }
        };
        // The row as read: its key, or all its values when the table has none.
        const QSqlRecord read = primaryValues(row);
        const int identity = identityColumn();
        const bool check = primaryKey().isEmpty() && identity < 0;
        if (identity >= 0) {
            const QModelIndex atQuery = indexInQuery(index(row, identity));
            QSqlQuery rows = query();
            if (atQuery.isValid() && rows.seek(atQuery.row())) {
                where << m_identity + QStringLiteral(" = ?");
                whereBinds << rows.value(identity);
                matchValuesRead(read, rows.record(), match);
            }
        } else {
            for (int i = 0; i < read.count(); ++i)
                match(read.fieldName(i), read.value(i));
        }
        if (where.isEmpty()) {
            setLastError(QSqlError(QStringLiteral("The row cannot be named; nothing was changed"),
                                   QString(),
                                   QSqlError::StatementError));
            return false;
        }
        const QString condition = QStringLiteral(" WHERE ") + where.join(QStringLiteral(" AND "));
        binds << whereBinds;

        QSqlDatabase db = database();
        const bool limitOne = check && db.driverName() == QLatin1String("QMYSQL");
        const bool ownTransaction
            = check && db.driver()->hasFeature(QSqlDriver::Transactions) && db.transaction();
        const auto fail = [&](const QSqlError &error) {
            if (ownTransaction)
                db.rollback();
            setLastError(error);
            return false;
        };
        if (check) {
            QSqlQuery count(db);
            if (!count.prepare(QStringLiteral("SELECT COUNT(*) FROM ") + m_reference + condition))
                return fail(count.lastError());
            for (const QVariant &v : std::as_const(whereBinds))
                count.addBindValue(v);
            if (!count.exec() || !count.next())
                return fail(count.lastError());
            const qint64 rows = count.value(0).toLongLong();
            if (rows != 1 && !(limitOne && rows > 1))
                return fail(QSqlError(noKeyMessage(rows), QString(), QSqlError::StatementError));
        }
        QSqlQuery statement(db);
        if (!statement.prepare(head + condition
                               + (limitOne ? QStringLiteral(" LIMIT 1") : QString())))
            return fail(statement.lastError());
        for (const QVariant &v : std::as_const(binds))
            statement.addBindValue(v);
        if (!statement.exec())
            return fail(statement.lastError());
        const int affected = statement.numRowsAffected();
        if (check && affected > 1)
            return fail(QSqlError(noKeyMessage(affected), QString(), QSqlError::StatementError));
        if (identity >= 0 && affected == 0)
            return fail(QSqlError(goneMessage(), QString(), QSqlError::StatementError));
        if (ownTransaction && !db.commit())
            return fail(db.lastError());
        return true;
    }

    QString m_reference;
    QString m_identity; // the expression of the row identity, empty without one
    int m_identityColumn = -1;
    bool m_ownSelect = false;
};
} // namespace

DbRowSet::DbRowSet(DbConnection &connection, const QString &tableName)
    : DbAttached(connection)
    , m_tableName(tableName)
{}

DbRowSet::~DbRowSet() = default;

void DbRowSet::open()
{
    close();
    DbConnection &connection = openConnection();
    auto model = std::make_unique<TableModel>(nullptr, connection.database());
    model->setEditStrategy(QSqlTableModel::OnManualSubmit);
    model->setTable(m_tableName);
    if (!model->select()) {
        if (model->identityColumn() < 0)
            throw DatabaseError(sqlErrorText(model->lastError()));
        model->dropIdentity(); // a view
        if (!model->select())
            throw DatabaseError(sqlErrorText(model->lastError()));
    }
    m_identityColumn = model->identityColumn();
    m_model = std::move(model);
    // Rows are fetched as they are needed (the grid scrolling, moving on, counting).
    m_columns = DbStatement::describe(m_model->query(), connection.driverName());
    if (m_identityColumn >= 0)
        m_columns.removeLast();
    m_state = State::Browse;
    setCurrentRow(0);
}

void DbRowSet::close()
{
    m_model.reset();
    m_columns.clear();
    m_identityColumn = -1;
    m_state = State::Inactive;
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

namespace {
TableModel &tableModel(const std::unique_ptr<QSqlTableModel> &model)
{
    return static_cast<TableModel &>(*model);
}
} // namespace

void DbRowSet::fetchAll() const
{
    while (m_model->canFetchMore())
        tableModel(m_model).readRows(1 << 16);
}

void DbRowSet::fetchTo(int row) const
{
    if (row >= m_model->rowCount())
        tableModel(m_model).readRows(row + 1 - m_model->rowCount());
}

bool DbRowSet::canReadMore() const
{
    return m_model && m_model->canFetchMore();
}

int DbRowSet::readMore(int rows)
{
    if (m_model)
        tableModel(m_model).readRows(rows);
    return fetchedCount();
}

int DbRowSet::fetchedCount() const
{
    return m_model ? m_model->rowCount() : -1;
}

bool DbRowSet::isModified() const
{
    return m_model && m_model->isDirty();
}

int DbRowSet::recordCount() const
{
    if (!m_model)
        return -1;
    fetchAll();
    return m_model->rowCount();
}

bool DbRowSet::setCurrentRow(int row)
{
    checkOpen();
    fetchTo(row);
    const int count = fetchedCount();
    if (count == 0) {
        m_row = -1;
        m_eof = m_bof = true;
        return false;
    }
    m_row = qBound(0, row, count - 1);
    m_eof = m_bof = false;
    return true;
}

bool DbRowSet::next()
{
    checkOpen();
    fetchTo(m_row + 1);
    if (m_row + 1 >= fetchedCount()) {
        m_eof = true;
        return false;
    }
    ++m_row;
    m_bof = false;
    return true;
}

bool DbRowSet::prior()
{
    checkOpen();
    if (m_row <= 0) {
        m_bof = true;
        return false;
    }
    --m_row;
    m_eof = false;
    return true;
}

QStringList DbRowSet::fieldNames() const
{
    QStringList names;
    for (const DbColumn &c : m_columns)
        names << c.name;
    return names;
}

int DbRowSet::indexOf(const QString &name) const
{
    for (int i = 0; i < m_columns.size(); ++i) {
        if (m_columns.at(i).name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

void DbRowSet::checkOpen() const
{
    if (!m_model)
        throw DatabaseError(QStringLiteral("Cannot perform this operation on a closed dataset"));
}

void DbRowSet::checkRow() const
{
    checkOpen();
    if (m_row < 0 || m_row >= fetchedCount())
        throw DatabaseError(QStringLiteral("No current record"));
}

QVariant DbRowSet::value(int i) const
{
    checkRow();
    if (i < 0 || i >= m_columns.size())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(i));
    return FieldKinds::normalize(m_columns.at(i).kind,
                                 m_model->data(m_model->index(m_row, i), Qt::EditRole));
}

DbField DbRowSet::field(int i) const
{
    QVariant v = value(i);
    return DbField(m_columns.at(i), std::move(v));
}

DbField DbRowSet::fieldByName(const QString &name) const
{
    const int i = indexOf(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    return field(i);
}

void DbRowSet::edit()
{
    checkRow();
    if (m_state == State::Browse)
        m_state = State::Edit;
}

void DbRowSet::setValue(int i, const QVariant &value)
{
    checkRow();
    if (i < 0 || i >= m_columns.size())
        throw DatabaseError(QStringLiteral("Field index %1 out of range").arg(i));
    if (!m_model->setData(m_model->index(m_row, i), value, Qt::EditRole))
        throw DatabaseError(
            QStringLiteral("Field '%1' cannot be modified").arg(m_columns.at(i).name));
    if (m_state == State::Browse)
        m_state = State::Edit;
}

void DbRowSet::setValue(const QString &name, const QVariant &value)
{
    const int i = indexOf(name);
    if (i < 0)
        throw DatabaseError(QStringLiteral("Field '%1' not found").arg(name));
    setValue(i, value);
}

void DbRowSet::insertAt(int row)
{
    if (!m_model->insertRow(row))
        throw DatabaseError(sqlErrorText(m_model->lastError()));
    m_row = row;
    m_eof = m_bof = false;
    m_state = State::Insert;
}

void DbRowSet::insert()
{
    checkOpen();
    insertAt(m_row >= 0 ? m_row : recordCount());
}

void DbRowSet::append()
{
    checkOpen();
    insertAt(recordCount());
}

void DbRowSet::deleteRecord()
{
    checkRow();
    if (!m_model->removeRow(m_row))
        throw DatabaseError(sqlErrorText(m_model->lastError()));
    // A row inserted and not yet posted disappears at once.
    if (m_row >= fetchedCount())
        setCurrentRow(fetchedCount() - 1);
}

void DbRowSet::post()
{
    checkOpen();
    if (!m_model->isDirty()) {
        m_state = State::Browse;
        return;
    }
    if (!m_model->submitAll())
        throw DatabaseError(sqlErrorText(m_model->lastError()));
    m_state = State::Browse;
    setCurrentRow(m_row);
}

void DbRowSet::cancel()
{
    checkOpen();
    m_model->revertAll();
    m_state = State::Browse;
    setCurrentRow(m_row);
}

void DbRowSet::refresh()
{
    checkOpen();
    post();
    if (!m_model->select())
        throw DatabaseError(sqlErrorText(m_model->lastError()));
    setCurrentRow(m_row);
}
