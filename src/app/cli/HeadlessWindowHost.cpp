/*
 * Keeps child windows as plain records in a vector ordered front to back, so the IWindowHost calls
 * work without a screen. New windows are inserted at the front with growing ids. BringToFront
 * rotates a record to the front, FocusedChild reports the front record and ZOrder lists ids in
 * that order. Lookups by id check through KX_ASSERT that the window exists, while BringToFront and
 * Release pass over an unknown id without effect.
 */
#include "app/cli/HeadlessWindowHost.h"

#include <algorithm>

#include "core/base/Errors.h"

namespace kelvix::cli {

TWindowId THeadlessWindowHost::CreateChild(TWindowKind kind, const std::string& caption, void* owner)
{
    // Ids start at 1 and are never reused, since FNextId only grows: after creating 1 and 2 and
    // releasing 2, the next id is 3.
    const TWindowId id = FNextId++;
    FWindows.insert(FWindows.begin(), TWindow{id, kind, caption, owner, {}});
    return id;
}

THeadlessWindowHost::TWindow& THeadlessWindowHost::Find(TWindowId id)
{
    auto it = std::find_if(FWindows.begin(), FWindows.end(), [id](const TWindow& w) { return w.Id == id; });
    KX_ASSERT(it != FWindows.end(), "No such window");
    return *it;
}

const THeadlessWindowHost::TWindow& THeadlessWindowHost::Find(TWindowId id) const
{
    return const_cast<THeadlessWindowHost*>(this)->Find(id);
}

void THeadlessWindowHost::Show(TWindowId id)
{
    Find(id);
}

void THeadlessWindowHost::BringToFront(TWindowId id)
{
    auto it = std::find_if(FWindows.begin(), FWindows.end(), [id](const TWindow& w) { return w.Id == id; });
    // Rotating keeps the other windows in their order: with ids [3, 2, 1], BringToFront(1) gives
    // [1, 3, 2].
    if (it != FWindows.end()) std::rotate(FWindows.begin(), it, it + 1);
}

void THeadlessWindowHost::Move(TWindowId id, const TWindowRect& rect)
{
    Find(id).Rect = rect;
}

TWindowRect THeadlessWindowHost::Placement(TWindowId id) const
{
    return Find(id).Rect;
}

void THeadlessWindowHost::SetCaption(TWindowId id, const std::string& caption)
{
    Find(id).Caption = caption;
}

void THeadlessWindowHost::Release(TWindowId id)
{
    std::erase_if(FWindows, [id](const TWindow& w) { return w.Id == id; });
}

std::optional<TWindowId> THeadlessWindowHost::FocusedChild() const
{
    if (FWindows.empty()) return std::nullopt;
    return FWindows.front().Id;
}

std::vector<TWindowId> THeadlessWindowHost::ZOrder() const
{
    std::vector<TWindowId> ids;
    ids.reserve(FWindows.size());
    for (const TWindow& w : FWindows) ids.push_back(w.Id);
    return ids;
}

TWindowKind THeadlessWindowHost::KindOf(TWindowId id) const
{
    return Find(id).Kind;
}

void* THeadlessWindowHost::OwnerOf(TWindowId id) const
{
    return Find(id).Owner;
}

}  // namespace kelvix::cli
