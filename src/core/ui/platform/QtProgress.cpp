/*
 * Reports progress with a busy cursor from the start and a modal dialog that is made only once the
 * work has run for half a second. Step throttles its updates to one every 50 ms. It processes
 * pending events so the dialog paints and Cancel can be pressed, and it latches cancellation.
 * Destroying the progress object removes the dialog and restores the cursor, so the object's
 * lifetime marks that of the work.
 */
#include "core/ui/platform/QtProgress.h"

#include <QApplication>
#include <algorithm>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPointer>
#include <QProgressDialog>

namespace kelvix::ui {

namespace {

constexpr qint64 ShowAfterMs = 500;
constexpr qint64 UpdateEveryMs = 50;

class TQtProgress : public IProgress {
public:
    TQtProgress(QWidget* parent, const std::string& caption) : FParent(parent), FCaption(QString::fromStdString(caption))
    {
        // Paired with restoreOverrideCursor in the destructor, since Qt stacks override cursors.
        QGuiApplication::setOverrideCursor(Qt::WaitCursor);
        FClock.start();
    }

    ~TQtProgress() override
    {
        delete FDialog;
        QGuiApplication::restoreOverrideCursor();
    }

    bool Step(std::uint64_t done, std::uint64_t total) override
    {
        const qint64 now = FClock.elapsed();
        // A call within 50 ms of the last update only reports the state. Once cancelled, every
        // call goes through.
        if (now - FLastUpdate < UpdateEveryMs && !FCancelled) return !FCancelled;
        FLastUpdate = now;
        if (FDialog == nullptr && now >= ShowAfterMs) Show();
        if (FDialog != nullptr) {
            // The bar works in per mille so that 64-bit totals fit its int range.
            const int value = total == 0 ? 0 : static_cast<int>(std::min<std::uint64_t>(1000, done * 1000 / total));
            // A maximum of 0 turns the bar into a busy indicator when the total is unknown.
            FDialog->setMaximum(total == 0 ? 0 : 1000);
            FDialog->setValue(value);
            QApplication::processEvents();
            // Checked again because processing events may have destroyed the dialog, which the
            // QPointer then reports as null.
            if (FDialog != nullptr && FDialog->wasCanceled()) FCancelled = true;
        }
        return !FCancelled;
    }

private:
    void Show()
    {
        FDialog = new QProgressDialog(FCaption, QStringLiteral("Cancel"), 0, 1000, FParent != nullptr ? FParent : QApplication::activeWindow());
        FDialog->setWindowTitle(QStringLiteral("Kelvix"));
        FDialog->setWindowModality(Qt::ApplicationModal);
        // The half-second delay is already applied by Step, so the dialog shows as soon as it is
        // made.
        FDialog->setMinimumDuration(0);
        // Reaching the maximum neither resets nor hides the dialog; it lasts until the progress
        // object goes.
        FDialog->setAutoReset(false);
        FDialog->setAutoClose(false);
        FDialog->show();
    }

    QWidget* FParent;
    QString FCaption;
    QElapsedTimer FClock;
    // Starts one interval back so the first Step updates at once: at time 0, the gap 0 - (-50) is
    // not under 50.
    qint64 FLastUpdate = -UpdateEveryMs;
    QPointer<QProgressDialog> FDialog;
    bool FCancelled = false;
};

}  // namespace

std::unique_ptr<IProgress> TQtProgressService::Begin(const std::string& caption)
{
    return std::make_unique<TQtProgress>(FParent, caption);
}

}  // namespace kelvix::ui
