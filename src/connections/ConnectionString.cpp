#include "connections/ConnectionString.h"
#include "support/Errors.h"

namespace {
bool sameKey(const QString &a, const QString &b)
{
    return QString::compare(a.trimmed(), b.trimmed(), Qt::CaseInsensitive) == 0;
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
    m_pairs.removeIf([&](const Pair &p) { return sameKey(p.first, key); });
}

QString ConnectionString::quoteValue(const QString &value)
{
    const bool plain = !value.contains(';') && !value.startsWith('"') && !value.startsWith('\'')
                       && value.trimmed() == value;
    if (plain)
        return value;
    QChar quote = '"';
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
