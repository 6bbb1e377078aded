/*
 * Splits connection strings into key and value pairs, writes pairs back with quotes where they
 * need them, and swaps password values for a mask and back. Two scanners read the text: parse()
 * collects unquoted values and throws on an unclosed quote, while rawPairs() records positions and
 * accepts such a text. Masking and unmasking work on those positions and splice all their
 * replacements in at the end, so the rest of the text keeps its exact spelling. Both call
 * themselves for the text nested in "Extended Properties".
 */
#include "connections/ConnectionString.h"
#include "support/Errors.h"
#include <QHash>

namespace {
bool sameKey(const QString &a, const QString &b)
{
    // Only outer blanks are ignored: "UserID" and "User ID" are different keys.
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
}

// One pair of a connection string as written: its key and where its value stands.
struct RawPair
{
    QString key;
    qsizetype valueStart = 0; // first character of the value, its opening quote included
    qsizetype valueEnd = 0;   // one past the value, its closing quote included
    QChar quote;              // '"', '\'' or '{' for a value in quotes or braces
    bool closed = true;       // whether that quote is closed
};

// The pairs of `text`, read as parse() reads them (and ODBC values in braces as one value);
// an unclosed quote runs to the end of the text.
QList<RawPair> rawPairs(const QString &text)
{
    QList<RawPair> out;
    const qsizetype n = text.size();
    qsizetype pos = 0;
    while (pos < n) {
        qsizetype keyEnd = pos;
        while (keyEnd < n && text[keyEnd] != u'=' && text[keyEnd] != u';')
            ++keyEnd;
        // A piece without "=" has no value to locate, so it yields no pair and the scan resumes
        // after its ";".
        if (keyEnd >= n || text[keyEnd] == u';') {
            pos = keyEnd + 1;
            continue;
        }
        RawPair pair;
        pair.key = text.mid(pos, keyEnd - pos).trimmed();
        pos = keyEnd + 1;
        while (pos < n && text[pos] == u' ')
            ++pos;
        pair.valueStart = pos;
        if (pos < n && (text[pos] == u'"' || text[pos] == u'\'' || text[pos] == u'{')) {
            const QChar open = text[pos];
            const QChar close = open == u'{' ? QChar(u'}') : open;
            pair.quote = open;
            // Stays false when the text ends before the closing quote, which tells innerText() and
            // requoted() that there is none to drop or add.
            pair.closed = false;
            ++pos;
            while (pos < n) {
                if (text[pos] == close) {
                    // A doubled quote belongs to the value, so both characters are skipped; a
                    // value in braces ends at its first "}".
                    if (open != u'{' && pos + 1 < n && text[pos + 1] == close) {
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    pair.closed = true;
                    break;
                }
                ++pos;
            }
            pair.valueEnd = pos;
            // Text between the closing quote and the next ";" belongs to no value; parse() skips
            // it as well.
            while (pos < n && text[pos] != u';')
                ++pos;
        } else {
            qsizetype end = pos;
            while (end < n && text[end] != u';')
                ++end;
            // Trailing blanks stay outside the value and so survive a replacement: in "PWD=ab
            // ;X=1" the value runs from 4 to 6 and the blank at 6 is kept.
            qsizetype last = end;
            while (last > pos && text[last - 1].isSpace())
                --last;
            pair.valueEnd = last;
            pos = end;
        }
        ++pos; // past ';'
        out << pair;
    }
    return out;
}

bool isNested(const RawPair &pair)
{
    return sameKey(pair.key, QStringLiteral("Extended Properties")) && pair.quote != u'{';
}

// The value of a nested pair without its quotes.
QString innerText(const QString &text, const RawPair &pair)
{
    const QString raw = text.mid(pair.valueStart, pair.valueEnd - pair.valueStart);
    if (pair.quote.isNull())
        return raw;
    // An unclosed value loses only its opening quote; cutting two characters would take its last
    // real one.
    QString inner = raw.mid(1, raw.size() - (pair.closed ? 2 : 1));
    inner.replace(QString(2, pair.quote), QString(pair.quote));
    return inner;
}

// `inner` written back the way `pair` was written.
QString requoted(const RawPair &pair, QString inner)
{
    if (pair.quote.isNull())
        return inner;
    // The reverse of innerText(): a"b inside double quotes is written as "a""b".
    inner.replace(pair.quote, QString(2, pair.quote));
    return pair.quote + inner + (pair.closed ? QString(pair.quote) : QString());
}

// One stretch of a text, from start up to but not including end, and what takes its place. The
// offsets refer to the text before any replacement.
struct Replacement
{
    qsizetype start;
    qsizetype end;
    QString text;
};

QString applied(QString text, const QList<Replacement> &replacements)
{
    // Goes from the last replacement to the first, because each one may change the length: a
    // 2-character password becoming the 8-character mask moves everything after it by 6. The list
    // must therefore be in ascending order without overlaps, as the order of rawPairs() ensures.
    for (auto it = replacements.crbegin(); it != replacements.crend(); ++it)
        text.replace(it->start, it->end - it->start, it->text);
    return text;
}
} // namespace

ConnectionString ConnectionString::parse(const QString &text)
{
    ConnectionString result;
    int pos = 0;
    const int n = int(text.size());
    while (pos < n) {
        // Key up to '=' (or ';' for a key without value).
        int keyEnd = pos;
        while (keyEnd < n && text[keyEnd] != '=' && text[keyEnd] != ';')
            ++keyEnd;
        const QString key = text.mid(pos, keyEnd - pos).trimmed();
        if (keyEnd >= n || text[keyEnd] == ';') {
            // A stray ";" as in "A=1;;B=2" gives an empty key and is dropped, while a named key
            // without "=" is kept with an empty value.
            if (!key.isEmpty())
                result.m_pairs.append({key, QString()});
            pos = keyEnd + 1;
            continue;
        }
        pos = keyEnd + 1;
        while (pos < n && text[pos] == ' ')
            ++pos;
        QString value;
        if (pos < n && (text[pos] == '"' || text[pos] == '\'')) {
            const QChar quote = text[pos];
            ++pos;
            bool closed = false;
            while (pos < n) {
                if (text[pos] == quote) {
                    // Two quotes in a row stand for one character of the value: "a""b" is read as
                    // a"b.
                    if (pos + 1 < n && text[pos + 1] == quote) {
                        value += quote;
                        pos += 2;
                        continue;
                    }
                    ++pos;
                    closed = true;
                    break;
                }
                value += text[pos++];
            }
            // The message names the key and leaves out the value read so far, which may be a
            // password.
            if (!closed)
                throw AppError(
                    QStringLiteral(
                        "The connection string is malformed: the quoted value of \"%1\" is not "
                        "closed")
                        .arg(key),
                    QStringLiteral("EOleException"));
            while (pos < n && text[pos] != ';')
                ++pos;
        } else {
            int end = pos;
            while (end < n && text[end] != ';')
                ++end;
            // Unquoted values lose their outer blanks here, which is why quoteValue() quotes a
            // value that has some.
            value = text.mid(pos, end - pos).trimmed();
            pos = end;
        }
        ++pos; // past ';'
        if (!key.isEmpty())
            result.m_pairs.append({key, value});
    }
    return result;
}

QString ConnectionString::value(const QString &key) const
{
    // Searches from the end, so "A=1;A=2" gives 2 for A.
    for (auto it = m_pairs.crbegin(); it != m_pairs.crend(); ++it) {
        if (sameKey(it->first, key))
            return it->second;
    }
    return {};
}

bool ConnectionString::contains(const QString &key) const
{
    for (const Pair &p : m_pairs) {
        if (sameKey(p.first, key))
            return true;
    }
    return false;
}

void ConnectionString::set(const QString &key, const QString &value)
{
    // An existing pair keeps its place and the spelling of its key; a new key goes to the end.
    for (Pair &p : m_pairs) {
        if (sameKey(p.first, key)) {
            p.second = value;
            return;
        }
    }
    m_pairs.append({key, value});
}

void ConnectionString::remove(const QString &key)
{
    // Removes duplicates of the key too, not just the first match.
    m_pairs.removeIf([&](const Pair &p) { return sameKey(p.first, key); });
}

QString ConnectionString::quoteValue(const QString &value)
{
    // parse() looks for a quote only at the start of a value, so a"b can stay plain while "ab and
    // a;b cannot.
    const bool plain = !value.contains(';') && !value.startsWith('"') && !value.startsWith('\'')
                       && value.trimmed() == value;
    if (plain)
        return value;
    QChar quote = '"';
    // Choosing the quote the value lacks avoids doubling: "x becomes '"x'. With both kinds present
    // the double quote is used and doubled, so "it's becomes """it's".
    if (value.contains('"') && !value.contains('\''))
        quote = '\'';
    QString doubled = value;
    doubled.replace(quote, QString(2, quote));
    return quote + doubled + quote;
}

bool ConnectionString::isSecretKey(const QString &key)
{
    return sameKey(key, QStringLiteral("Password")) || sameKey(key, QStringLiteral("PWD"))
           || sameKey(key, QStringLiteral("Jet OLEDB:Database Password"));
}

QString ConnectionString::toString() const
{
    QString out;
    for (const Pair &p : m_pairs)
        out += p.first + '=' + quoteValue(p.second) + ';';
    return out;
}

QString ConnectionString::toDisplayString() const
{
    QString out;
    for (const Pair &p : m_pairs)
        out += p.first + '='
               + (isSecretKey(p.first) ? QStringLiteral("*****") : quoteValue(p.second)) + ';';
    return out;
}

const QString &ConnectionString::secretMask()
{
    static const QString mask = QStringLiteral("********");
    return mask;
}

QString ConnectionString::maskSecrets(const QString &text)
{
    QList<Replacement> replacements;
    for (const RawPair &pair : rawPairs(text)) {
        if (pair.valueEnd <= pair.valueStart)
            continue;
        if (isSecretKey(pair.key)) {
            // An empty password stays visibly empty, also when it is written as a pair of quotes,
            // because the test looks at the text inside them.
            if (!innerText(text, pair).isEmpty())
                replacements.append({pair.valueStart, pair.valueEnd, secretMask()});
        } else if (isNested(pair)) {
            // For "DSN=x;PWD=ab" in quotes, the inner text becomes DSN=x;PWD=******** and is then
            // quoted again in the same way. Without a password inside, the pair is left untouched.
            const QString inner = innerText(text, pair);
            const QString masked = maskSecrets(inner);
            if (masked != inner)
                replacements.append({pair.valueStart, pair.valueEnd, requoted(pair, masked)});
        }
    }
    return applied(text, replacements);
}

QString ConnectionString::unmaskSecrets(const QString &shown, const QString &original)
{
    // The values of `original`, by lower-case key, in order of appearance.
    QHash<QString, QStringList> secrets;
    QStringList nested;
    // Passwords are kept as written, quotes included, so that they can go back verbatim. Empty
    // ones are listed too, since leaving them out would shift the count of those that follow.
    for (const RawPair &pair : rawPairs(original)) {
        if (isSecretKey(pair.key))
            secrets[pair.key.toLower()]
                << original.mid(pair.valueStart, pair.valueEnd - pair.valueStart);
        else if (isNested(pair))
            nested << innerText(original, pair);
    }
    QHash<QString, int> seen;
    int nestedSeen = 0;
    QList<Replacement> replacements;
    for (const RawPair &pair : rawPairs(shown)) {
        if (isSecretKey(pair.key)) {
            // Counts typed passwords as well as masked ones. With the original "PWD=a;PWD=b", the
            // edited text "PWD=new;PWD=********" gives "PWD=new;PWD=b".
            const int index = seen[pair.key.toLower()]++;
            const QStringList &values = secrets[pair.key.toLower()];
            if (index < values.size()
                && shown.mid(pair.valueStart, pair.valueEnd - pair.valueStart) == secretMask())
                replacements.append({pair.valueStart, pair.valueEnd, values.at(index)});
        } else if (isNested(pair)) {
            // Nested texts are matched by their order alone; one beyond those in the original
            // stays as the user left it.
            const int index = nestedSeen++;
            if (index >= nested.size())
                continue;
            const QString inner = innerText(shown, pair);
            const QString restored = unmaskSecrets(inner, nested.at(index));
            if (restored != inner)
                replacements.append({pair.valueStart, pair.valueEnd, requoted(pair, restored)});
        }
    }
    return applied(shown, replacements);
}
