#pragma once
#include <QString>
#include <stdexcept>

// Every failure that reaches the user carries a message and the class name the error reporter
// shows beside it ("EDatabaseError", "EConvertError", ...). Core code throws these; the
// application's handler hands them to the error reporter.
class AppError : public std::runtime_error
{
public:
    AppError(const QString &message, const QString &className = QStringLiteral("Exception"))
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_className(className)
    {}
    const QString &message() const { return m_message; }
    const QString &className() const { return m_className; }

private:
    QString m_message;
    QString m_className;
};

// A database or data-access failure: the database's own message.
class DatabaseError : public AppError
{
public:
    explicit DatabaseError(const QString &message)
        : AppError(message, QStringLiteral("EDatabaseError"))
    {}
};

// A text that does not convert to the value asked for.
class ConvertError : public AppError
{
public:
    explicit ConvertError(const QString &message)
        : AppError(message, QStringLiteral("EConvertError"))
    {}
};

// A file that cannot be opened, created, read or written.
class FileError : public AppError
{
public:
    explicit FileError(const QString &message,
                       const QString &className = QStringLiteral("EInOutError"))
        : AppError(message, className)
    {}
    static FileError openFailed(const QString &path, const QString &why)
    {
        return FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, why),
                         QStringLiteral("EFOpenError"));
    }
    static FileError createFailed(const QString &path, const QString &why)
    {
        return FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, why),
                         QStringLiteral("EFCreateError"));
    }
};

// A failure of the per-user settings store.
class StoreError : public AppError
{
public:
    explicit StoreError(const QString &message)
        : AppError(message, QStringLiteral("ERegistryException"))
    {}
};

// A failure reported by the operating system (starting a program, loading a library).
class OSError : public AppError
{
public:
    explicit OSError(const QString &message)
        : AppError(message, QStringLiteral("EOSError"))
    {}
};
