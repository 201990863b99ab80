#pragma once
// The window host on a QMdiArea. Each child window is a QMdiSubWindow
// holding the widget a registered factory made for its kind; the host
// keeps the kind and the logic owner of each, and gives the front-to-back
// order from the area's activation history. A user's close of a child is
// refused and handed to the close handler a moment later (queued), which
// closes it through the document set; the windows never close themselves.

#include <QObject>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/base/WindowHost.h"

class QMdiArea;
class QMdiSubWindow;
class QWidget;

namespace kelvix::ui {

class TMdiWindowHost : public QObject, public IWindowHost {
    Q_OBJECT
public:
    using TFactory = std::function<QWidget*(void* owner)>;
    // Called (queued) when the user asked to close a child window.
    using TCloseHandler = std::function<void(TWindowKind kind, void* owner, TWindowId id)>;

    explicit TMdiWindowHost(QMdiArea& area, QObject* parent = nullptr);
    ~TMdiWindowHost() override;

    // The factory of a kind's widgets; a kind without one gets an empty widget.
    void RegisterFactory(TWindowKind kind, TFactory factory);
    void SetCloseHandler(TCloseHandler handler) { FCloseHandler = std::move(handler); }
    // Called whenever the active child changes and after a child is released.
    void SetChangeHandler(std::function<void()> handler) { FChangeHandler = std::move(handler); }

    QWidget* WidgetOf(TWindowId id) const;
    QMdiSubWindow* SubWindowOf(TWindowId id) const;
    // The child holding the widget (or one of its descendants).
    std::optional<TWindowId> IdOfWidget(const QWidget* widget) const;
    bool Exists(TWindowId id) const { return FWindows.count(id) != 0; }
    QMdiArea& Area() const { return FArea; }
    std::string CaptionOf(TWindowId id) const;
    // The top child (the front of ZOrder), if any.
    std::optional<TWindowId> TopChild() const;
    // Asks to close the child as the user's close would (queued).
    void RequestClose(TWindowId id);

    // IWindowHost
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

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct TChild {
        TWindowKind Kind;
        void* Owner;
        QMdiSubWindow* Sub;
    };
    const TChild& Find(TWindowId id) const;
    std::optional<TWindowId> IdOfSub(const QMdiSubWindow* sub) const;
    void Changed();

    QMdiArea& FArea;
    std::map<TWindowKind, TFactory> FFactories;
    std::map<TWindowId, TChild> FWindows;
    // Front first: a new child and an activated one come to the front.
    std::vector<TWindowId> FOrder;
    TWindowId FNextId = 1;
    TCloseHandler FCloseHandler;
    std::function<void()> FChangeHandler;
};

}  // namespace kelvix::ui
