/*
 * Keeps per-user settings as a map of case-insensitive key paths to named integer, double and
 * string values, loaded from and saved to one text file. Reads call Refresh, which reloads the
 * file only when its stat identity has changed and replays the not yet saved operations on top.
 * Writes become TOp records that are applied to the cached map and queued in FPending. Flush then
 * merges them, under an exclusive lock, into the file's current content and replaces the file
 * through a temporary file. BeginUpdate/EndUpdate defer Flush until the outermost group ends, and
 * TUserStoreKey forwards calls with its own path joined before the section.
 */
#include "core/settings/UserStore.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <limits>
#include <stdexcept>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/document/SafeFileWriter.h"

namespace fs = std::filesystem;

namespace kelvix {

namespace {

// Every normalized path starts with this part, and section headers leave it out: "Software\A\B" is
// written as "[A/B]" and the root itself as "[]".
constexpr const char* kRootKey = "Software";

char Lower(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

bool StartsWithNoCase(const std::string& text, const std::string& prefix)
{
    return text.size() >= prefix.size() &&
           std::equal(prefix.begin(), prefix.end(), text.begin(), [](char a, char b) { return Lower(a) == Lower(b); });
}

// Empty parts are dropped, so leading, trailing and doubled backslashes vanish: "\\A\\\\B\\" gives
// {"A", "B"}.
std::vector<std::string> SplitKey(const std::string& path)
{
    std::vector<std::string> parts;
    std::string part;
    for (char c : path) {
        if (c == '\\') {
            if (!part.empty()) parts.push_back(std::move(part));
            part.clear();
        } else {
            part.push_back(c);
        }
    }
    if (!part.empty()) parts.push_back(std::move(part));
    return parts;
}

// ---- file layout ----------------------------------------------------------

const char kHexDigits[] = "0123456789ABCDEF";

// Returns -1 for a non-hex character, which each caller treats as a malformed escape.
int HexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

bool IsControl(char c)
{
    return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
}

// A key part in a section header: characters that would end or split the
// header are written as %XX.
std::string EscapePart(const std::string& part)
{
    std::string out;
    for (std::size_t i = 0; i < part.size(); ++i) {
        const char c = part[i];
        // Blanks are escaped only at either end of a part, because TrimBlanks would strip them
        // from the header line on reading: " a" becomes "%20a".
        const bool edgeBlank = (c == ' ' || c == '\t') && (i == 0 || i + 1 == part.size());
        if (c == '%' || c == '/' || c == '[' || c == ']' || IsControl(c) || edgeBlank) {
            const auto u = static_cast<unsigned char>(c);
            out.push_back('%');
            out.push_back(kHexDigits[u >> 4]);
            out.push_back(kHexDigits[u & 15]);
        } else {
            out.push_back(c);
        }
    }
    return out;
}

bool UnescapePart(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            out.push_back(text[i]);
            continue;
        }
        // A '%' needs two following characters: with "%4" at the end, i + 2 equals the size, so
        // the part is rejected rather than read past its end.
        if (i + 2 >= text.size()) return false;
        const int hi = HexValue(text[i + 1]);
        const int lo = HexValue(text[i + 2]);
        if (hi < 0 || lo < 0) return false;
        out.push_back(static_cast<char>(hi * 16 + lo));
        i += 2;
    }
    return true;
}

std::string SectionHeader(const std::string& key)
{
    std::vector<std::string> parts = SplitKey(key);
    // The root part is compared with SameText and dropped, so the header holds only the parts
    // below it.
    if (!parts.empty() && SameText(parts.front(), kRootKey)) parts.erase(parts.begin());
    std::string out = "[";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0) out.push_back('/');
        out += EscapePart(parts[i]);
    }
    out.push_back(']');
    return out;
}

