#pragma once
// The system clipboard through QClipboard: each named private format travels
// as the MIME type "application/x-kelvix-<format>", next to plain text.

#include <QString>
#include <string>

#include "core/base/Clipboard.h"

namespace kelvix::ui {

QString ClipboardMimeType(const std::string& format);

class TQtClipboard : public IClipboard {
public:
    void SetContents(const std::map<std::string, std::vector<std::uint8_t>>& formats, const std::string& text) override;
    bool HasFormat(const std::string& format) const override;
    std::vector<std::uint8_t> GetFormat(const std::string& format) const override;
    bool HasText() const override;
    std::string GetText() const override;
};

}  // namespace kelvix::ui
