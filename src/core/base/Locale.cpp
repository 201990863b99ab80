/*
 * Holds the process-wide user locale in a mutex-guarded slot that starts as a default TUserLocale.
 * TScopedUserLocale saves the current locale, installs another and restores the saved one on
 * destruction. The base class builds its date texts from the locale's own format strings, and the
 * default locale converts 8-bit texts as Windows-1252.
 */
#include "core/base/Locale.h"

#include <mutex>

#include "core/base/CodePage.h"
#include "core/base/DateTime.h"

namespace kelvix {

namespace {

std::mutex gLocaleMutex;

std::shared_ptr<const IUserLocale>& CurrentSlot()
{
    static std::shared_ptr<const IUserLocale> current = std::make_shared<TUserLocale>();
    return current;
}

}  // namespace

std::string IUserLocale::FormatDate(TDateTime value) const { return FormatDateTime(ShortDateFormat(), value); }

std::string IUserLocale::FormatDateTimeText(TDateTime value) const
{
    // Date and time are joined by one space; with the defaults the format is "yyyy-mm-dd
    // hh:nn:ss".
    return FormatDateTime(ShortDateFormat() + " " + LongTimeFormat(), value);
}

std::string TUserLocale::AnsiToString(std::string_view bytes) const { return Cp1252ToUtf8(bytes); }

std::string TUserLocale::StringToAnsi(std::string_view text) const { return Utf8ToCp1252(text); }

const IUserLocale& UserLocale()
{
    // The returned reference stays valid: swapping keeps the old locale alive
    // in the scoped guard that installed the new one.
    std::lock_guard lock(gLocaleMutex);
    return *CurrentSlot();
}

void SetUserLocale(std::shared_ptr<const IUserLocale> locale)
{
    std::lock_guard lock(gLocaleMutex);
    // A null locale installs a fresh default TUserLocale rather than leaving the slot empty.
    CurrentSlot() = locale ? std::move(locale) : std::make_shared<TUserLocale>();
}

TScopedUserLocale::TScopedUserLocale(std::shared_ptr<const IUserLocale> locale)
{
    {
        std::lock_guard lock(gLocaleMutex);
        // Copied under the lock and released before SetUserLocale, which locks the same mutex.
        FPrevious = CurrentSlot();
    }
    SetUserLocale(std::move(locale));
}

TScopedUserLocale::TScopedUserLocale(char decimalSeparator, char listSeparator)
    : TScopedUserLocale(std::make_shared<TUserLocale>(decimalSeparator, listSeparator))
{
}

TScopedUserLocale::~TScopedUserLocale() { SetUserLocale(FPrevious); }

}  // namespace kelvix