// Inverse of SectionHeader: for "Foo//Bar%2Fx", the empty middle part is skipped and the result is
// "Software\Foo\Bar/x". An empty header gives the root key itself.
bool ParseSectionHeader(std::string_view inner, std::string& key)
{
    key = kRootKey;
    std::size_t start = 0;
    while (start <= inner.size()) {
        std::size_t slash = inner.find('/', start);
        if (slash == std::string_view::npos) slash = inner.size();
        std::string part;
        if (!UnescapePart(inner.substr(start, slash - start), part)) return false;
        // A part that unescapes to a backslash, as from "%5C", would split into two parts once
        // joined, so the whole header is refused.
        if (part.find('\\') != std::string::npos) return false;
        if (!part.empty()) key += "\\" + part;
        start = slash + 1;
    }
    return true;
}

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (char c : text) {
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '"':
                out += "\\\"";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                // Other control characters are written as \xHH, so a value never spans or breaks a
                // line of the file.
                if (IsControl(c)) {
                    const auto u = static_cast<unsigned char>(c);
                    out += "\\x";
                    out.push_back(kHexDigits[u >> 4]);
                    out.push_back(kHexDigits[u & 15]);
                } else {
                    out.push_back(c);
                }
        }
    }
    out.push_back('"');
    return out;
}

// Reads a quoted text starting at text[pos] == '"'; pos ends after the
// closing quote.
bool ParseQuoted(std::string_view text, std::size_t& pos, std::string& out)
{
    out.clear();
    ++pos;
    while (pos < text.size()) {
        const char c = text[pos++];
        if (c == '"') return true;
        if (c != '\\') {
            out.push_back(c);
            continue;
        }
        // A backslash as the last character has nothing left to escape, so the text is malformed.
        if (pos >= text.size()) return false;
        const char e = text[pos++];
        switch (e) {
            case '\\':
                out.push_back('\\');
                break;
            case '"':
                out.push_back('"');
                break;
            case 'n':
                out.push_back('\n');
                break;
            case 'r':
                out.push_back('\r');
                break;
            case 't':
                out.push_back('\t');
                break;
            case 'x': {
                if (pos + 2 > text.size()) return false;
                const int hi = HexValue(text[pos]);
                const int lo = HexValue(text[pos + 1]);
                if (hi < 0 || lo < 0) return false;
                out.push_back(static_cast<char>(hi * 16 + lo));
                pos += 2;
                break;
            }
            default:
                return false;
        }
    }
    // The text ended before a closing quote.
    return false;
}

// A bare name is unsafe when ParseFile would read it differently. A leading quote, bracket, ';' or
// '#' changes how the line is read, edge blanks are trimmed away, and '=' would end the name
// early.
bool NeedsQuotes(const std::string& name)
{
    if (name.empty()) return true;
    const char first = name.front();
    if (first == '"' || first == '[' || first == ';' || first == '#' || first == ' ' || first == '\t') return true;
    if (name.back() == ' ' || name.back() == '\t') return true;
    return std::any_of(name.begin(), name.end(), [](char c) { return c == '=' || c == '\\' || IsControl(c); });
}

std::string FormatDouble(double value)
{
    if (std::isnan(value)) return std::signbit(value) ? "-nan" : "nan";
    char buf[64];
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    std::string text(buf, res.ptr);
    // A double must not read back as an integer.
    if (text.find_first_not_of("-0123456789") == std::string::npos) text += ".0";
    return text;
}

std::string FormatValue(const TStoreValue& value)
{
    if (const auto* i = std::get_if<std::int32_t>(&value)) return std::to_string(*i);
    if (const auto* d = std::get_if<double>(&value)) return FormatDouble(*d);
    return Quote(std::get<std::string>(value));
}

bool ParseValue(std::string_view text, TStoreValue& value)
{
    if (text.empty()) return false;
    if (text.front() == '"') {
        std::size_t pos = 0;
        std::string s;
        if (!ParseQuoted(text, pos, s) || pos != text.size()) return false;
        value = std::move(s);
        return true;
    }
    // Text made only of digits and '-' must be a valid 32-bit integer. "2147483648" or "1-2" fail
    // here and are never tried as doubles, so such a line is dropped.
    const bool integral = text.find_first_not_of("-0123456789") == std::string_view::npos;
    if (integral) {
        std::int64_t v = 0;
        const auto res = std::from_chars(text.data(), text.data() + text.size(), v);
        if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
        // Parsed as 64-bit first, so a value just past the 32-bit range is reported as out of
        // range instead of overflowing.
        if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max()) return false;
        value = static_cast<std::int32_t>(v);
        return true;
    }
    double d = 0.0;
    // Needs the whole text to be consumed, so "1.5x" is refused rather than read as 1.5.
    const auto res = std::from_chars(text.data(), text.data() + text.size(), d, std::chars_format::general);
    if (res.ec != std::errc() || res.ptr != text.data() + text.size()) return false;
    value = d;
    return true;
}

