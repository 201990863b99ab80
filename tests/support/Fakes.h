#pragma once
// Scripted stand-ins for the platform layer, for headless tests.

#include <deque>
#include <map>
#include <string>
#include <vector>

#include "core/base/Clock.h"
#include "core/base/Progress.h"
#include "core/base/PromptService.h"
#include "core/base/WindowHost.h"

namespace kelvix::testing {

// Records every message and answers questions from a script; an unscripted
// question fails the test.
class TFakePrompts : public IPromptService {
public:
    struct TMessage {
        TMessageKind Kind;
        std::string Text;
        TMessageButtons Buttons;
    };

    TFakePrompts();  // installs itself as the program's prompt service
    ~TFakePrompts() override;

    void QueueAnswer(TModalResult answer) { FAnswers.push_back(answer); }
    void QueueOpenFiles(std::vector<std::string> files, int filterIndex = 1);
    void QueueSaveFile(std::string file, int filterIndex = 1);
    void QueueDialogCancel() { FDialogs.push_back({}); }

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override;
    bool OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override;
    bool SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) override;
    void Beep() override { ++Beeps; }

    std::vector<TMessage> Messages;
    std::vector<TFileDialogOptions> DialogRequests;
    int Beeps = 0;

private:
    bool NextDialog(const TFileDialogOptions& options, TFileDialogResult& result);
    std::deque<TModalResult> FAnswers;
    std::deque<TFileDialogResult> FDialogs;  // empty FileNames = cancel
};

// Keeps windows in a list, front first.
class TFakeWindowHost : public IWindowHost {
public:
    struct TWindow {
        TWindowId Id;
        TWindowKind Kind;
        std::string Caption;
        void* Owner;
        TWindowRect Rect;
        bool Visible = false;
    };

    TWindowId CreateChild(TWindowKind kind, const std::string& caption, void* owner) override;
    void Show(TWindowId id) override;
    void BringToFront(TWindowId id) override;
    void Move(TWindowId id, const TWindowRect& rect) override;
    TWindowRect Placement(TWindowId id) const override;
    void SetCaption(TWindowId id, const std::string& caption) override;
    void Release(TWindowId id) override;
    std::optional<TWindowId> FocusedChild() const override;
    std::vector<TWindowId> ZOrder() const override;
    TWindowKind KindOf(TWindowId id) const override;
    void* OwnerOf(TWindowId id) const override;

    const TWindow& Window(TWindowId id) const;
    std::vector<TWindow> Windows;  // front to back
    std::vector<TWindowId> Released;

private:
    TWindow& Find(TWindowId id);
    TWindowId FNextId = 1;
};

class TFixedClock : public IClock {
public:
    explicit TFixedClock(TDateTime now) : FNow(now) {}
    TDateTime Now() const override { return FNow; }

private:
    TDateTime FNow;
};

// Records the progress of long work and cancels it on request: after
// CancelAfterSteps steps of any piece of work (negative: never).
class TFakeProgressService : public IProgressService {
public:
    struct TRun {
        std::string Caption;
        std::uint64_t Steps = 0;
        std::uint64_t LastDone = 0;
        std::uint64_t LastTotal = 0;
        bool Cancelled = false;
        bool Ended = false;
    };

    TFakeProgressService();  // installs itself as the program's progress service
    ~TFakeProgressService() override;

    std::unique_ptr<IProgress> Begin(const std::string& caption) override;

    long long CancelAfterSteps = -1;
    std::vector<TRun> Runs;
};

}  // namespace kelvix::testing
