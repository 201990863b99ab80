/*
 * Hosts the program's child windows in a QMdiArea and maps each numeric id to its sub-window, kind
 * and logic owner. Ids come from a counter starting at 1 that only increases. FOrder keeps them
 * front first and is updated on creation, on the area's activation, on BringToFront and on
 * Release. An event filter on each created sub-window turns the user's close into a queued call to
 * the close handler, so a child goes away only through Release, which deletes its sub-window at
 * once. Lookups through Find assert that the id exists, while WidgetOf, SubWindowOf and Release
 * accept unknown ids.
 */
#include "core/ui/platform/MdiWindowHost.h"

#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPointer>
#include <QTimer>
#include <algorithm>

#include "core/base/Errors.h"

namespace kelvix::ui {

TMdiWindowHost::TMdiWindowHost(QMdiArea& area, QObject* parent) : QObject(parent), FArea(area)
{
    // The area reports a null sub-window when no child is active. In that case the order stays and
    // only the change handler runs.
    connect(&FArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* sub) {
        if (const auto id = IdOfSub(sub)) {
            // Erasing and then inserting moves the id to the front without making a duplicate. For
            // example, the order 3,1,2 with 2 activated becomes 2,3,1.
            FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), *id), FOrder.end());
            FOrder.insert(FOrder.begin(), *id);
        }
        Changed();
    });
}

TMdiWindowHost::~TMdiWindowHost()
{
    // Sub-windows still held lose the filter, so they no longer call into the host being
    // destroyed.
    for (auto& [id, child] : FWindows) {
        if (child.Sub) child.Sub->removeEventFilter(this);
    }
}

void TMdiWindowHost::RegisterFactory(TWindowKind kind, TFactory factory)
{
    FFactories[kind] = std::move(factory);
}

const TMdiWindowHost::TChild& TMdiWindowHost::Find(TWindowId id) const
{
    const auto it = FWindows.find(id);
    KX_ASSERT(it != FWindows.end(), "The child window exists");
    return it->second;
}

std::optional<TWindowId> TMdiWindowHost::IdOfSub(const QMdiSubWindow* sub) const
{
    if (sub == nullptr) return std::nullopt;
    // A linear scan over all children. A sub-window not created by this host gives nullopt.
    for (const auto& [id, child] : FWindows) {
        if (child.Sub == sub) return id;
    }
    return std::nullopt;
}

std::optional<TWindowId> TMdiWindowHost::IdOfWidget(const QWidget* widget) const
{
    // Stops at the first QMdiSubWindow up the parent chain. If that one is not a hosted child, the
    // result is empty even when an outer sub-window is hosted.
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (const auto* sub = qobject_cast<const QMdiSubWindow*>(w)) return IdOfSub(sub);
    }
    return std::nullopt;
}

QWidget* TMdiWindowHost::WidgetOf(TWindowId id) const
{
    const auto it = FWindows.find(id);
    return it == FWindows.end() ? nullptr : it->second.Sub->widget();
}

QMdiSubWindow* TMdiWindowHost::SubWindowOf(TWindowId id) const
{
    const auto it = FWindows.find(id);
    return it == FWindows.end() ? nullptr : it->second.Sub;
}

std::string TMdiWindowHost::CaptionOf(TWindowId id) const
{
    return Find(id).Sub->windowTitle().toStdString();
}

std::optional<TWindowId> TMdiWindowHost::TopChild() const
{
    if (FOrder.empty()) return std::nullopt;
    return FOrder.front();
}

void TMdiWindowHost::Changed()
{
    if (FChangeHandler) FChangeHandler();
}