std::string_view TrimBlanks(std::string_view s)
{
    std::size_t b = 0;
    std::size_t e = s.size();
    while (b < e && (s[b] == ' ' || s[b] == '\t' || s[b] == '\r')) ++b;
    while (e > b && (s[e - 1] == ' ' || s[e - 1] == '\t' || s[e - 1] == '\r')) --e;
    return s.substr(b, e - b);
}

// ---- files ------------------------------------------------------------------

class TFd {
public:
    explicit TFd(int fd) : FFd(fd) {}
    ~TFd()
    {
        if (FFd >= 0) ::close(FFd);
    }
    TFd(const TFd&) = delete;
    TFd& operator=(const TFd&) = delete;
    int Get() const { return FFd; }
    // Lets the caller check the result of close, which can report a failed write. FFd is cleared
    // first, so the destructor does not close the descriptor a second time.
    bool Close()
    {
        const int fd = FFd;
        FFd = -1;
        return fd < 0 || ::close(fd) == 0;
    }

private:
    int FFd;
};

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    // write may write only part of the text. The loop continues from where it stopped and retries
    // after an interrupted call.
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

std::string EnvFolder(const char* name)
{
    const char* v = std::getenv(name);
    // Only absolute folders are accepted. Trailing slashes are stripped but a lone "/" is kept:
    // "/u/cfg//" gives "/u/cfg".
    if (v == nullptr || *v == '\0' || v[0] != '/') return {};
    std::string s(v);
    while (s.size() > 1 && s.back() == '/') s.pop_back();
    return s;
}

// Not owned. When it is null, UserStore falls back to its own file store.
IUserStore* GInstalledStore = nullptr;

}  // namespace

// ---- paths ---------------------------------------------------------------------

std::string UserConfigFolder()
{
    std::string folder = EnvFolder("XDG_CONFIG_HOME");
    if (!folder.empty()) return folder;
    std::string home = EnvFolder("HOME");
    // Without a usable HOME, the folder falls back to "/tmp/.config".
    return (home.empty() ? std::string("/tmp") : home) + "/.config";
}

std::string DefaultUserStoreFile()
{
    return UserConfigFolder() + "/Kardal/Kelvix.conf";
}

std::string NormalizeKeyPath(const std::string& Path)
{
    std::vector<std::string> parts = SplitKey(Path);
    // Any spelling of the root part is replaced by the canonical one: "software\a" gives
    // "Software\a", and an empty path gives "Software".
    if (!parts.empty() && SameText(parts.front(), kRootKey)) parts.erase(parts.begin());
    std::string out = kRootKey;
    for (const std::string& p : parts) out += "\\" + p;
    return out;
}

std::string JoinKeyPath(const std::string& Path, const std::string& Section)
{
    return NormalizeKeyPath(Path + "\\" + Section);
}

IUserStore& UserStore()
{
    if (GInstalledStore != nullptr) return *GInstalledStore;
    // Built on the first call that finds no installed store. Its constructor already reads the
    // file, and its destructor at exit writes what is still pending.
    static TFileUserStore defaultStore(DefaultUserStoreFile());
    return defaultStore;
}

void SetUserStore(IUserStore* Store)
{
    GInstalledStore = Store;
}

// Scopes must end in reverse order of creation, since each one restores only the store it saw when
// it began.
TScopedUserStore::TScopedUserStore(IUserStore& Store) : FPrevious(GInstalledStore)
{
    GInstalledStore = &Store;
}

TScopedUserStore::~TScopedUserStore()
{
    GInstalledStore = FPrevious;
}

// ---- file store ------------------------------------------------------------------

bool TFileUserStore::TLess::operator()(const std::string& a, const std::string& b) const
{
    // Bytes are lowercased and compared as unsigned, so "ABC" and "abc" name the same map entry,
    // and the spelling inserted first is the one kept and written out.
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(Lower(x)) < static_cast<unsigned char>(Lower(y));
    });
}

std::string TFileUserStore::FormatFile(const TKeys& Keys)
{
    std::string text =
        "; Kelvix settings of this user. Texts are in double quotes, whole numbers\n"
        "; are 32-bit integers, numbers with a point or an exponent are doubles.\n";
    for (const auto& [key, values] : Keys) {
        // A key without values still gets its header, so a key made by CreateSection survives a
        // save and reload.
        text += "\n" + SectionHeader(key) + "\n";
        for (const auto& [name, value] : values) {
            text += NeedsQuotes(name) ? Quote(name) : name;
            text += "=" + FormatValue(value) + "\n";
        }
    }
    return text;
}

