/*
 * Scripted test doubles for the prompt, progress and window services. TFakePrompts and
 * TFakeProgressService register themselves as the program's service when constructed and
 * unregister when destroyed, so a test creates one before running code that uses the service.
 * Answers and file dialog results are queued beforehand and consumed first in, first out; an
 * unscripted question or dialog records a test failure. Progress objects report into the Runs list
 * of the service that made them. TFakeWindowHost keeps its windows in one vector whose front
 * element is the focused window.
 */
#include "support/Fakes.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace kelvix::testing {

TFakePrompts::TFakePrompts() { SetPrompts(this); }

TFakePrompts::~TFakePrompts() { SetPrompts(nullptr); }

namespace {

class TFakeProgress : public IProgress {
public:
    // The run is kept as an index, not a reference, because a later Begin can reallocate Runs. The
    // service must outlive every progress object it hands out.
    TFakeProgress(TFakeProgressService& service, std::size_t run) : FService(service), FRun(run) {}
    ~TFakeProgress() override { FService.Runs[FRun].Ended = true; }
    bool Step(std::uint64_t done, std::uint64_t total) override
    {
        auto& run = FService.Runs[FRun];
        ++run.Steps;
        run.LastDone = done;
        run.LastTotal = total;
        // With CancelAfterSteps = 2, steps 1 and 2 return true and step 3 returns false. Once
        // cancelled, every later step returns false.
        if (FService.CancelAfterSteps >= 0 && run.Steps > static_cast<std::uint64_t>(FService.CancelAfterSteps)) {
            run.Cancelled = true;
        }
        return !run.Cancelled;
    }

private:
    TFakeProgressService& FService;
    std::size_t FRun;
};

}  // namespace

TFakeProgressService::TFakeProgressService() { SetProgressService(this); }

TFakeProgressService::~TFakeProgressService() { SetProgressService(nullptr); }

std::unique_ptr<IProgress> TFakeProgressService::Begin(const std::string& caption)
{
    Runs.push_back({caption});
    return std::make_unique<TFakeProgress>(*this, Runs.size() - 1);
}

void TFakePrompts::QueueOpenFiles(std::vector<std::string> files, int filterIndex)
{
    FDialogs.push_back({std::move(files), filterIndex});
}

void TFakePrompts::QueueSaveFile(std::string file, int filterIndex) { FDialogs.push_back({{std::move(file)}, filterIndex}); }

TModalResult TFakePrompts::ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons)
{
    Messages.push_back({kind, text, buttons});
    // Messages with only an Ok button are answered without consuming a scripted answer.
    if (buttons == TMessageButtons::Ok) return TModalResult::Ok;
    if (FAnswers.empty()) {
        ADD_FAILURE() << "Unscripted question: " << text;
        // With no answer queued, the test fails and the caller gets Cancel.
        return TModalResult::Cancel;
    }
    const TModalResult answer = FAnswers.front();
    FAnswers.pop_front();
    return answer;
}

bool TFakePrompts::NextDialog(const TFileDialogOptions& options, TFileDialogResult& result)
{
    DialogRequests.push_back(options);
    if (FDialogs.empty()) {
        ADD_FAILURE() << "Unscripted file dialog: " << options.Title;
        return false;
    }
    result = FDialogs.front();
    FDialogs.pop_front();
    // A queued cancel has no file names and returns false; result is still overwritten.
    return !result.FileNames.empty();
}

bool TFakePrompts::OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) { return NextDialog(options, result); }

bool TFakePrompts::SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result) { return NextDialog(options, result); }

TWindowId TFakeWindowHost::CreateChild(TWindowKind kind, const std::string& caption, void* owner)
{
    const TWindowId id = FNextId++;
    // New windows go to the front, so the newest becomes FocusedChild; ids start at 1 and are
    // never reused.
    Windows.insert(Windows.begin(), TWindow{id, kind, caption, owner, {}, false});
    return id;
}

TFakeWindowHost::TWindow& TFakeWindowHost::Find(TWindowId id)
{
    auto it = std::find_if(Windows.begin(), Windows.end(), [id](const TWindow& w) { return w.Id == id; });
    // Unknown ids throw std::out_of_range.
    if (it == Windows.end()) throw std::out_of_range("no such window");
    return *it;
}

const TFakeWindowHost::TWindow& TFakeWindowHost::Window(TWindowId id) const { return const_cast<TFakeWindowHost*>(this)->Find(id); }

void TFakeWindowHost::Show(TWindowId id) { Find(id).Visible = true; }

void TFakeWindowHost::BringToFront(TWindowId id)
{
    auto it = std::find_if(Windows.begin(), Windows.end(), [id](const TWindow& w) { return w.Id == id; });
    // Rotating moves the window to the front and keeps the order of the others; an unknown id is
    // ignored.
    if (it != Windows.end()) std::rotate(Windows.begin(), it, it + 1);
}

void TFakeWindowHost::Move(TWindowId id, const TWindowRect& rect) { Find(id).Rect = rect; }

TWindowRect TFakeWindowHost::Placement(TWindowId id) const { return Window(id).Rect; }

void TFakeWindowHost::SetCaption(TWindowId id, const std::string& caption) { Find(id).Caption = caption; }

void TFakeWindowHost::Release(TWindowId id)
{
    // Every window with the id is removed, and the id is recorded even when none matched.
    Windows.erase(std::remove_if(Windows.begin(), Windows.end(), [id](const TWindow& w) { return w.Id == id; }), Windows.end());
    Released.push_back(id);
}

std::optional<TWindowId> TFakeWindowHost::FocusedChild() const
{
    if (Windows.empty()) return std::nullopt;
    return Windows.front().Id;
}

std::vector<TWindowId> TFakeWindowHost::ZOrder() const
{
    std::vector<TWindowId> ids;
    for (const TWindow& w : Windows) ids.push_back(w.Id);
    return ids;
}

TWindowKind TFakeWindowHost::KindOf(TWindowId id) const { return Window(id).Kind; }

void* TFakeWindowHost::OwnerOf(TWindowId id) const { return Window(id).Owner; }

}  // namespace kelvix::testing
