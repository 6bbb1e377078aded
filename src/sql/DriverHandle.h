#pragma once
#include "connections/Database.h"
#include <QSqlDriver>
#include <initializer_list>

// The driver's own handle of an open connection (sqlite3*, PGconn*, MYSQL*) when its type is
// one of `typeNames` (the driver names the type as its headers spell it); nullptr otherwise.
template<typename T>
T *driverHandle(const DbConnection &connection, std::initializer_list<const char *> typeNames)
{
    if (!connection.isOpen())
        return nullptr;
    const QVariant handle = connection.database().driver()->handle();
    if (!handle.isValid())
        return nullptr;
    for (const char *name : typeNames) {
        if (qstrcmp(handle.typeName(), name) == 0)
            return *static_cast<T *const *>(handle.data());
    }
    return nullptr;
}