TFileUserStore::TKeys TFileUserStore::ParseFile(const std::string& Text)
{
    TKeys keys;
    TValues* current = nullptr;
    std::size_t pos = 0;
    for (;;) {
        const std::size_t nl = Text.find('\n', pos);
        // A line without its line end was cut short: what it held is missing.
        if (nl == std::string::npos) break;
        const std::string_view line = TrimBlanks(std::string_view(Text).substr(pos, nl - pos));
        pos = nl + 1;
        if (line.empty() || line.front() == ';' || line.front() == '#') continue;
        if (line.front() == '[') {
            // A malformed header clears the current section, so the lines after it are dropped
            // instead of landing in the previous section.
            current = nullptr;
            std::string key;
            // A repeated header reuses the existing entry, so its values join those read earlier.
            if (line.back() == ']' && line.size() >= 2 && ParseSectionHeader(line.substr(1, line.size() - 2), key)) current = &keys[key];
            continue;
        }
        // Values before the first valid header belong to no key and are skipped.
        if (current == nullptr) continue;
        std::string name;
        std::size_t eq = 0;
        if (line.front() == '"') {
            std::size_t p = 0;
            if (!ParseQuoted(line, p, name)) continue;
            while (p < line.size() && (line[p] == ' ' || line[p] == '\t')) ++p;
            if (p >= line.size() || line[p] != '=') continue;
            eq = p;
        } else {
            // An unquoted name ends at the first '=', which is why NeedsQuotes forces quotes on
            // names containing one.
            eq = line.find('=');
            if (eq == std::string_view::npos) continue;
            name = std::string(TrimBlanks(line.substr(0, eq)));
            if (name.empty()) continue;
        }
        TStoreValue value;
        if (!ParseValue(TrimBlanks(line.substr(eq + 1)), value)) continue;
        // emplace does not overwrite, so when a name repeats within a key, its first value wins.
        current->emplace(std::move(name), std::move(value));
    }
    return keys;
}

TFileUserStore::TFileUserStore(std::string FileName) : FFileName(std::move(FileName))
{
    Refresh();
}

TFileUserStore::~TFileUserStore()
{
    // Flush itself ignores the depth. Clearing it here makes an unfinished update group end with
    // this object, and the write happens even inside a group.
    FUpdateDepth = 0;
    Flush();
}

TFileUserStore::TIdentity TFileUserStore::CurrentIdentity() const
{
    TIdentity id;
    struct stat st {};
    // A failed stat gives the default identity, which equals that of a file known to be missing,
    // so Refresh does not reload for it.
    if (::stat(FFileName.c_str(), &st) != 0) return id;
    id.Exists = true;
    id.Device = static_cast<std::uint64_t>(st.st_dev);
    id.Inode = static_cast<std::uint64_t>(st.st_ino);
    id.Size = static_cast<std::int64_t>(st.st_size);
    id.MTimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    id.MTimeNSec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return id;
}

// A missing file is an empty store. A file that exists but cannot be read
// raises, so that nobody writes over keys it could not see.
TFileUserStore::TKeys TFileUserStore::LoadFromDisk(TIdentity& Identity) const
{
    Identity = TIdentity{};
    // The identity comes from fstat on the open descriptor, so it describes the same file the text
    // is read from, even if the file is replaced meanwhile.
    TFd fd(::open(FFileName.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.Get() < 0) {
        // ENOTDIR covers a path whose folder part is a file. Like a missing file, it counts as an
        // empty store.
        if (errno == ENOENT || errno == ENOTDIR) return {};
        throw std::runtime_error("cannot open");
    }
    struct stat st {};
    if (::fstat(fd.Get(), &st) != 0) throw std::runtime_error("cannot stat");
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd.Get(), buf, sizeof buf);
        if (n < 0) {
            if (errno == EINTR) continue;
            throw std::runtime_error("cannot read");
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
    }
    Identity.Exists = true;
    Identity.Device = static_cast<std::uint64_t>(st.st_dev);
    Identity.Inode = static_cast<std::uint64_t>(st.st_ino);
    Identity.Size = static_cast<std::int64_t>(st.st_size);
    Identity.MTimeSec = static_cast<std::int64_t>(st.st_mtim.tv_sec);
    Identity.MTimeNSec = static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return ParseFile(text);
}

