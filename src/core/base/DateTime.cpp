/*
 * Converts between TDateTime values, calendar parts and formatted text. Encoding and decoding work
 * through day counts relative to 1970-01-01, shifted by 25569 days to the TDateTime epoch, with
 * the time of day as milliseconds over 86400000. FormatDateTime decodes once and then walks the
 * format string, emitting each run of a code letter as one zero-padded field.
 */
#include "core/base/DateTime.h"

#include <cmath>
#include <cstdio>

namespace kelvix {

namespace {

// Days from 1970-01-01 of a proleptic Gregorian date (Howard Hinnant's algorithm).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // January and February count as months 13 and 14 of the previous year, so a leap day falls at
    // the end of the counted year; eras are 400-year cycles of 146097 days.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const auto yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // E.g. 1970-01-01: y becomes 1969, era 4, yoe 369, doy 306, doe 135080, and 4*146097 + 135080
    // - 719468 = 0.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

void CivilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    y = static_cast<int>(static_cast<std::int64_t>(yoe) + era * 400 + (m <= 2 ? 1 : 0));
}

constexpr std::int64_t kDelphiEpochFromUnix = 25569;  // 1970-01-01 as a TDateTime

}  // namespace

TDateTime EncodeDateTime(const TDateTimeParts& p)
{
    // E.g. 2000-01-01 12:00 is 10957 days after 1970, plus 25569 gives 36526, plus half a day
    // gives 36526.5.
    const std::int64_t days = DaysFromCivil(p.Year, static_cast<unsigned>(p.Month), static_cast<unsigned>(p.Day)) + kDelphiEpochFromUnix;
    const double ms = ((p.Hour * 60.0 + p.Minute) * 60.0 + p.Second) * 1000.0 + p.Millisecond;
    return static_cast<double>(days) + ms / 86400000.0;
}

TDateTimeParts DecodeDateTime(TDateTime value)
{
    TDateTimeParts p;
    if (!std::isfinite(value)) return p;
    // Rounds to the nearest millisecond before splitting, so a value a hair below midnight decodes
    // as the next day at 00:00:00.000.
    auto totalMs = static_cast<std::int64_t>(std::llround(value * 86400000.0));
    std::int64_t days = totalMs / 86400000;
    std::int64_t msOfDay = totalMs % 86400000;
    if (msOfDay < 0) {
        // Before 1899 the fraction still counts forward from midnight.
        msOfDay = -msOfDay;
    }
    // days count from the TDateTime epoch; subtracting 25569 gives the 1970-based day number
    // CivilFromDays expects.
    CivilFromDays(days - kDelphiEpochFromUnix, p.Year, p.Month, p.Day);
    p.Hour = static_cast<int>(msOfDay / 3600000);
    p.Minute = static_cast<int>(msOfDay / 60000 % 60);
    p.Second = static_cast<int>(msOfDay / 1000 % 60);
    p.Millisecond = static_cast<int>(msOfDay % 1000);
    return p;
}

std::string FormatDateTime(const std::string& format, TDateTime value)
{
    const TDateTimeParts p = DecodeDateTime(value);
    std::string out;
    auto num = [&out](int v, int width) {
        char buf[16];
        std::snprintf(buf, sizeof buf, "%0*d", width, v);
        out += buf;
    };
    std::size_t i = 0;
    // Counts consecutive format characters from i that equal c ignoring ASCII case, since | 0x20
    // lowercases letters.
    auto run = [&](char c) {
        std::size_t n = 0;
        while (i + n < format.size() && (format[i + n] | 0x20) == c) ++n;
        return n;
    };
    while (i < format.size()) {
        const char c = format[i];
        const char lc = static_cast<char>(c | 0x20);
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == '"' || c == '\'') {
            const std::size_t end = format.find(c, i + 1);
            out.append(format, i + 1, (end == std::string::npos ? format.size() : end) - i - 1);
            i = end == std::string::npos ? format.size() : end + 1;
            continue;
        }
        std::size_t n = 0;
        switch (lc) {
            case 'y':
                n = run('y');
                // Three or more y give the four-digit year, fewer give the last two digits; e.g.
                // 2024 with yy gives 24.
                if (n >= 3) num(p.Year, 4); else num(p.Year % 100, 2);
                break;
            case 'm':
                n = run('m');
                num(p.Month, n >= 2 ? 2 : 1);
                break;
            case 'd':
                n = run('d');
                num(p.Day, n >= 2 ? 2 : 1);
                break;
            case 'h':
                n = run('h');
                num(p.Hour, n >= 2 ? 2 : 1);
                break;
            case 'n':
                n = run('n');
                num(p.Minute, n >= 2 ? 2 : 1);
                break;
            case 's':
                n = run('s');
                num(p.Second, n >= 2 ? 2 : 1);
                break;
            case 'z':
                n = run('z');
                // zzz pads milliseconds to three digits; one or two z print them unpadded.
                num(p.Millisecond, n >= 3 ? 3 : 1);
                break;
            default:
                // Any other character, including letters that are no code, is copied once.
                out.push_back(c);
                n = 1;
                break;
        }
        i += n;
    }
    return out;
}

}  // namespace kelvix
