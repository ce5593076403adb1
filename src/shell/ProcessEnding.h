#pragma once

#include <QObject>
#include <functional>

class QSocketNotifier;

namespace Quorvel {

// Every way the process can be ended from outside takes the program's own way out, so that a
// running timer's time is written to the settings file first: SIGTERM (logout, shutdown),
// SIGINT and SIGHUP go to `exitOnUiThread` through the UI thread's event loop, and an exit()
// that Qt makes itself (a lost display connection) saves on its way. While no time is at
// stake a signal ends the process at once, whatever the UI thread is doing.
class ProcessEnding : public QObject
{
    Q_OBJECT
public:
    ProcessEnding(std::function<void()> exitOnUiThread, std::function<void()> saveAtExit, QObject* parent);
    ~ProcessEnding() override;

    // True while a timer runs: its last seconds are only in memory.
    static void SetTimeAtStake(bool atStake);

private:
    static void AtExit();

    std::function<void()> m_exit;
    QSocketNotifier* m_notifier = nullptr;
};

} // namespace Quorvel
