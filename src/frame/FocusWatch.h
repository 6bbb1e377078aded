#pragma once
#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QWidget;

// Tells its reactions where the keyboard focus is whenever it has moved. A focus change can
// be announced by a widget being destroyed (a dialog closing after Enter), so the reactions
// never run inside that announcement: they run once the event that moved the focus is over,
// or sooner when a key is about to be read, so shortcuts always match the focus a key meets.
class FocusWatch : public QObject
{
public:
    explicit FocusWatch(QObject *parent = nullptr);
    ~FocusWatch() override;

    // `react` receives the widget holding the focus (nullptr for none); it ends with `context`.
    void add(QObject *context, std::function<void(QWidget *now)> react);
    // Runs the reactions now when the focus has moved since they last ran.
    void flush();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void moved();

    struct Reaction
    {
        QPointer<QObject> context;
        std::function<void(QWidget *)> react;
    };
    std::vector<Reaction> m_reactions;
    bool m_pending = false;
};
