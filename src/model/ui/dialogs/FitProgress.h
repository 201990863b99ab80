#pragma once
// The fit progress window and the runner that shows it while the fit runs
// on its worker thread.

#include <QDialog>
#include <memory>

#include "model/thread/FitProgressPresenter.h"
#include "model/thread/FitRunner.h"

class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace kelvix {
class IFitProgressSource;
}

namespace kelvix::ui {

class TfrmFitProgress : public QDialog {
    Q_OBJECT
public:
    TfrmFitProgress(IFitProgressSource& FitThread, QWidget* Parent);

    TFitProgressPresenter& Presenter() { return FPresenter; }
    // The timer is enabled by whoever runs the fit.
    void StartTimer();
    // The end of the fit, on the window's thread: OK when it finished, else
    // Abort.
    void FitEnded(bool Finished);
    TFitProgressResult Result() const { return FPresenter.Result(); }
    // Cancel, Escape and the close box ask the fit to stop.
    void reject() override;

private:
    void Tick();
    void ShowTexts();

    TFitProgressPresenter FPresenter;
    QLabel* lblChiSqrCount = nullptr;
    QLabel* lblEstimatedTime = nullptr;
    QProgressBar* pbFit = nullptr;
    QPushButton* btnCancel = nullptr;
    QTimer* tmrFitInfo = nullptr;
};

// Starts the fit thread, shows the progress window modally until the fit
// ends or the user cancels, and waits for the thread.
class TQtFitRunner : public IFitRunner {
public:
    explicit TQtFitRunner(QWidget* Parent = nullptr) : FParent(Parent) {}
    TFitProgressResult Run(TParamFitThread& Thread) override;
    // The window while it is shown (tests script it).
    TfrmFitProgress* Window() const { return FWindow; }

private:
    QWidget* FParent;
    TfrmFitProgress* FWindow = nullptr;
};

}  // namespace kelvix::ui
