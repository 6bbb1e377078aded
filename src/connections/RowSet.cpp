#include "connections/RowSet.h"
#include "connections/DbQuery.h"
#include "support/Errors.h"
#include <QSqlError>
#include <QSqlRecord>
#include <QSqlTableModel>

namespace {
// The table model of a row set, for a table reference quoted by the caller. The driver looks
// the table's columns and key up by that reference, which some drivers cannot do for every
// quoted name (quote characters or dots inside it); the rows are then selected from the
// reference as given, and edits name their row by all its columns.
//
// A reference holding a single quote or a backslash is never handed to the driver's lookup:
// some drivers paste the name into a string literal of their own catalogue query. Such a table
// opens, but its edits cannot be posted.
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
    }

protected:
    QString selectStatement() const override
    {
        if (!m_ownSelect)
            return QSqlTableModel::selectStatement();
        return QStringLiteral("SELECT * FROM ") + m_reference;
    }

private:
    QString m_reference;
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
    if (!model->select())
        throw DatabaseError(sqlErrorText(model->lastError()));
    m_model = std::move(model);
    // Rows are fetched as they are needed (the grid scrolling, moving on, counting).
    m_columns = DbStatement::describe(m_model->query(), connection.driverName());
    m_state = State::Browse;
    setCurrentRow(0);
}

void DbRowSet::close()
{
    m_model.reset();
    m_columns.clear();
    m_state = State::Inactive;
    m_row = -1;
    m_eof = true;
    m_bof = true;
}

void DbRowSet::fetchAll() const
{
    while (m_model->canFetchMore())
        m_model->fetchMore();
}

void DbRowSet::fetchTo(int row) const
{
    while (row >= m_model->rowCount() && m_model->canFetchMore())
        m_model->fetchMore();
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