TWindowId TMdiWindowHost::CreateChild(TWindowKind kind, const std::string& caption, void* owner)
{
    QWidget* widget = nullptr;
    // A kind with no factory, an empty factory, or a factory that returns null gets a plain
    // QWidget, so every child has a widget.
    if (const auto it = FFactories.find(kind); it != FFactories.end() && it->second) widget = it->second(owner);
    if (widget == nullptr) widget = new QWidget;
    auto* sub = new QMdiSubWindow;
    sub->setWidget(widget);
    // The host, not Qt, decides when the sub-window is deleted, so a close cannot destroy it
    // behind Release.
    sub->setAttribute(Qt::WA_DeleteOnClose, false);
    sub->setWindowTitle(QString::fromStdString(caption));
    sub->setProperty("kelvixKind", static_cast<int>(kind));
    FArea.addSubWindow(sub);
    // Children start hidden until Show or BringToFront.
    sub->hide();
    // Lets eventFilter catch the user's close of this child.
    sub->installEventFilter(this);
    const TWindowId id = FNextId++;
    FWindows[id] = TChild{kind, owner, sub};
    // A new child goes to the front of the order before it is ever activated.
    FOrder.insert(FOrder.begin(), id);
    return id;
}

void TMdiWindowHost::Show(TWindowId id)
{
    QMdiSubWindow* sub = Find(id).Sub;
    if (sub->isHidden()) sub->show();
}

void TMdiWindowHost::BringToFront(TWindowId id)
{
    QMdiSubWindow* sub = Find(id).Sub;
    // A minimized child is restored to its normal size before it is raised and activated.
    if (sub->isMinimized()) sub->showNormal();
    if (sub->isHidden()) sub->show();
    // The order is set here as well as by the activation signal, so it holds even when the child
    // is already active and the area emits nothing.
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), id), FOrder.end());
    FOrder.insert(FOrder.begin(), id);
    sub->raise();
    FArea.setActiveSubWindow(sub);
    Changed();
}

void TMdiWindowHost::Move(TWindowId id, const TWindowRect& rect)
{
    Find(id).Sub->setGeometry(rect.Left, rect.Top, rect.Width, rect.Height);
}

TWindowRect TMdiWindowHost::Placement(TWindowId id) const
{
    const QRect r = Find(id).Sub->geometry();
    return TWindowRect{r.left(), r.top(), r.width(), r.height()};
}

void TMdiWindowHost::SetCaption(TWindowId id, const std::string& caption)
{
    Find(id).Sub->setWindowTitle(QString::fromStdString(caption));
}

void TMdiWindowHost::Release(TWindowId id)
{
    const auto it = FWindows.find(id);
    if (it == FWindows.end()) return;
    QMdiSubWindow* sub = it->second.Sub;
    // The id leaves FWindows and FOrder before the sub-window is removed, so lookups made during
    // the removal no longer see it.
    FWindows.erase(it);
    FOrder.erase(std::remove(FOrder.begin(), FOrder.end(), id), FOrder.end());
    sub->removeEventFilter(this);
    // At once: the widget refers to a logic object that is freed next.
    FArea.removeSubWindow(sub);
    delete sub;
    Changed();
}

std::optional<TWindowId> TMdiWindowHost::FocusedChild() const
{
    // This is the front of FOrder, not the widget holding keyboard focus.
    return TopChild();
}

std::vector<TWindowId> TMdiWindowHost::ZOrder() const
{
    return FOrder;
}

TWindowKind TMdiWindowHost::KindOf(TWindowId id) const
{
    return Find(id).Kind;
}

void* TMdiWindowHost::OwnerOf(TWindowId id) const
{
    return Find(id).Owner;
}

void TMdiWindowHost::RequestClose(TWindowId id)
{
    // Unknown ids are dropped at once.
    if (!Exists(id)) return;
    // Queued: the window may be in the middle of its own event handling.
    QTimer::singleShot(0, this, [this, id] {
        // Checked again when the timer fires, since the child may have been released meanwhile or
        // the handler may be unset. The timer has the host as its context, so it does not fire
        // after the host is gone.
        if (!Exists(id) || !FCloseHandler) return;
        const TChild& child = Find(id);
        FCloseHandler(child.Kind, child.Owner, id);
    });
}

bool TMdiWindowHost::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::Close) {
        if (const auto id = IdOfSub(qobject_cast<QMdiSubWindow*>(watched))) {
            // Ignoring and consuming the close keeps the sub-window open, and closing is left to
            // the close handler.
            event->ignore();
            RequestClose(*id);
            return true;
        }
    }
    // Other events, and sub-windows not hosted here, pass on unchanged.
    return QObject::eventFilter(watched, event);
}

}  // namespace kelvix::ui