void TFileUserStore::Refresh() const
{
    const TIdentity now = CurrentIdentity();
    // Device, inode, size and modification time must all match. A replace by rename, from this or
    // another process, yields a new inode, so it is noticed.
    if (now == FIdentity) return;
    try {
        TIdentity identity;
        TKeys keys = LoadFromDisk(identity);
        // Operations not yet on disk are replayed on the fresh content, so reads keep seeing this
        // process's unsaved writes.
        for (const TOp& op : FPending) Apply(op, keys);
        FKeys = std::move(keys);
        FIdentity = identity;
    } catch (const std::exception&) {
        // Unreadable for now: keep what we know.
    }
}

void TFileUserStore::Apply(const TOp& Op, TKeys& Keys)
{
    switch (Op.Kind) {
        case TOp::TKind::Put: {
            // When the name already exists under another case, the value is replaced but the
            // stored spelling of the name stays.
            TValues& values = Keys[Op.Key];
            const auto it = values.find(Op.Name);
            if (it != values.end())
                it->second = Op.Value;
            else
                values.emplace(Op.Name, Op.Value);
            break;
        }
        case TOp::TKind::Delete: {
            const auto it = Keys.find(Op.Key);
            // Deleting the last value leaves the key in place, empty, so it still exists.
            if (it != Keys.end()) it->second.erase(Op.Name);
            break;
        }
        case TOp::TKind::Erase: {
            Keys.erase(Op.Key);
            const std::string prefix = Op.Key + "\\";
            // Under TLess, all keys starting with the prefix sort together from lower_bound on.
            // Erasing "Software\A" removes "Software\A\B" but stops before "Software\AB".
            for (auto it = Keys.lower_bound(prefix); it != Keys.end() && StartsWithNoCase(it->first, prefix);) it = Keys.erase(it);
            break;
        }
        case TOp::TKind::Create:
            Keys[Op.Key];
            break;
    }
}

void TFileUserStore::Change(TOp Op)
{
    // Refreshes first, so the operation lands on current content and the cached map matches what
    // Flush will build.
    Refresh();
    Apply(Op, FKeys);
    // The operation stays queued until a Flush succeeds, so a failed write is retried by the next
    // Flush and replayed by every Refresh meanwhile.
    FPending.push_back(std::move(Op));
    if (FUpdateDepth == 0) Flush();
}

void TFileUserStore::Flush()
{
    if (FPending.empty()) return;
    std::string tempName;
    try {
        const fs::path path(FFileName);
        if (path.has_parent_path()) fs::create_directories(path.parent_path());
        // The lock is taken on a separate file beside the store, since the store file itself is
        // replaced on each write. It is held until lock is destroyed at the end of the try block.
        TFd lock(::open((FFileName + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600));
        if (lock.Get() < 0) throw std::runtime_error("no lock");
        while (::flock(lock.Get(), LOCK_EX) != 0) {
            if (errno != EINTR) throw std::runtime_error("no lock");
        }
        // Under the lock: merge into what is on disk now, so that changes
        // another process made since our last read are kept.
        TIdentity identity;
        // If the current file cannot be read, this throws, and nothing is written over keys that
        // could not be seen.
        TKeys keys = LoadFromDisk(identity);
        for (const TOp& op : FPending) Apply(op, keys);
        const std::string text = FormatFile(keys);

        // The temporary file is made in the same folder, so that the rename below replaces the
        // store file in one step on the same file system.
        std::string pattern = FFileName + ".XXXXXX";
        TFd temp(::mkstemp(pattern.data()));
        if (temp.Get() < 0) throw std::runtime_error("no temporary file");
        tempName = pattern;
        BeforeReplaceStep(TReplaceStep::Write);
        if (!WriteAll(temp.Get(), text)) throw std::runtime_error("write failed");
        BeforeReplaceStep(TReplaceStep::Sync);
        // Data is synced, and close is checked, before the rename, so the new name never refers to
        // a file whose content has not reached the disk.
        if (::fsync(temp.Get()) != 0 || !temp.Close()) throw std::runtime_error("write failed");
        BeforeReplaceStep(TReplaceStep::Rename);
        if (::rename(tempName.c_str(), FFileName.c_str()) != 0) throw std::runtime_error("rename failed");
        // The rename succeeded, so the catch block must not unlink the file that now is the store.
        tempName.clear();
        ++FFileWrites;
        // Taken while the lock is still held, so a writer that also locks cannot have replaced the
        // file in between, and the next Refresh skips reloading this process's own write.
        FIdentity = CurrentIdentity();
        FKeys = std::move(keys);
        FPending.clear();
        FFailed = false;
    } catch (const std::exception&) {
        // On any failure, FKeys and FPending stay as they were, so reads still show the changes
        // and the next Flush tries them again.
        if (!tempName.empty()) ::unlink(tempName.c_str());
        FFailed = true;
    }
}

// Looks up the name in TLess order as well. The pointer refers into FKeys and holds only until the
// next Refresh or Change replaces the map.
const TStoreValue* TFileUserStore::Find(const std::string& section, const std::string& name) const
{
    Refresh();
    const auto k = FKeys.find(NormalizeKeyPath(section));
    if (k == FKeys.end()) return nullptr;
    const auto v = k->second.find(name);
    return v == k->second.end() ? nullptr : &v->second;
}

std::string TFileUserStore::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    // No conversion is made: a stored integer or double read as a string gives the default.
    if (const auto* s = std::get_if<std::string>(v)) return *s;
    return def;
}

