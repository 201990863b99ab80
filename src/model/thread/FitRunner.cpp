/*
 * Runs a fit synchronously through Execute and maps Finished to fprOK or fprAbort; the default
 * runner is a static pointer slot.
 */
#include "model/thread/FitRunner.h"

#include "model/thread/ParamFitThread.h"

namespace kelvix {

TFitProgressResult TDirectFitRunner::Run(TParamFitThread& Thread)
{
    Thread.Execute();
    return Thread.Finished() ? TFitProgressResult::fprOK : TFitProgressResult::fprAbort;
}

IFitRunner*& DefaultFitRunner()
{
    static IFitRunner* runner = nullptr;
    return runner;
}

}  // namespace kelvix
