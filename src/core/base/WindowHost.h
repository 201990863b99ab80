#pragma once
// The main window's area of child windows as the logic sees it. The Qt
// implementation sits on an MDI area; tests use a recording fake.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace kelvix {

// Kinds of child window, numbered as the main window routes commands.
enum class TWindowKind : int {
    Data = 1,
    LegacyPlot = 2,
    ModelingCenter = 4,
    Formula = 5,
    Model = 6,
    Notes = 7,
    Plot = 8,
};

using TWindowId = std::uint64_t;

struct TWindowRect {
    int Left = 0, Top = 0, Width = 0, Height = 0;
};

class IWindowHost {
public:
    virtual ~IWindowHost() = default;

    // Creates a hidden child window of the kind; `owner` is the logic object
    // the window presents (a document, a plot, ...), not owned.
    virtual TWindowId CreateChild(TWindowKind kind, const std::string& caption, void* owner) = 0;
    virtual void Show(TWindowId id) = 0;
    virtual void BringToFront(TWindowId id) = 0;
    virtual void Move(TWindowId id, const TWindowRect& rect) = 0;
    virtual TWindowRect Placement(TWindowId id) const = 0;
    virtual void SetCaption(TWindowId id, const std::string& caption) = 0;
    // Destroys the window; the logic object stays.
    virtual void Release(TWindowId id) = 0;

    virtual std::optional<TWindowId> FocusedChild() const = 0;
    // Front to back.
    virtual std::vector<TWindowId> ZOrder() const = 0;
    virtual TWindowKind KindOf(TWindowId id) const = 0;
    virtual void* OwnerOf(TWindowId id) const = 0;
};

}  // namespace kelvix
