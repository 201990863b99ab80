#pragma once
// Levenberg-Marquardt least squares of a function of one variable, with
// analytic or numerical (central difference) gradients.

#include <functional>
#include <string>

#include "model/fitting/FitTypes.h"

namespace kelvix {

enum TLMExitCode { ecSuccess = 0, ecError = 1, ecMaxIterCountExceeded = 2, ecMaxUphillCountExceeded = 3 };

// Returns the value at X and, in Gradients (one entry per parameter), the
// derivative by every parameter.
using TLMFitFunc = std::function<double(double X, const TDoubleArray& Params, TDoubleArray& Gradients)>;
using TLMFitFuncNoGrads = std::function<double(double X, const TDoubleArray& Params)>;

class TCustomLMFit {
public:
    TCustomLMFit() = default;
    virtual ~TCustomLMFit() = default;

    void SetFitFunc(int NumOfParams, TLMFitFunc FitFunc);
    // Without gradients: they are then taken numerically.
    void SetFitFunc(int NumOfParams, TLMFitFuncNoGrads FitFunc);

    // Unweighted fit of the parameters listed in ParamsToFit; FitParamsGuess
    // holds all parameters and receives the result. True on ecSuccess; never
    // raises (ExitCode and ErrorMessage tell what went wrong).
    bool Execute(const TDoubleArray& XData, const TDoubleArray& YData, const TIntegerArray& ParamsToFit, TDoubleArray& FitParamsGuess);
    // The same with a variance per data point.
    bool Execute(const TDoubleArray& XData, const TDoubleArray& YData, const TDoubleArray& SigmaSqr, const TIntegerArray& ParamsToFit,
                 TDoubleArray& FitParamsGuess);

    // Standard errors of the last successful fit, one per parameter.
    void GetFitErrors(TDoubleArray& FitErrors) const { FitErrors = FFitParamsError; }

    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, double& Offset, double& Slope);
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, int StartIndex, int StopIndex, double& Offset,
                                 double& Slope);
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, double& Offset, double& Slope);
    static void LinearRegression(const TDoubleArray& X, const TDoubleArray& Y, const TDoubleArray& SigmaSqr, int StartIndex, int StopIndex,
                                 double& Offset, double& Slope);

    // First and last data index of the fit; -1 means the whole data.
    int Start() const { return FStart; }
    void SetStart(int Value) { FStart = Value; }
    int Stop() const { return FStop; }
    void SetStop(int Value) { FStop = Value; }
    double ChiSqr() const { return FChiSqr; }
    const TDoubleMatrix& Covar() const { return FCovar; }
    const TDoubleMatrix& Curvature() const { return FCurvature; }
    const TLMFitFunc& FitFunc() const { return FFitFunc; }
    const TLMFitFuncNoGrads& FitFuncNoGrads() const { return FFitFuncNoGrads; }
    int ParamCount() const { return FNumOfParams; }
    double Tolerance() const { return FTolerance; }
    void SetTolerance(double Value) { FTolerance = Value; }
    int MaxIterCount() const { return FMaxIterCount; }
    void SetMaxIterCount(int Value) { FMaxIterCount = Value; }
    int IterCount() const { return FIterCount; }
    int MaxUphillCount() const { return FMaxUphillCount; }
    void SetMaxUphillCount(int Value) { FMaxUphillCount = Value; }
    const TDoubleArray& FitParamsError() const { return FFitParamsError; }
    TLMExitCode ExitCode() const { return FExitCode; }
    bool UseNumGradients() const { return FUseNumGradients; }
    // Message of the error that ended the last Execute; empty when none did.
    const std::string& ErrorMessage() const { return FErrorMessage; }

protected:
    // One step with damping Lambda; a negative Lambda starts a fit, 0 ends
    // one by turning the curvature into the covariance matrix.
    void MrqMin(double& Lambda);

private:
    bool DoExecute(const TDoubleArray& XData, const TDoubleArray& YData, const TDoubleArray* SigmaSqr, const TIntegerArray& ParamsToFit,
                   TDoubleArray& FitParamsGuess);
    void SizeWorkArrays(int NumOfParams);
    void CheckFitParamsList();
    double EvalWithGradients(double X, const TDoubleArray& Params);
    template <bool Weighted>
    void MrqCof(const TDoubleArray& Params, TDoubleMatrix& Alpha, TDoubleArray& Beta, double& ChiSqr);
    void BuildCurvature(const TDoubleArray& Params, TDoubleMatrix& Alpha, TDoubleArray& Beta, double& ChiSqr);
    void GaussJ(TDoubleMatrix& A, int N, TDoubleArray& B);
    void CovSrt();

    double FChiSqr = -1.0;
    double FOldChiSqr = 0.0;
    int FNumOfParamsToFit = 0;
    int FNumOfParams = 0;
    int FStart = -1;
    int FStop = -1;
    int FFirst = 0, FLast = -1;  // data range of the running fit
    TDoubleArray FFitParamsError;
    TDoubleMatrix FCovar;
    TDoubleMatrix FCurvature;
    TDoubleMatrix FWorkMatr;
    TDoubleArray FFitParams;
    // Fitted indices first, then the others: a permutation of all parameters.
    TIntegerArray FFitParamsList;
    TLMFitFunc FFitFunc;
    TLMFitFuncNoGrads FFitFuncNoGrads;
    TDoubleArray FBeta, FOneDParams, FDParams, FAtry, FNumGradParams;
    TIntegerArray FIndexC, FIndexR, FIpiv;
    TDoubleArray FGradients;
    TDoubleArray FYData, FXData, FSigmaSqr;
    bool FWeighted = false;  // which curvature routine the fit uses
    TLMExitCode FExitCode = ecError;
    int FMaxUphillCount = 30;
    int FMaxIterCount = 1000;
    int FIterCount = 0;
    double FTolerance = 0.001;
    bool FUseNumGradients = false;
    std::string FErrorMessage;
};

class TLMFit : public TCustomLMFit {
public:
    // The damped cosine is the default function.
    TLMFit();

    // p3 exp(-x/p0) cos(p1 x + p2) + p4: decay time, angular frequency,
    // phase, amplitude, offset.
    static double ExpCosFunc(double X, const TDoubleArray& Params, TDoubleArray& Gradients);
    // p0 p1 x / (1 + p1 x): maximum response, affinity constant.
    static double LangmuirIsothermFunc(double X, const TDoubleArray& Params, TDoubleArray& Gradients);
};

}  // namespace kelvix
