/*
 * Runs Cache().MeasureAll on a worker thread while the GUI thread polls it and drives a
 * window-modal progress dialog. The two threads share only atomics: the worker writes the progress
 * as a per-mille value, the GUI writes a stop flag that the progress callback returns, and done
 * marks the end. The result and the failure text are read only after join.
 */
#include "app/LoudnessProgress.h"

#include <QApplication>
#include <QCoreApplication>
#include <QProgressDialog>

#include <atomic>
#include <chrono>
#include <thread>

namespace tarnwick {

bool TLoudnessProgress::Measure(const std::vector<TlvFilesRecord>& records, std::string& error)
{
    std::atomic<int> permille{0};
    std::atomic<bool> stop{false}, done{false};
    bool measured = false;
    std::string failure;
    std::thread worker([&] {
        measured = Cache().MeasureAll(
            records,
            [&](double share) {
                // MeasureAll reports a share from 0 to 1, which is mapped to the dialog's 0..1000
                // range. Returning false asks MeasureAll to stop.
                permille = static_cast<int>(share * 1000);
                return !stop;
            },
            failure);
        done = true;
    });
    QProgressDialog dialog(QCoreApplication::translate("LoudnessProgress", "Measuring the loudness of the files..."),
                           QCoreApplication::translate("LoudnessProgress", "&Cancel"), 0, 1000, m_Parent);
    dialog.setObjectName(QStringLiteral("dlgLoudness"));
    dialog.setWindowTitle(QCoreApplication::translate("LoudnessProgress", "Even loudness"));
    dialog.setWindowModality(Qt::WindowModal);
    dialog.setMinimumDuration(300); // files already measured pass without a flash of the dialog
    // Each pass processes events for up to 50 ms and then sleeps 20 ms, so the window stays
    // responsive without a busy loop.
    while (!done) {
        dialog.setValue(permille);
        if (dialog.wasCanceled())
            stop = true;
        QApplication::processEvents(QEventLoop::AllEvents, 50);
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    worker.join();
    dialog.reset();
    // A cancelled run returns false with an empty error, so the caller shows no failure message.
    error = stop ? std::string() : failure;
    return measured && !stop;
}

} // namespace tarnwick
