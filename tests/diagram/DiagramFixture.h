#pragma once
#include "TestServers.h"
#include "connections/Database.h"
#include <QSet>
#include <QString>
#include <QStringList>

// A small sales schema with every kind of relation a diagram draws: a plain key, a composite
// key (shipments -> lines), a self-referencing key (staff -> staff) and a key into another
// schema (lines -> products; SQLite cannot reference another database, so its products lie in
// "main"). The referencing tables lie in the connection's default schema.
namespace DiagramFixture {

// The connection string for a backend ("sqlite", "postgres", "mariadb", "odbc-sqlite"), or an
// empty string when its server is missing. `sqliteFile` serves "sqlite".
inline QString connectionFor(const QString &backend, const QString &sqliteFile)
{
    if (backend == QLatin1String("postgres")) {
        const auto pg = TestServers::postgres();
        return pg ? TestServers::connectionString(QStringLiteral("PostgreSQL"), *pg) : QString();
    }
    if (backend == QLatin1String("mariadb")) {
        const auto my = TestServers::mariaDb();
        return my ? TestServers::connectionString(QStringLiteral("MariaDB"), *my) : QString();
    }
    if (backend == QLatin1String("odbc-sqlite")) {
        const auto odbc = TestServers::odbcSqlite();
        return odbc ? QStringLiteral("Provider=MSDASQL;Data Source=%1;").arg(odbc->dsn) : QString();
    }
    return QStringLiteral("Provider=SQLite;Data Source=%1;Mode=Create;").arg(sqliteFile);
}

inline const char *missingServer(const QString &backend)
{
    if (backend == QLatin1String("postgres"))
        return TestServers::missingMessage(TestServers::Server::Postgres);
    if (backend == QLatin1String("mariadb"))
        return TestServers::missingMessage(TestServers::Server::MariaDb);
    return TestServers::missingMessage(TestServers::Server::OdbcSqlite);
}

// The schema the products lie in, as table keys name it.
inline QString otherSchema(const QString &backend)
{
    if (backend == QLatin1String("postgres"))
        return QStringLiteral("dgm_stock");
    if (backend == QLatin1String("mariadb"))
        return qEnvironmentVariable("DBE_MYSQL_DB") + QStringLiteral("_stock");
    return QString();
}

inline QString productsKey(const QString &backend)
{
    const QString schema = otherSchema(backend);
    return schema.isEmpty() ? QStringLiteral("dgm_products")
                            : schema + QStringLiteral(".dgm_products");
}

// Drops the schema's objects (what an earlier run left, or at the end of a test).
inline void drop(DbConnection &c, const QString &backend)
{
    const bool pg = backend == QLatin1String("postgres");
    const bool my = backend == QLatin1String("mariadb");
    const QString cascade = pg ? QStringLiteral(" cascade") : QString();
    c.execute(QStringLiteral("drop view if exists dgm_order_view"));
    for (const char *t : {"dgm_shipments", "dgm_lines", "dgm_orders", "dgm_staff", "dgm_customers"})
        c.execute(QStringLiteral("drop table if exists %1%2").arg(QLatin1String(t), cascade));
    if (pg)
        c.execute(QStringLiteral("drop schema if exists dgm_stock cascade"));
    else if (my)
        c.execute(QStringLiteral("drop database if exists %1").arg(otherSchema(backend)));
    else
        c.execute(QStringLiteral("drop table if exists dgm_products"));
}

// Drops what an earlier run left and creates the schema.
inline void create(DbConnection &c, const QString &backend)
{
    const QString products = productsKey(backend);
    drop(c, backend);
    if (backend == QLatin1String("postgres"))
        c.execute(QStringLiteral("create schema dgm_stock"));
    else if (backend == QLatin1String("mariadb"))
        c.execute(QStringLiteral("create database %1").arg(otherSchema(backend)));
    const QStringList ddl{
        QStringLiteral("create table %1 (code varchar(20) not null primary key, "
                       "title varchar(80))")
            .arg(products),
        QStringLiteral("create table dgm_customers (id integer not null primary key, "
                       "name varchar(80) not null)"),
        QStringLiteral("create table dgm_staff (id integer not null primary key, "
                       "manager_id integer, foreign key (manager_id) references dgm_staff (id))"),
        QStringLiteral(
            "create table dgm_orders (id integer not null primary key, "
            "customer_id integer not null, taken_by integer, "
            "constraint dgm_orders_customer foreign key (customer_id) "
            "references dgm_customers (id), "
            "constraint dgm_orders_staff foreign key (taken_by) references dgm_staff (id))"),
        QStringLiteral(
            "create table dgm_lines (order_id integer not null, line_no integer not null, "
            "product_code varchar(20), primary key (order_id, line_no), "
            "constraint dgm_lines_order foreign key (order_id) references dgm_orders (id), "
            "constraint dgm_lines_product foreign key (product_code) references %1 (code))")
            .arg(products),
        QStringLiteral("create table dgm_shipments (id integer not null primary key, "
                       "order_id integer not null, line_no integer not null, sent date, "
                       "constraint dgm_shipments_line foreign key (order_id, line_no) "
                       "references dgm_lines (order_id, line_no))"),
        QStringLiteral("create view dgm_order_view as select o.id, c.name from dgm_orders o "
                       "join dgm_customers c on c.id = o.customer_id"),
    };
    for (const QString &sql : ddl)
        c.execute(sql);
}

// "column:marks:NN" for every column of the fixture's tables, in column order.
inline QStringList expectedColumns(const QString &key, const QString &backend)
{
    const QString products = productsKey(backend);
    if (key == products)
        return {"code:PK:NN", "title::"};
    if (key == QLatin1String("dgm_customers"))
        return {"id:PK:NN", "name::NN"};
    if (key == QLatin1String("dgm_staff"))
        return {"id:PK:NN", "manager_id:FK:"};
    if (key == QLatin1String("dgm_orders"))
        return {"id:PK:NN", "customer_id:FK:NN", "taken_by:FK:"};
    if (key == QLatin1String("dgm_lines"))
        return {"order_id:PK FK:NN", "line_no:PK:NN", "product_code:FK:"};
    if (key == QLatin1String("dgm_shipments"))
        return {"id:PK:NN", "order_id:FK:NN", "line_no:FK:NN", "sent::"};
    return {};
}

inline QStringList tableKeys(const QString &backend)
{
    return {"dgm_customers",
            "dgm_lines",
            "dgm_order_view",
            "dgm_orders",
            "dgm_shipments",
            "dgm_staff",
            productsKey(backend)};
}

// "from(a,b)->to(c,d)" for every foreign key of the fixture.
inline QSet<QString> expectedEdges(const QString &backend)
{
    return {QStringLiteral("dgm_orders(customer_id)->dgm_customers(id)"),
            QStringLiteral("dgm_orders(taken_by)->dgm_staff(id)"),
            QStringLiteral("dgm_staff(manager_id)->dgm_staff(id)"),
            QStringLiteral("dgm_lines(order_id)->dgm_orders(id)"),
            QStringLiteral("dgm_lines(product_code)->%1(code)").arg(productsKey(backend)),
            QStringLiteral("dgm_shipments(order_id,line_no)->dgm_lines(order_id,line_no)")};
}

} // namespace DiagramFixture
