#pragma once
// The progress service on Qt: a modal progress window with Cancel that
// appears once a piece of work has run for half a second, and a busy cursor
// from the start.

#include "core/base/Progress.h"

class QWidget;

namespace kelvix::ui {

class TQtProgressService : public IProgressService {
public:
    explicit TQtProgressService(QWidget* parent = nullptr) : FParent(parent) {}
    std::unique_ptr<IProgress> Begin(const std::string& caption) override;
    void SetParent(QWidget* parent) { FParent = parent; }

private:
    QWidget* FParent;
};

}  // namespace kelvix::ui
