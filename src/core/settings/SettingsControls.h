#pragma once
// What the settings stores need from dialog controls and windows. The
// window layer implements these on its widgets; an object may implement
// several of them and then gets each one's value.

#include <cstdint>
#include <string>

#include "core/base/WindowHost.h"

namespace kelvix {

class ISettingsObject {
public:
    virtual ~ISettingsObject() = default;
};

// A group of radio buttons: the selected item index.
class IRadioGroupControl : public virtual ISettingsObject {
public:
    virtual std::int32_t ItemIndex() const = 0;
    virtual void SetItemIndex(std::int32_t Index) = 0;
};

// Any edit box: its text.
class IEditControl : public virtual ISettingsObject {
public:
    virtual std::string Text() const = 0;
    virtual void SetText(const std::string& Text) = 0;
};

class ICheckBoxControl : public virtual ISettingsObject {
public:
    virtual bool Checked() const = 0;
    virtual void SetChecked(bool Checked) = 0;
};

// Spin arrows; the edit box they drive, if any, shows the position.
class IUpDownControl : public virtual ISettingsObject {
public:
    virtual std::int32_t Position() const = 0;
    virtual void SetPosition(std::int32_t Position) = 0;
    // The associated control; null when there is none.
    virtual ISettingsObject* Associate() const = 0;
};

enum class TWindowState { wsNormal, wsMinimized, wsMaximized };

// A top-level or child window: its placement and state.
class IFormControl : public virtual ISettingsObject {
public:
    virtual TWindowRect Placement() const = 0;
    virtual void SetPlacement(const TWindowRect& Rect) = 0;
    virtual TWindowState WindowState() const = 0;
    virtual void SetWindowState(TWindowState State) = 0;
};

}  // namespace kelvix
