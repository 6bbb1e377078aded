/*
 * Runs a catalogue read as a job on an ExecWorker and carries progress and the outcome back to
 * this object's thread as queued calls. Both threads use m_stop, hence the atomic; m_busy is
 * cleared in the final queued call, before the signal, so a slot may start the next read at once.
 */
#include "diagram/DiagramReader.h"
#include "diagram/SchemaReader.h"
#include "sql/ExecWorker.h"
#include "support/Errors.h"

DiagramReader::DiagramReader(QObject *parent)
    : QObject(parent)
    , m_worker(std::make_unique<ExecWorker>())
{}

DiagramReader::~DiagramReader()
{
    // The flag goes first so that a running job can end early; the worker goes before the members
    // its job uses.
    m_stop = true;
    m_worker.reset();
}

void DiagramReader::read(const QString &connectionString)
{
    if (m_busy)
        return;
    m_busy = true;
    m_stop = false;
    ExecWorker *worker = m_worker.get();
    m_worker->runAsync([this, worker, connectionString](DbConnection &connection) {
        SchemaModel model;
        QString error;
        try {
            // The connection is kept between reads and reopened only when it is closed or the
            // string differs.
            if (!connection.isOpen() || connection.connectionString() != connectionString) {
                connection.close();
                connection.setConnectionString(connectionString);
                connection.open();
                worker->connectionOpened();
            }
            SchemaReader::Hooks hooks;
            hooks.stopped = [this] {
                return m_stop.load();
            };
            hooks.progress = [this](int done, int total) {
                QMetaObject::invokeMethod(
                    this,
                    [this, done, total] { emit progress(done, total); },
                    Qt::QueuedConnection);
            };
            model = SchemaReader::read(connection, hooks);
        } catch (const AppError &e) {
            error = e.message();
        } catch (const std::exception &e) {
            error = QString::fromUtf8(e.what());
        }
        // A stop that arrives after the last query still counts, and it takes precedence over any
        // error text.
        const bool stopped = m_stop.load();
        QMetaObject::invokeMethod(
            this,
            [this, model, error, stopped] {
                m_busy = false;
                if (error.isEmpty() && !stopped)
                    emit finished(model);
                else
                    emit failed(stopped ? QStringLiteral("Reading the catalogue was stopped.")
                                        : error,
                                stopped);
            },
            Qt::QueuedConnection);
    });
}

void DiagramReader::stop()
{
    if (!m_busy)
        return;
    // Set before cancelling, so the job sees the stop when its query fails.
    m_stop = true;
    m_worker->cancel();
}
