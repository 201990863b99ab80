#pragma once
// The system clipboard as the logic sees it: named binary formats and text.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelvix {

class IClipboard {
public:
    virtual ~IClipboard() = default;
    // Replaces the clipboard's contents with the given formats and text.
    virtual void SetContents(const std::map<std::string, std::vector<std::uint8_t>>& formats, const std::string& text) = 0;
    virtual bool HasFormat(const std::string& format) const = 0;
    virtual std::vector<std::uint8_t> GetFormat(const std::string& format) const = 0;
    virtual bool HasText() const = 0;
    virtual std::string GetText() const = 0;
};

// A clipboard inside the process; what runs without a desktop uses it.
class TMemoryClipboard : public IClipboard {
public:
    void SetContents(const std::map<std::string, std::vector<std::uint8_t>>& formats, const std::string& text) override
    {
        FFormats = formats;
        FText = text;
        FHasText = true;
    }
    bool HasFormat(const std::string& format) const override { return FFormats.count(format) != 0; }
    std::vector<std::uint8_t> GetFormat(const std::string& format) const override
    {
        const auto it = FFormats.find(format);
        return it == FFormats.end() ? std::vector<std::uint8_t>{} : it->second;
    }
    bool HasText() const override { return FHasText; }
    std::string GetText() const override { return FText; }
    void SetText(const std::string& text)
    {
        FFormats.clear();
        FText = text;
        FHasText = true;
    }

private:
    std::map<std::string, std::vector<std::uint8_t>> FFormats;
    std::string FText;
    bool FHasText = false;
};

IClipboard& Clipboard();
void SetClipboard(IClipboard* clipboard);

}  // namespace kelvix
