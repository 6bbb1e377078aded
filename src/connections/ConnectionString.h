#pragma once
#include <QList>
#include <QPair>
#include <QString>

// OLE DB style connection strings: "Key=Value;Key2=Value2;". Keys compare without regard to
// case and surrounding blanks. A value may stand in double or single quotes, the quote doubled
// inside; quoteValue() quotes exactly the values that would otherwise change the string's pairs.
class ConnectionString
{
public:
    using Pair = QPair<QString, QString>;

    ConnectionString() = default;
    // Reads a string; AppError (class "EOleException") when a quoted value is not closed.
    static ConnectionString parse(const QString &text);

    // The value of `key`, empty when absent; the last occurrence wins.
    QString value(const QString &key) const;
    bool contains(const QString &key) const;
    void set(const QString &key, const QString &value);
    void remove(const QString &key);
    const QList<Pair> &pairs() const { return m_pairs; }

    // "Key=Value;" for every pair, values quoted where they need it.
    QString toString() const;
    // The same with the values of password keys replaced by "*****", for messages and logs.
    QString toDisplayString() const;

    // A value as it must be written after "Key=": unchanged when it is plain, otherwise in
    // double quotes (single quotes when it holds a double quote and no single one), the quote
    // doubled inside.
    static QString quoteValue(const QString &value);
    static bool isSecretKey(const QString &key);

    // What a window shows in place of a password: always the same text, whatever the
    // password's length.
    static const QString &secretMask();
    // `text` with the value of every non-empty password pair replaced by secretMask(), also
    // inside the quoted ODBC text of "Extended Properties"; everything else stays exactly as
    // written. Never fails: a malformed text is masked as far as it can be read.
    static QString maskSecrets(const QString &text);
    // Undoes maskSecrets() on a text the user may have edited since: a password pair whose
    // value is still secretMask() gets back the value of the same pair (the same key, counted
    // in order) in `original`, the text that was masked. Password values the user typed stay as
    // typed.
    static QString unmaskSecrets(const QString &shown, const QString &original);

private:
    QList<Pair> m_pairs;
};
