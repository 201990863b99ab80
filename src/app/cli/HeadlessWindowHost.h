#pragma once
// Child windows without a screen, for the headless commands: the document
// set creates, moves and releases them as it would on the main window.

#include <vector>

#include "core/base/WindowHost.h"

namespace kelvix::cli {

class THeadlessWindowHost : public IWindowHost {
public:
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

private:
    struct TWindow {
        TWindowId Id;
        TWindowKind Kind;
        std::string Caption;
        void* Owner;
        TWindowRect Rect;
    };
    // Front first; a new window comes to the front.
    std::vector<TWindow> FWindows;
    TWindowId FNextId = 1;

    TWindow& Find(TWindowId id);
    const TWindow& Find(TWindowId id) const;
};

}  // namespace kelvix::cli