void TFileUserStore::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    Change(TOp{TOp::TKind::Put, NormalizeKeyPath(section), name, value});
}

std::int32_t TFileUserStore::ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    if (const auto* i = std::get_if<std::int32_t>(v)) return *i;
    if (const auto* s = std::get_if<std::string>(v)) {
        std::int32_t parsed = 0;
        // A string value counts when TryStrToInt accepts it; otherwise, and for a double, the
        // default is returned.
        if (TryStrToInt(*s, parsed)) return parsed;
    }
    return def;
}

void TFileUserStore::WriteInteger(const std::string& section, const std::string& name, std::int32_t value)
{
    Change(TOp{TOp::TKind::Put, NormalizeKeyPath(section), name, value});
}

bool TFileUserStore::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    // The default passes through as 1 or 0. A value written by WriteBool is the string "1" or "0"
    // and is read back through ReadInteger's string case, so "0" gives false.
    return ReadInteger(section, name, def ? 1 : 0) != 0;
}

void TFileUserStore::WriteBool(const std::string& section, const std::string& name, bool value)
{
    Change(TOp{TOp::TKind::Put, NormalizeKeyPath(section), name, std::string(value ? "1" : "0")});
}

double TFileUserStore::ReadFloat(const std::string& section, const std::string& name, double def) const
{
    const TStoreValue* v = Find(section, name);
    if (v == nullptr) return def;
    // An integer value does not widen: a value stored by WriteInteger reads as the default here.
    if (const auto* d = std::get_if<double>(v)) return *d;
    return def;
}

void TFileUserStore::WriteFloat(const std::string& section, const std::string& name, double value)
{
    Change(TOp{TOp::TKind::Put, NormalizeKeyPath(section), name, value});
}

bool TFileUserStore::SectionExists(const std::string& section) const
{
    Refresh();
    const std::string key = NormalizeKeyPath(section);
    if (FKeys.count(key) != 0) return true;
    const std::string prefix = key + "\\";
    const auto it = FKeys.lower_bound(prefix);
    // True also when only a descendant is stored: with only "Software\A\B" present, "A" exists.
    return it != FKeys.end() && StartsWithNoCase(it->first, prefix);
}

bool TFileUserStore::ValueExists(const std::string& section, const std::string& name) const
{
    return Find(section, name) != nullptr;
}

std::vector<std::string> TFileUserStore::ReadSections() const
{
    Refresh();
    std::vector<std::string> out;
    // Keys come out in TLess order and with their stored spelling, all starting with the root
    // part.
    for (const auto& [key, values] : FKeys) out.push_back(key);
    return out;
}

std::vector<std::string> TFileUserStore::ReadSectionValueNames(const std::string& section) const
{
    Refresh();
    std::vector<std::string> out;
    const auto k = FKeys.find(NormalizeKeyPath(section));
    if (k != FKeys.end()) {
        for (const auto& [name, value] : k->second) out.push_back(name);
    }
    return out;
}

void TFileUserStore::EraseSection(const std::string& section)
{
    Change(TOp{TOp::TKind::Erase, NormalizeKeyPath(section), {}, {}});
}

