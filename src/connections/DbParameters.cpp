/*
 * Keeps a statement's named parameters and binds them to a prepared query. Names lose their colon
 * on the way in and are matched without regard to case, so ":Id" and "id" are one parameter.
 * bindTo() searches the SQL text for each name and binds only those it finds.
 */
#include "connections/DbParameters.h"
#include "connections/FieldKinds.h"
#include "support/Errors.h"
#include <QFile>
#include <QRegularExpression>
#include <QSqlQuery>

namespace {

QString bareName(const QString &name)
{
    QString n = name.trimmed();
    if (n.startsWith(':'))
        n.remove(0, 1);
    return n;
}

} // namespace

DbParameter &DbParameters::add(const QString &name, const QVariant &value, FieldKind kind, int size)
{
    DbParameter p;
    p.name = bareName(name);
    p.value = value;
    p.kind = kind == FieldKind::Unknown ? FieldKinds::kindOfMetaType(value.metaType()) : kind;
    p.size = size >= 0 ? size : int(value.toString().size());
    // A replaced parameter keeps its place in the list. The reference returned here points into
    // m_items, so a later add() or remove() may invalidate it.
    if (DbParameter *existing = find(p.name)) {
        *existing = p;
        return *existing;
    }
    m_items.append(p);
    return m_items.last();
}

DbParameter &DbParameters::addFromFile(const QString &name, const QString &path, FieldKind kind)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw FileError::openFailed(path, file.errorString());
    const QByteArray data = file.readAll();
    const QVariant value
        = FieldKinds::isBinary(kind) ? QVariant(data) : QVariant(QString::fromUtf8(data));
    return add(name, value, kind, int(data.size()));
}

void DbParameters::remove(const QString &name)
{
    const QString n = bareName(name);
    m_items.removeIf(
        [&n](const DbParameter &p) { return p.name.compare(n, Qt::CaseInsensitive) == 0; });
}

DbParameter *DbParameters::find(const QString &name)
{
    const QString n = bareName(name);
    for (DbParameter &p : m_items) {
        if (p.name.compare(n, Qt::CaseInsensitive) == 0)
            return &p;
    }
    return nullptr;
}

void DbParameters::bindTo(QSqlQuery &query, const QString &sql) const
{
    for (const DbParameter &p : m_items) {
        // The lookbehind skips the second colon of a cast such as "x::int", and the word boundary
        // keeps "id" from matching ":id2".
        const QRegularExpression used(
            QStringLiteral("(?<!:):%1\\b").arg(QRegularExpression::escape(p.name)),
            QRegularExpression::CaseInsensitiveOption);
        const QRegularExpressionMatch match = used.match(sql);
        // A parameter the text does not name is passed over, not reported as an error.
        if (!match.hasMatch())
            continue;
        QVariant v = p.value;
        // A null stays as it is, so it still binds as NULL.
        if (FieldKinds::isBinary(p.kind) && v.metaType().id() != QMetaType::QByteArray
            && !v.isNull())
            v = v.toByteArray();
        query.bindValue(match.captured(0), v); // as the text spells it
    }
}
