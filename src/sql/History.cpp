/*
 * Keeps the list of executed statements as a table model and moves it to and from text, a file and
 * the state store. AddToHistory formats times, duration and result once, so an entry holds plain
 * text that is never parsed back. The texts for saving and printing, the stored items and the
 * table cells all take their values through HistoryEntry::column, which makes its numbering the
 * common order. save and load use one key layout, and load merges the stored entries with those
 * recorded in this run.
 */
#include "sql/History.h"
#include "commands/RegistryIni.h"
#include "sql/StatementKind.h"
#include "support/AtomicFile.h"
#include "support/Errors.h"
#include "support/UserStore.h"

#include <QFile>
#include <QLocale>
#include <QStringConverter>

namespace {
const QString kSection = QStringLiteral("HistoryList");
const QString kStateKey = QStringLiteral("SAVE\\YUL");
} // namespace

// These numbers must match the Column enumeration, the captions and widths, and the order in which
// load fills an entry. A number outside 0 to 5 gives an empty text.
QString HistoryEntry::column(int i) const
{
    switch (i) {
    case 0:
        return start;
    case 1:
        return end;
    case 2:
        return duration;
    case 3:
        return sql;
    case 4:
        return type;
    case 5:
        return result;
    default:
        return {};
    }
}

// Years, months and days are not remainders of one another: 400 days give "1y 13m 400d", from 400
// / 365.25, 400 / 30.4375 and 400. The smaller units are: 90061001 ms give " 1d 1h 1mn 1s 1ms". An
// invalid time makes msecsTo answer 0, so the text is empty, as it is when the end lies before the
// start.
QString FormatDuration(const QDateTime &from, const QDateTime &to)
{
    const qint64 ms = from.msecsTo(to);
    if (ms <= 0)
        return {};
    const double days = double(ms) / 86400000.0;
    const qint64 years = qint64(days / 365.25);
    const qint64 months = qint64(days / 30.4375);
    const qint64 wholeDays = qint64(days);
    const qint64 hours = (ms / 3600000) % 24;
    const qint64 minutes = (ms / 60000) % 60;
    const qint64 seconds = (ms / 1000) % 60;
    const qint64 millis = ms % 1000;
    QString text;
    if (years > 0)
        text += QString::number(years) + 'y';
    const std::pair<qint64, const char *> parts[] = {{months, "m"},
                                                     {wholeDays, "d"},
                                                     {hours, "h"},
                                                     {minutes, "mn"},
                                                     {seconds, "s"},
                                                     {millis, "ms"}};
    for (const auto &[n, unit] : parts) {
        if (n > 0)
            text += ' ' + QString::number(n) + QLatin1String(unit);
    }
    return text;
}

// The system's locale at the time of the call shapes the text. Stored entries keep the form they
// were recorded in, even if the locale changes later.
QString HistoryTimestamp(const QDateTime &when)
{
    const QLocale locale = QLocale::system();
    return locale.toString(when.date(), QLocale::ShortFormat) + ' '
           + locale.toString(when.time(), QLocale::LongFormat);
}

HistoryModel::HistoryModel(std::function<QDateTime()> clock, QObject *parent)
    : QAbstractTableModel(parent)
    , m_clock(std::move(clock))
{}

int HistoryModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : count();
}

int HistoryModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : kColumns;
}

QVariant HistoryModel::data(const QModelIndex &index, int role) const
{
    // This check also protects entry(), which reads the vector without testing the row.
    if (!index.isValid() || index.row() >= count())
        return {};
    const HistoryEntry &e = entry(index.row());
    switch (role) {
    case Qt::DisplayRole:
    case Qt::ToolTipRole:
        return e.column(index.column());
    case TypeRole:
        return e.type;
    case HighlightRole:
        return matchesSearch(index.row());
    case ResultRole:
        return e.result;
    default:
        return {};
    }
}

QVariant HistoryModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0
        && section < kColumns)
        return columnCaptions().at(section);
    return QAbstractTableModel::headerData(section, orientation, role);
}

QStringList HistoryModel::columnCaptions()
{
    return {QStringLiteral("Start Timestamp"),
            QStringLiteral("End Timestamp"),
            QStringLiteral("Duration"),
            QStringLiteral("SQL Text"),
            QStringLiteral("Type"),
            QStringLiteral("Result")};
}

QList<int> HistoryModel::columnWidths()
{
    return {115, 115, 60, 680, 60, 300};
}

// The clock is read here, so the end time is the moment of recording and callers should report
// right after the statement finishes. A statement that failed gets the type "ERROR" whatever its
// kind, and `len` is then ignored; otherwise a `len` of 3 gives "3 rows".
int HistoryModel::AddToHistory(const QString &cmd,
                               const QDateTime &dt,
                               qint64 len,
                               const QString &err)
{
    const QDateTime end = m_clock();
    HistoryEntry e;
    e.start = HistoryTimestamp(dt);
    e.end = HistoryTimestamp(end);
    e.duration = FormatDuration(dt, end);
    e.sql = cmd;
    if (!err.isEmpty()) {
        e.type = QStringLiteral("ERROR");
        e.result = err;
    } else {
        e.type = GetStatementKind(cmd);
        e.result = QString::number(len) + QStringLiteral(" rows");
    }
    const int row = count();
    beginInsertRows(QModelIndex(), row, row);
    m_entries.push_back(std::move(e));
    endInsertRows();
    return row;
}

