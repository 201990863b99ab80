#pragma once
// Who runs a prepared fit: the windowed program shows the modal progress
// window, kelvix-cli a progress line, tests run it on the calling thread.

#include "model/thread/FitProgressPresenter.h"

namespace kelvix {

class TParamFitThread;

class IFitRunner {
public:
    virtual ~IFitRunner() = default;
    // fprOK when the fit finished, fprAbort when it ended with an error,
    // fprCancel when the user cancelled (the thread has ended on return).
    virtual TFitProgressResult Run(TParamFitThread& Thread) = 0;
};

// Runs the fit on the calling thread.
class TDirectFitRunner : public IFitRunner {
public:
    TFitProgressResult Run(TParamFitThread& Thread) override;
};

// The runner fits use when they are given none; the program sets it at
// start. Null means TDirectFitRunner.
IFitRunner*& DefaultFitRunner();

}  // namespace kelvix
