#pragma once
#include "support/Errors.h"
#include <atomic>
#include <functional>

// How a caller follows and stops a running export. Both members may be empty.
struct ExportControl
{
    // Told the number of rows written so far, every ProgressStep rows and at the end; called on
    // the exporting thread.
    std::function<void(qint64 rows)> progress;
    // Read between rows; once true the export stops, removes what it wrote and throws
    // ExportStopped. May be set from another thread.
    const std::atomic_bool *stop = nullptr;

    static constexpr qint64 ProgressStep = 1000;

    bool stopped() const { return stop && stop->load(std::memory_order_relaxed); }
    // Reports progress after `rows` rows when due, and throws when stopped.
    void step(qint64 rows) const
    {
        if (stopped())
            throw ExportStopped();
        if (progress && rows % ProgressStep == 0)
            progress(rows);
    }
    void finish(qint64 rows) const
    {
        if (progress)
            progress(rows);
    }

    // The export was stopped by the user; nothing was left under the target name.
    class ExportStopped : public AppError
    {
    public:
        ExportStopped()
            : AppError(QStringLiteral("Export stopped."), QStringLiteral("EAbort"))
        {}
    };
};

using ExportStopped = ExportControl::ExportStopped;
