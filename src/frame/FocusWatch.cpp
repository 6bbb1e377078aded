/*
 * Folds any run of focus changes into one pending flag and one queued flush, which asks the
 * application afresh for the focus widget and hands it to the reactions, while an application-wide
 * event filter flushes early on a key.
 */
#include "frame/FocusWatch.h"

#include <QApplication>
#include <QEvent>
#include <QWidget>

FocusWatch::FocusWatch(QObject *parent)
    : QObject(parent)
{
    // The widgets the signal names may be half destroyed: they are never read.
    connect(qApp, &QApplication::focusChanged, this, &FocusWatch::moved);
    qApp->installEventFilter(this);
}

FocusWatch::~FocusWatch()
{
    qApp->removeEventFilter(this);
}

void FocusWatch::add(QObject *context, std::function<void(QWidget *now)> react)
{
    m_reactions.push_back({context, std::move(react)});
}

void FocusWatch::moved()
{
    if (m_pending)
        return;
    m_pending = true;
    QMetaObject::invokeMethod(this, &FocusWatch::flush, Qt::QueuedConnection);
}

void FocusWatch::flush()
{
    // A key may have flushed already; the queued call then finds the flag down and does nothing.
    if (!m_pending)
        return;
    // Lowered before the reactions run, so a focus change made by one of them queues a new flush.
    m_pending = false;
    QWidget *now = QApplication::focusWidget();
    std::erase_if(m_reactions, [](const Reaction &r) { return !r.context; });
    // A reaction may add another; the list is walked by index.
    for (size_t i = 0; i < m_reactions.size(); ++i) {
        if (m_reactions[i].context)
            m_reactions[i].react(now);
    }
}

bool FocusWatch::eventFilter(QObject *watched, QEvent *event)
{
    if (m_pending
        && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress))
        flush();
    return QObject::eventFilter(watched, event);
}
