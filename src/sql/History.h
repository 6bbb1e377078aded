#pragma once
#include <QAbstractTableModel>
#include <QDateTime>
#include <QString>
#include <functional>
#include <vector>

class UserStore;

// One executed statement: when it started and ended, how long it took, its text, its kind
// ("ERROR" when it failed) and its result (rows or the error message).
struct HistoryEntry
{
    QString start;
    QString end;
    QString duration;
    QString sql;
    QString type;
    QString result;

    QString column(int i) const;
};

// The elapsed time from `from` to `to` as the history shows it: whole years, months and days
// (each the whole elapsed count), then hours, minutes, seconds and milliseconds as remainders,
// each part greater than 0 followed by its unit; every part but a leading years part starts
// with a blank. Under a millisecond gives the empty text.
QString FormatDuration(const QDateTime &from, const QDateTime &to);

// A time stamp as the history writes it: the short date, a blank, the long time.
QString HistoryTimestamp(const QDateTime &when);

// The execution history as a table of six columns. Entries are only appended at the end, or
// removed by the user. Rows matching the search text (case-sensitive, in the SQL text) answer
// true for HighlightRole; TypeRole answers the entry's kind for icons.
class HistoryModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    enum Role { TypeRole = Qt::UserRole + 1, HighlightRole, ResultRole };
    enum Column { StartColumn, EndColumn, DurationColumn, SqlColumn, TypeColumn, ResultColumn };
    static constexpr int kColumns = 6;

    // `clock` answers now.
    explicit HistoryModel(
        std::function<QDateTime()> clock = [] { return QDateTime::currentDateTime(); },
        QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    // Appends the entry of statement `cmd` started at `dt` with `len` affected rows, or the
    // error `err` when it is not empty. Answers the new row.
    int AddToHistory(const QString &cmd, const QDateTime &dt, qint64 len, const QString &err);
    const HistoryEntry &entry(int row) const { return m_entries[size_t(row)]; }
    int count() const { return int(m_entries.size()); }
    void clear();
    void removeEntry(int row);
    // Removes every entry but `row`.
    void keepOnly(int row);

    void setSearchText(const QString &text);
    QString searchText() const { return m_search; }
    bool matchesSearch(int row) const;

    // One line per entry: the columns separated by TAB, lines ended by CR LF.
    QString saveText() const;
    // Writes saveText() to `fileName` in the system's code page, replacing the file.
    void saveToFile(const QString &fileName) const;
    // Every entry with its columns separated by blanks, entries separated by CR LF.
    QString printText() const;

    // The list in the state store under "SAVE\YUL", section "HistoryList", in the list
    // format of the window state keeper; `visible` is written as "Visible".
    void save(UserStore &store, bool visible) const;
    // Puts the saved entries before the ones recorded so far in this run.
    void load(UserStore &store);

    static QStringList columnCaptions();
    static QList<int> columnWidths();

private:
    std::function<QDateTime()> m_clock;
    std::vector<HistoryEntry> m_entries;
    QString m_search;
};