void TFileUserStore::DeleteValue(const std::string& section, const std::string& name)
{
    Change(TOp{TOp::TKind::Delete, NormalizeKeyPath(section), name, {}});
}

void TFileUserStore::CreateSection(const std::string& section)
{
    Change(TOp{TOp::TKind::Create, NormalizeKeyPath(section), {}, {}});
}

TUserStoreUpdate::TUserStoreUpdate(ISectionedStore& Store)
{
    ISectionedStore* store = &Store;
    while (const auto* key = dynamic_cast<const TUserStoreKey*>(store)) store = &key->Store();
    // When that store is not an IUserStore, FStore stays null and the destructor does nothing, so
    // the writes go through one by one.
    FStore = dynamic_cast<IUserStore*>(store);
    if (FStore) FStore->BeginUpdate();
}

void TFileUserStore::BeginUpdate()
{
    ++FUpdateDepth;
}

void TFileUserStore::EndUpdate()
{
    // An EndUpdate without a matching BeginUpdate is ignored. Only the call that ends the
    // outermost group writes.
    if (FUpdateDepth > 0 && --FUpdateDepth == 0) Flush();
}

// ---- one key's view ------------------------------------------------------------------

std::string TUserStoreKey::ReadString(const std::string& section, const std::string& name, const std::string& def) const
{
    // Key joins the view's path and the section, so the section "" addresses the view's own key.
    return FStore.ReadString(Key(section), name, def);
}

void TUserStoreKey::WriteString(const std::string& section, const std::string& name, const std::string& value)
{
    FStore.WriteString(Key(section), name, value);
}

std::int32_t TUserStoreKey::ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const
{
    return FStore.ReadInteger(Key(section), name, def);
}

void TUserStoreKey::WriteInteger(const std::string& section, const std::string& name, std::int32_t value)
{
    FStore.WriteInteger(Key(section), name, value);
}

bool TUserStoreKey::ReadBool(const std::string& section, const std::string& name, bool def) const
{
    return FStore.ReadBool(Key(section), name, def);
}

void TUserStoreKey::WriteBool(const std::string& section, const std::string& name, bool value)
{
    FStore.WriteBool(Key(section), name, value);
}

double TUserStoreKey::ReadFloat(const std::string& section, const std::string& name, double def) const
{
    return FStore.ReadFloat(Key(section), name, def);
}

void TUserStoreKey::WriteFloat(const std::string& section, const std::string& name, double value)
{
    FStore.WriteFloat(Key(section), name, value);
}

bool TUserStoreKey::SectionExists(const std::string& section) const
{
    return FStore.SectionExists(Key(section));
}

bool TUserStoreKey::ValueExists(const std::string& section, const std::string& name) const
{
    return FStore.ValueExists(Key(section), name);
}

std::vector<std::string> TUserStoreKey::ReadSections() const
{
    // The path is normalized here because FPath may be given in any spelling.
    const std::string prefix = NormalizeKeyPath(FPath) + "\\";
    std::vector<std::string> out;
    for (const std::string& s : FStore.ReadSections()) {
        // The inner store may itself be a view that returns relative names, so each name is
        // normalized before it is compared.
        const std::string key = NormalizeKeyPath(s);
        if (!StartsWithNoCase(key, prefix)) continue;
        const std::string rest = key.substr(prefix.size());
        // Only the first part below the view's key is kept. With the view at "A", both
        // "Software\A\X\Y" and "Software\A\X" yield "X", and the key "Software\A" itself does not
        // match the prefix.
        const std::string child = rest.substr(0, rest.find('\\'));
        // Names are deduplicated with SameText, keeping the first spelling met.
        if (std::none_of(out.begin(), out.end(), [&](const std::string& o) { return SameText(o, child); })) out.push_back(child);
    }
    return out;
}

std::vector<std::string> TUserStoreKey::ReadSectionValueNames(const std::string& section) const
{
    return FStore.ReadSectionValueNames(Key(section));
}

void TUserStoreKey::EraseSection(const std::string& section)
{
    // The erase goes to the inner store, and through it to a file store's Erase operation, which
    // also removes the keys below it.
    FStore.EraseSection(Key(section));
}

void TUserStoreKey::DeleteValue(const std::string& section, const std::string& name)
{
    FStore.DeleteValue(Key(section), name);
}

}  // namespace kelvix
