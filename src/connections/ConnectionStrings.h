#pragma once
#include <QString>

// The connection string of a profile built from its fields, in the OLE DB form the data-access
// layer takes:
//   "Provider=<id>;Data Source=<database>;Persist Security Info=true;" (auth 0) or "...=false;"
//   auth 0 (login and password): "User ID=<user>;" and, for a non-empty password,
//                                "Password=<password>;"
//   auth 1 (system authentication): " Integrated Security=SSPI;" (with the leading blank)
//   auth 2 (none) and any other value: nothing more.
// Every value goes through ConnectionString::quoteValue: plain values are written as they are,
// while a value holding ";", quotes or outer blanks is quoted, so that a user name or password
// can never add or change a pair of the string.
QString BuildConnectionString(const QString &user,
                              const QString &password,
                              const QString &database,
                              int auth,
                              const QString &providerId);

// The provider identifier of a provider list text such as "Oracle Provider for OLE DB
// (OraOLEDB.Oracle)": the text between the first "(" and the first ")". The whole text when it
// holds no "("; empty when the first ")" comes before the first "(" or there is no ")".
QString ExtractProviderId(const QString &text);

// The schema file proposed for a provider text (compared upper-cased), empty when none fits.
// The rules are tried in this order and a later match wins over an earlier one:
//   "ORACLE" -> "ORACUSTOM.scm", "OFFICE" -> "MSACCESS2003.scm", "SQL NATIVE" -> "MSSQL.scm",
//   "FIREBIRD" or "INTERBASE" -> "Firebird.scm", "MYSQL" or "MARIADB" -> "MySQL.scm",
//   "POSTGRE" -> "PostgreSQL.scm", "SQLITE" -> "SQLite.scm".
// The product names come after the vendor names, so that a text naming both a product and a
// vendor ("MySQL (Oracle)") gets the product's schema.
QString DefaultSchemaForProvider(const QString &providerText);

// One sentence telling what "Data Source" a provider expects (for a provider identifier, with or
// without a version suffix): a database file for SQLite, host:port/database for the database
// servers, a data source name for ODBC, a net service name for Oracle. A general sentence for
// an empty or unknown identifier.
QString DataSourceHint(const QString &providerId);