void HistoryModel::clear()
{
    beginResetModel();
    m_entries.clear();
    endResetModel();
}

void HistoryModel::removeEntry(int row)
{
    if (row < 0 || row >= count())
        return;
    beginRemoveRows(QModelIndex(), row, row);
    m_entries.erase(m_entries.begin() + row);
    endRemoveRows();
}

void HistoryModel::keepOnly(int row)
{
    if (row < 0 || row >= count())
        return;
    beginResetModel();
    // The entry is taken out first, because clearing the vector would destroy it.
    HistoryEntry kept = m_entries[size_t(row)];
    m_entries.clear();
    m_entries.push_back(std::move(kept));
    endResetModel();
}

// The search hides no rows; it only changes what HighlightRole answers, so views are told to ask
// again. An empty text matches nothing and so removes the marks. With no entries there is no valid
// index to report.
void HistoryModel::setSearchText(const QString &text)
{
    m_search = text;
    if (count() > 0)
        emit dataChanged(index(0, 0), index(count() - 1, kColumns - 1), {HighlightRole});
}

bool HistoryModel::matchesSearch(int row) const
{
    return !m_search.isEmpty() && entry(row).sql.contains(m_search, Qt::CaseSensitive);
}

QString HistoryModel::saveText() const
{
    QString text;
    for (const HistoryEntry &e : m_entries) {
        text += e.start;
        for (int c = 1; c < kColumns; ++c)
            text += '\t' + e.column(c);
        text += QStringLiteral("\r\n");
    }
    return text;
}

void HistoryModel::saveToFile(const QString &fileName) const
{
    QStringEncoder encoder(QStringConverter::System);
    writeFileAtomically(fileName, encoder.encode(saveText()));
}

QString HistoryModel::printText() const
{
    QStringList lines;
    for (const HistoryEntry &e : m_entries) {
        QString line = e.start;
        for (int c = 1; c < kColumns; ++c)
            line += ' ' + e.column(c);
        lines << line;
    }
    return lines.join(QStringLiteral("\r\n"));
}

void HistoryModel::save(UserStore &store, bool visible) const
{
    store.batch([&] {
        RegistryIni ini(store, kStateKey);
        // Without this, items of a longer list saved earlier would stay in the section behind the
        // new ones.
        ini.EraseSection(kSection);
        ini.WriteBool(kSection, QStringLiteral("Visible"), visible);
        // The stored counts are last indexes, not sizes: three entries give 2, and an empty list
        // gives -1, for which the loop in load does not run.
        ini.WriteInteger(kSection, QStringLiteral("Count"), count() - 1);
        ini.WriteInteger(kSection, QStringLiteral("ColumnsCount"), kColumns - 1);
        const QStringList captions = columnCaptions();
        for (int c = 0; c < kColumns; ++c)
            ini.WriteExpandString(kSection, QStringLiteral("ColumnCaption %1").arg(c), captions[c]);
        for (int i = 0; i < count(); ++i) {
            const HistoryEntry &e = entry(i);
            ini.WriteInteger(kSection, QStringLiteral("SubCount %1").arg(i), kColumns - 2);
            ini.WriteExpandString(kSection, QStringLiteral("Item %1").arg(i), e.start);
            // The start time is stored as "Item i", so the sub-items are shifted by one column:
            // "SubItem 0 2" is column 3, the SQL text of the first entry.
            for (int j = 0; j < kColumns - 1; ++j)
                ini.WriteExpandString(
                    kSection, QStringLiteral("SubItem %1 %2").arg(i).arg(j), e.column(j + 1));
        }
    });
}

// Call this once per model: a second call would put the stored entries in front of a list that
// already contains them. THistoryForm::loadSaved sees to that with a flag.
void HistoryModel::load(UserStore &store)
{
    RegistryIni ini(store, kStateKey);
    std::vector<HistoryEntry> loaded;
    const int last = ini.ReadInteger(kSection, QStringLiteral("Count"), -1);
    for (int i = 0; i <= last; ++i) {
        // A count larger than what was stored ends at the first missing entry.
        if (!ini.ValueExists(kSection, QStringLiteral("Item %1").arg(i)))
            break;
        QStringList columns{ini.ReadString(kSection, QStringLiteral("Item %1").arg(i), QString())};
        const int subLast = ini.ReadInteger(kSection, QStringLiteral("SubCount %1").arg(i), -1);
        // At most five sub-items are read, however large the stored count is, and missing ones are
        // filled with empty texts below. The six columns used to build the entry therefore exist.
        for (int j = 0; j <= subLast && j < kColumns - 1; ++j)
            columns << ini.ReadString(
                kSection, QStringLiteral("SubItem %1 %2").arg(i).arg(j), QString());
        while (columns.size() < kColumns)
            columns << QString();
        loaded.push_back({columns[0], columns[1], columns[2], columns[3], columns[4], columns[5]});
    }
    // Entries recorded before the saved list was read stay, after the saved ones.
    beginResetModel();
    loaded.insert(loaded.end(), m_entries.begin(), m_entries.end());
    m_entries = std::move(loaded);
    endResetModel();
}
