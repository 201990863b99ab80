#pragma once
// The texts and bar of the fit progress window, without the window.
//
// The window's timer calls Poll (or Tick) on the main thread; the presenter
// reads the fit's evaluation counter and estimate, which the worker updates
// concurrently. Tests drive it with their own clock values.

#include <cstdint>
#include <string>

#include "core/base/Types.h"

namespace kelvix {

class IFitProgressSource;

enum class TFitProgressResult { fprNone, fprOK, fprAbort, fprCancel };

// "2 hours 5 minutes ", "3 minutes 40 seconds", "less than 10 seconds".
std::string FitTimeLeftText(double Seconds);

class TFitProgressPresenter {
public:
    static constexpr int kTickIntervalMs = 500;
    static constexpr char kCaption[] = "Fit progress";
    static constexpr char kCancelCaption[] = "Cancel";
    static constexpr char kCountPrefix[] = "Number of ChiSqr calculations:";
    static constexpr char kCollecting[] = "Collecting fitting statistics...";
    static constexpr char kInitializing[] = "Initializing fit...";
    static constexpr char kMeasuring[] = "Fitting. Measuring fit progress statistics to estimate time left...";
    static constexpr char kTimeLeftPrefix[] = "Rough estimate of time left: ";

    explicit TFitProgressPresenter(IFitProgressSource& Source);

    // The timer: Start enables it at Now; Poll ticks once when a tick is due
    // and answers whether it did. Tick is one timer event.
    void Start(TDateTime Now);
    bool Poll(TDateTime Now);
    void Tick();

    // Cancel asks the fit to stop and closes with fprCancel; the end of the
    // fit closes with fprOK when it finished, else fprAbort.
    void Cancel();
    void FitEnded(bool Finished);
    TFitProgressResult Result() const { return FResult; }
    bool Closed() const { return FResult != TFitProgressResult::fprNone; }

    const std::string& ChiSqrCountText() const { return FChiSqrCountText; }
    const std::string& EstimatedTimeText() const { return FEstimatedTimeText; }
    int BarMin() const { return FBarMin; }
    int BarMax() const { return FBarMax; }
    void SetBarRange(int Min, int Max);
    int BarPosition() const { return FBarPosition; }
    int TimeCount() const { return FTimeCount; }

private:
    IFitProgressSource& FSource;
    std::string FChiSqrCountText = kCountPrefix;
    std::string FEstimatedTimeText = kCollecting;
    int FBarMin = 0;
    int FBarMax = 100;
    int FBarPosition = 0;
    int FTimeCount = 0;
    bool FTimerEnabled = false;
    TDateTime FNextTick = 0;
    TFitProgressResult FResult = TFitProgressResult::fprNone;
};

}  // namespace kelvix
