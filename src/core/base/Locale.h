#pragma once
// The user's locale as the program sees it: separators, date and time
// texts, and the 8-bit code page of texts stored in files.

#include <memory>
#include <string>
#include <string_view>

#include "core/base/Types.h"

namespace kelvix {

class IUserLocale {
public:
    virtual ~IUserLocale() = default;
    virtual char DecimalSeparator() const = 0;
    virtual char ListSeparator() const = 0;
    virtual std::string ShortDateFormat() const = 0;
    virtual std::string LongTimeFormat() const = 0;
    // 8-bit code page bytes to the program's UTF-8 strings and back.
    virtual std::string AnsiToString(std::string_view bytes) const = 0;
    virtual std::string StringToAnsi(std::string_view text) const = 0;

    std::string FormatDate(TDateTime value) const;
    std::string FormatDateTimeText(TDateTime value) const;
};

// A locale with fixed settings and the Windows-1252 code page; what the
// program uses unless the platform layer installs another.
class TUserLocale : public IUserLocale {
public:
    TUserLocale() = default;
    TUserLocale(char decimalSeparator, char listSeparator) : FDecimal(decimalSeparator), FList(listSeparator) {}

    char DecimalSeparator() const override { return FDecimal; }
    char ListSeparator() const override { return FList; }
    std::string ShortDateFormat() const override { return FDateFormat; }
    std::string LongTimeFormat() const override { return FTimeFormat; }
    std::string AnsiToString(std::string_view bytes) const override;
    std::string StringToAnsi(std::string_view text) const override;

    void SetDecimalSeparator(char c) { FDecimal = c; }
    void SetListSeparator(char c) { FList = c; }
    void SetShortDateFormat(std::string f) { FDateFormat = std::move(f); }
    void SetLongTimeFormat(std::string f) { FTimeFormat = std::move(f); }

private:
    char FDecimal = '.';
    char FList = ',';
    std::string FDateFormat = "yyyy-mm-dd";
    std::string FTimeFormat = "hh:nn:ss";
};

// The process-wide locale. Set once at start by the platform layer; tests
// swap it with TScopedUserLocale.
const IUserLocale& UserLocale();
void SetUserLocale(std::shared_ptr<const IUserLocale> locale);

class TScopedUserLocale {
public:
    explicit TScopedUserLocale(std::shared_ptr<const IUserLocale> locale);
    explicit TScopedUserLocale(char decimalSeparator, char listSeparator = ';');
    ~TScopedUserLocale();
    TScopedUserLocale(const TScopedUserLocale&) = delete;
    TScopedUserLocale& operator=(const TScopedUserLocale&) = delete;

private:
    std::shared_ptr<const IUserLocale> FPrevious;
};

}  // namespace kelvix
