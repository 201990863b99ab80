/*
 * Shows a modal window that reports a fit's progress while the fit runs on its worker thread, and
 * returns how the fit ended. A timer polls the presenter, and each tick updates the chi-square
 * count, the estimated time and the bar. TQtFitRunner::Run links the window to the thread through
 * an end listener, starts the thread and then the timer, and blocks in exec until the end arrives
 * as a queued call or the user cancels. It then waits for the thread, unhooks the listener and
 * takes the result from the presenter. The presenter's Closed flag stops an end or a cancel from
 * being handled after the window has closed.
 */
#include "model/ui/dialogs/FitProgress.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include "model/thread/ParamFitThread.h"

namespace kelvix::ui {

TfrmFitProgress::TfrmFitProgress(IFitProgressSource& FitThread, QWidget* Parent) : QDialog(Parent), FPresenter(FitThread)
{
    setObjectName(QStringLiteral("frmFitProgress"));
    setWindowTitle(QString::fromLatin1(TFitProgressPresenter::kCaption));
    setFixedSize(325, 127);
    setModal(true);

    lblChiSqrCount = new QLabel(this);
    lblChiSqrCount->setObjectName(QStringLiteral("lblChiSqrCount"));
    lblEstimatedTime = new QLabel(this);
    lblEstimatedTime->setObjectName(QStringLiteral("lblEstimatedTime"));
    pbFit = new QProgressBar(this);
    pbFit->setObjectName(QStringLiteral("pbFit"));
    pbFit->setTextVisible(false);
    btnCancel = new QPushButton(QString::fromLatin1(TFitProgressPresenter::kCancelCaption), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    connect(btnCancel, &QPushButton::clicked, this, &TfrmFitProgress::reject);
    tmrFitInfo = new QTimer(this);
    tmrFitInfo->setObjectName(QStringLiteral("tmrFitInfo"));
    tmrFitInfo->setInterval(TFitProgressPresenter::kTickIntervalMs);
    connect(tmrFitInfo, &QTimer::timeout, this, &TfrmFitProgress::Tick);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblChiSqrCount);
    layout->addWidget(lblEstimatedTime);
    layout->addWidget(pbFit);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(btnCancel);
    buttons->addStretch(1);
    layout->addLayout(buttons);

    // The presenter gets the bar's own range before ShowTexts first reads BarPosition for this
    // bar.
    FPresenter.SetBarRange(pbFit->minimum(), pbFit->maximum());
    ShowTexts();
    // Centred on the main window.
    if (Parent != nullptr) move(Parent->window()->frameGeometry().center() - rect().center());
}

// The constructor does not start polling; Run calls this only after Thread.Start, so the first
// tick reads a fit that is already running.
void TfrmFitProgress::StartTimer() { tmrFitInfo->start(); }

void TfrmFitProgress::Tick()
{
    FPresenter.Tick();
    ShowTexts();
}

void TfrmFitProgress::ShowTexts()
{
    lblChiSqrCount->setText(QString::fromStdString(FPresenter.ChiSqrCountText()));
    lblEstimatedTime->setText(QString::fromStdString(FPresenter.EstimatedTimeText()));
    pbFit->setValue(FPresenter.BarPosition());
}

void TfrmFitProgress::FitEnded(bool Finished)
{
    // An end that arrives after the presenter is closed, for example just after a cancel, is
    // ignored, so done is never called for an already closed window.
    if (FPresenter.Closed()) return;
    tmrFitInfo->stop();
    FPresenter.FitEnded(Finished);
    // Calling done ends the exec loop in Run, and the presenter already holds the result that Run
    // returns.
    done(Finished ? QDialog::Accepted : QDialog::Rejected);
}

void TfrmFitProgress::reject()
{
    // Stopping the timer and asking the fit to stop happen at most once; the dialog is closed in
    // either case.
    if (!FPresenter.Closed()) {
        tmrFitInfo->stop();
        FPresenter.Cancel();
    }
    QDialog::reject();
}

namespace {

// Told on the worker thread: the end goes to the window's thread as an
// event, which Qt drops if the window is gone by then.
class TEndListener : public IFitThreadListener {
public:
    explicit TEndListener(TfrmFitProgress& Window) : FWindow(&Window) {}
    // This runs on the worker thread. Finished is read there, so only a bool is carried to the
    // window's thread.
    void FitThreadEnded(TParamFitThread& Thread) override
    {
        const bool finished = Thread.Finished();
        QMetaObject::invokeMethod(
            FWindow, [window = FWindow, finished] { window->FitEnded(finished); }, Qt::QueuedConnection);
    }

private:
    TfrmFitProgress* FWindow;
};

}  // namespace

TFitProgressResult TQtFitRunner::Run(TParamFitThread& Thread)
{
    // The window lives on Run's stack, so every path back to it (the listener, FWindow) must be
    // cleared before Run returns.
    TfrmFitProgress window(Thread, FParent);
    TEndListener listener(window);
    Thread.SetListener(&listener);
    FWindow = &window;
    Thread.Start();
    window.StartTimer();
    // A nested event loop runs here; the queued FitEnded from the listener is delivered inside it.
    window.exec();
    // Cancel has asked the thread to stop; either way it must have ended
    // (and told the listener) before the window goes.
    Thread.WaitFor();
    // The listener is unhooked only after WaitFor, when the thread can no longer call it, because
    // the listener points at this stack window.
    Thread.SetListener(nullptr);
    FWindow = nullptr;
    // If neither an end nor a cancel closed the presenter while exec ran, the end is recorded here
    // from the thread's own flag, so Result always reflects the finished thread.
    if (!window.Presenter().Closed()) window.FitEnded(Thread.Finished());
    return window.Result();
}

}  // namespace kelvix::ui
