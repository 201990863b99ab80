/*
 * Writes a text crash report into a per-user folder when the process dies from a fatal signal or
 * from std::terminate, or when asked. InstallCrashReporter prepares everything in GState
 * beforehand, then installs signal handlers on an alternate stack and a terminate handler. A
 * report is a dated file holding a header, the stack and the names of the open documents, written
 * through raw file descriptors. Fixed global buffers hold the report path and symbol names, so the
 * first stack listing needs no heap. One atomic flag allows one automatic report per process, and
 * a marker file records its path so that TakePendingCrashReport can hand it over on the next
 * start.
 */
#include "app/settings/CrashReport.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <cxxabi.h>
#include <dlfcn.h>
#include <elf.h>
#include <exception>
#include <execinfo.h>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <signal.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <typeinfo>
#include <unistd.h>

namespace kelvix {

namespace {

// Previous in TCrashState holds the handler each of these signals had before, at the same index.
constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int kSignalCount = static_cast<int>(sizeof kFatalSignals / sizeof kFatalSignals[0]);
// A deeper stack is cut at this many frames.
constexpr int kMaxFrames = 64;
// Marker file in the report folder holding the path of the last report from a crash.
constexpr const char* kPendingFile = "PendingCrashReport";

// Everything the handlers need is prepared when they are installed, so
// that a signal handler only reads it.
struct TCrashState {
    bool Installed = false;
    std::string Folder;  // ends in "/"
    std::string Version;
    std::function<std::vector<std::string>()> OpenDocuments;
    std::function<void(const std::string&)> Notify;
    long UtcOffset = 0;
    std::terminate_handler PreviousTerminate = nullptr;
    struct sigaction Previous[kSignalCount] {};
    std::unique_ptr<char[]> AltStack;
};

// Folder stays empty until the first InstallCrashReporter, which WriteCrashReport uses to tell
// whether reporting was set up.
TCrashState GState;
// Set by the first report from a signal or terminate; after that neither writes again, so the
// abort that ends OnTerminate adds no second file.
std::atomic<bool> GReportWritten{false};
// Path of the report being written, filled by CreateReportFile and read by MarkPending,
// TellOnStandardError and WriteReport's result.
char GReportPath[4096];
// Scratch space shared by FunctionOf and ElfFunctionName for a symbol name and by MarkPending for
// the marker path; it holds one value at a time.
char GSymbol[2048];

// ---- output without the heap (usable in a signal handler) --------------------

class TOut {
public:
    // Each write goes straight to the descriptor with no buffering, so text already written
    // survives if the process dies mid-report.
    explicit TOut(int Fd) : FFd(Fd) {}
    TOut& operator<<(const char* s)
    {
        if (s != nullptr) Write(s, std::strlen(s));
        return *this;
    }
    TOut& operator<<(const std::string& s)
    {
        Write(s.data(), s.size());
        return *this;
    }
    // Decimal, padded with leading zeros to minDigits: Num(123, 4) gives "0123", Num(7, 2) gives
    // "07".
    TOut& Num(std::uint64_t v, int minDigits = 1)
    {
        char buf[24];
        int n = 0;
        do {
            buf[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < minDigits);
        char out[24];
        for (int i = 0; i < n; ++i) out[i] = buf[n - 1 - i];
        Write(out, static_cast<std::size_t>(n));
        return *this;
    }
    TOut& Hex(std::uintptr_t v)
    {
        char buf[20];
        int n = 0;
        do {
            // Lowercase hex with a 0x prefix and no padding: 255 gives "0xff".
            buf[n++] = "0123456789abcdef"[v & 15];
            v >>= 4;
        } while (v != 0);
        char out[22] = {'0', 'x'};
        for (int i = 0; i < n; ++i) out[2 + i] = buf[n - 1 - i];
        Write(out, static_cast<std::size_t>(n + 2));
        return *this;
    }

private:
    void Write(const char* p, std::size_t n)
    {
        // Loops over partial writes and retries after EINTR; any other error drops the rest
        // without notice.
        while (n > 0) {
            const ssize_t w = ::write(FFd, p, n);
            if (w < 0) {
                if (errno == EINTR) continue;
                return;
            }
            p += w;
            n -= static_cast<std::size_t>(w);
        }
    }
    int FFd;
};

// A text built in a fixed buffer.
class TFixedText {
public:
    // Appends into the caller's buffer, truncating at Size - 1 characters and always ending with a
    // NUL; Size must be at least 1.
    TFixedText(char* Buffer, std::size_t Size) : FBuf(Buffer), FSize(Size) { FBuf[0] = '\0'; }
    TFixedText& operator<<(const char* s)
    {
        while (*s != '\0' && FLen + 1 < FSize) FBuf[FLen++] = *s++;
        FBuf[FLen] = '\0';
        return *this;
    }
    TFixedText& Num(std::uint64_t v, int minDigits)
    {
        char digits[24];
        int n = 0;
        do {
            digits[n++] = static_cast<char>('0' + v % 10);
            v /= 10;
        } while (v != 0 || n < minDigits);
        while (n > 0 && FLen + 1 < FSize) FBuf[FLen++] = digits[--n];
        FBuf[FLen] = '\0';
        return *this;
    }

private:
    char* FBuf;
    std::size_t FSize;
    std::size_t FLen = 0;
};

struct TStamp {
    long long Year;
    unsigned Month, Day, Hour, Minute, Second;
};

// Days since 1970-01-01 to a civil date, without the C library's time zone
// machinery (which is not safe in a signal handler).
TStamp StampOf(long long seconds)
{
    // A negative remainder moves into the day before: -1 second gives day -1 at 23:59:59.
    long long days = seconds / 86400;
    long long rest = seconds % 86400;
    if (rest < 0) {
        rest += 86400;
        --days;
    }
    // Counts 400-year eras from 0000-03-01 so that the leap day ends each year; for 0 seconds: z =
    // 719468, era = 4, doe = 135080, yoe = 369, doy = 306, mp = 10, giving day 1, month 1, year
    // 1970.
    const long long z = days + 719468;
    // Floors the division for negative z, so days before that origin land in the right era.
    const long long era = (z >= 0 ? z : z - 146096) / 146097;
    const auto doe = static_cast<unsigned>(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    const unsigned d = doy - (153 * mp + 2) / 5 + 1;
    // mp counts months from March; its values 10 and 11 are January and February of the next year,
    // hence the year added below.
    const unsigned m = mp < 10 ? mp + 3 : mp - 9;
    const long long y = static_cast<long long>(yoe) + era * 400 + (m <= 2 ? 1 : 0);
    return TStamp{y, m, d, static_cast<unsigned>(rest / 3600), static_cast<unsigned>(rest / 60 % 60), static_cast<unsigned>(rest % 60)};
}

const char* SignalName(int sig)
{
    switch (sig) {
        case SIGSEGV:
            return "Segmentation fault";
        case SIGBUS:
            return "Bus error";
        case SIGFPE:
            return "Arithmetic exception";
        case SIGILL:
            return "Illegal instruction";
        case SIGABRT:
            return "Aborted";
        default:
            return "Fatal signal";
    }
}

// ---- function names ------------------------------------------------------------

// The function of `addr` from the symbol table of the module's file (the
// dynamic table only names exported functions). Uses no heap.
bool ElfFunctionName(const char* file, std::uintptr_t addr, std::uintptr_t base, std::uintptr_t& offsetInFunction)
{
    // Maps the whole file read-only; failing to open, stat or map it gives false.
    const int fd = ::open(file, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(sizeof(Elf64_Ehdr))) {
        ::close(fd);
        return false;
    }
    const auto size = static_cast<std::size_t>(st.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) return false;
    const char* image = static_cast<const char*>(map);
    bool found = false;
    Elf64_Ehdr eh;
    std::memcpy(&eh, image, sizeof eh);
    // Only 64-bit ELF files whose section header table lies inside the file are read.
    const bool valid = std::memcmp(eh.e_ident, ELFMAG, SELFMAG) == 0 && eh.e_ident[EI_CLASS] == ELFCLASS64 &&
                       eh.e_shentsize == sizeof(Elf64_Shdr) && eh.e_shoff < size && eh.e_shnum <= (size - eh.e_shoff) / sizeof(Elf64_Shdr);
    if (valid) {
        // Shared objects and position-independent executables hold addresses relative to their
        // load base; other types hold absolute ones.
        const std::uintptr_t off = eh.e_type == ET_DYN ? addr - base : addr;
        // The full symbol table is searched first, then the dynamic one, which may be all a
        // stripped file has.
        for (const std::uint32_t wanted : {static_cast<std::uint32_t>(SHT_SYMTAB), static_cast<std::uint32_t>(SHT_DYNSYM)}) {
            for (unsigned i = 0; i < eh.e_shnum && !found; ++i) {
                Elf64_Shdr sh;
                std::memcpy(&sh, image + eh.e_shoff + i * sizeof(Elf64_Shdr), sizeof sh);
                // Skips a section whose data or linked string table would reach past the end of
                // the file.
                if (sh.sh_type != wanted || sh.sh_link >= eh.e_shnum || sh.sh_offset > size || sh.sh_size > size - sh.sh_offset) continue;
                Elf64_Shdr strtab;
                std::memcpy(&strtab, image + eh.e_shoff + sh.sh_link * sizeof(Elf64_Shdr), sizeof strtab);
                if (strtab.sh_offset > size || strtab.sh_size > size - strtab.sh_offset) continue;
                const std::size_t count = sh.sh_size / sizeof(Elf64_Sym);
                for (std::size_t k = 0; k < count; ++k) {
                    Elf64_Sym sym;
                    std::memcpy(&sym, image + sh.sh_offset + k * sizeof(Elf64_Sym), sizeof sym);
                    // Only named function symbols count; one with no size is taken to cover one
                    // byte.
                    if (ELF64_ST_TYPE(sym.st_info) != STT_FUNC || sym.st_value == 0 || sym.st_name >= strtab.sh_size) continue;
                    const std::uintptr_t end = sym.st_value + (sym.st_size != 0 ? sym.st_size : 1);
                    if (off < sym.st_value || off >= end) continue;
                    const char* name = image + strtab.sh_offset + sym.st_name;
                    // The copy stops at the string table's end or at GSymbol's size, whichever
                    // comes first.
                    const std::size_t room = std::min<std::size_t>(sizeof GSymbol - 1, strtab.sh_size - sym.st_name);
                    std::size_t n = 0;
                    while (n < room && name[n] != '\0') {
                        GSymbol[n] = name[n];
                        ++n;
                    }
                    GSymbol[n] = '\0';
                    offsetInFunction = off - sym.st_value;
                    // An empty name counts as not found, and the search moves on to the next
                    // section.
                    found = n > 0;
                    break;
                }
            }
            if (found) break;
        }
    }
    ::munmap(map, size);
    return found;
}

// Fills GSymbol with the raw name of the function holding `addr`; writes
// the module into `module`.
bool FunctionOf(void* frame, const char*& module, std::uintptr_t& offsetInFunction)
{
    // A return address points after the call; look up the call itself.
    const auto addr = reinterpret_cast<std::uintptr_t>(frame) - 1;
    Dl_info info{};
    module = "?";
    GSymbol[0] = '\0';
    // When dladdr fails the address lies in no loaded module, and the caller prints it raw.
    if (::dladdr(reinterpret_cast<void*>(addr), &info) == 0) return false;
    // A module name that is missing or not absolute is taken as the main program and read again
    // through /proc/self/exe.
    const bool mainProgram = info.dli_fname == nullptr || info.dli_fname[0] != '/';
    module = mainProgram ? "/proc/self/exe" : info.dli_fname;
    // When dladdr names the symbol, its start gives the offset; otherwise the module's file is
    // searched.
    if (info.dli_sname != nullptr) {
        std::size_t n = 0;
        while (n + 1 < sizeof GSymbol && info.dli_sname[n] != '\0') {
            GSymbol[n] = info.dli_sname[n];
            ++n;
        }
        GSymbol[n] = '\0';
        offsetInFunction = addr - reinterpret_cast<std::uintptr_t>(info.dli_saddr);
        return true;
    }
    return ElfFunctionName(module, addr, reinterpret_cast<std::uintptr_t>(info.dli_fbase), offsetInFunction);
}

const char* BaseName(const char* path)
{
    const char* slash = std::strrchr(path, '/');
    return slash != nullptr ? slash + 1 : path;
}

void WriteFrames(TOut& out, void* const* frames, int count, bool readable)
{
    for (int i = 0; i < count; ++i) {
        const char* module = "?";
        std::uintptr_t offset = 0;
        out << "  #";
        // The frame index is padded to two digits, as in "#03".
        out.Num(static_cast<std::uint64_t>(i), 2) << "  ";
        if (FunctionOf(frames[i], module, offset)) {
            char* demangled = nullptr;
            // __cxa_demangle allocates with malloc, so only a pass allowed to use the heap asks
            // for readable names.
            if (readable) {
                int status = 0;
                demangled = abi::__cxa_demangle(GSymbol, nullptr, nullptr, &status);
            }
            // A name that cannot be demangled is printed raw.
            out << (demangled != nullptr ? demangled : GSymbol) << " + ";
            out.Hex(offset);
            std::free(demangled);
        } else {
            out.Hex(reinterpret_cast<std::uintptr_t>(frames[i]));
        }
        out << "  (" << BaseName(module) << ")\n";
    }
}

// Creates the report file under a dated name; -1 when it cannot.
int CreateReportFile()
{
    // Local time comes from the offset stored at install time, with no call into the C library's
    // time zone code.
    const TStamp t = StampOf(static_cast<long long>(::time(nullptr)) + GState.UtcOffset);
    // The name is KelvixCrash_<date>_<time>_<pid>.txt; if that exists, the attempt number follows
    // the pid directly, so pid 4321 on the second attempt gives ..._43211.txt. After ten taken
    // names it gives up.
    for (unsigned attempt = 0; attempt < 10; ++attempt) {
        TFixedText name(GReportPath, sizeof GReportPath);
        name << GState.Folder.c_str() << "KelvixCrash_";
        name.Num(static_cast<std::uint64_t>(t.Year), 4) << "-";
        name.Num(t.Month, 2) << "-";
        name.Num(t.Day, 2) << "_";
        name.Num(t.Hour, 2) << "-";
        name.Num(t.Minute, 2) << "-";
        name.Num(t.Second, 2) << "_";
        name.Num(static_cast<std::uint64_t>(::getpid()), 1);
        if (attempt > 0) name.Num(attempt, 1);
        name << ".txt";
        // O_EXCL never overwrites an older report; mode 0600 leaves the file readable by its owner
        // only.
        const int fd = ::open(GReportPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        // An error other than a taken name ends the attempts at once and returns -1.
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

void WriteHeader(TOut& out, const char* reason)
{
    const TStamp t = StampOf(static_cast<long long>(::time(nullptr)) + GState.UtcOffset);
    out << "Kelvix crash report\n\nProgram: " << GState.Version << "\nTime: ";
    out.Num(static_cast<std::uint64_t>(t.Year), 4) << "-";
    out.Num(t.Month, 2) << "-";
    out.Num(t.Day, 2) << " ";
    out.Num(t.Hour, 2) << ":";
    out.Num(t.Minute, 2) << ":";
    out.Num(t.Second, 2) << "\nReason: " << reason << "\n";
}

void WriteDocuments(TOut& out)
{
    out << "\nOpen documents:\n";
    std::vector<std::string> names;
    try {
        // The callback may allocate or throw; a throw leaves a note instead of names.
        if (GState.OpenDocuments) names = GState.OpenDocuments();
    } catch (...) {
        out << "  (could not be listed)\n";
        return;
    }
    if (names.empty()) out << "  (none)\n";
    for (const std::string& n : names) out << "  " << n << "\n";
}

void MarkPending()
{
    // Builds the marker path in GSymbol, so no symbol name may still be needed there; GReportPath
    // must already hold the report path.
    TFixedText name(GSymbol, sizeof GSymbol);
    name << GState.Folder.c_str() << kPendingFile;
    // Truncating replaces the marker of an earlier report, so only the latest one is pending.
    const int fd = ::open(GSymbol, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return;
    // The marker holds just the path, with no line end, and TakePendingCrashReport reads it back
    // whole.
    TOut(fd) << GReportPath;
    ::close(fd);
}

void TellOnStandardError()
{
    TOut(STDERR_FILENO) << "Kelvix stopped unexpectedly. A crash report was written to " << GReportPath << "\n";
}

const char kFooter[] = "\nThe report holds no document data. It stays on this computer; nothing is sent.\n";

// The report of a fatal signal. The names straight from the symbol tables
// come first, written without the heap; readable names and the document
// list need it and follow under a time limit, in case the crash left the
// heap locked.
void WriteSignalReport(int sig, siginfo_t* info)
{
    void* frames[kMaxFrames];
    // The stack is taken before any other call, so it starts at the handler.
    const int count = ::backtrace(frames, kMaxFrames);
    const int fd = CreateReportFile();
    if (fd < 0) return;
    TOut out(fd);
    char reason[160];
    TFixedText r(reason, sizeof reason);
    r << SignalName(sig) << " (signal ";
    r.Num(static_cast<std::uint64_t>(sig), 1) << ")";
    WriteHeader(out, reason);
    // Only a fault the kernel raised has an address.
    if (info != nullptr && info->si_code > 0 && (sig == SIGSEGV || sig == SIGBUS)) {
        out << "Address: ";
        out.Hex(reinterpret_cast<std::uintptr_t>(info->si_addr)) << "\n";
    }
    out << "\nStack:\n";
    // The first pass prints names from dladdr or the symbol tables without touching the heap.
    WriteFrames(out, frames, count, false);
    ::fsync(fd);
    // After the first fsync the report is worth keeping, so the marker and the message on standard
    // error come now, before anything that could hang.
    MarkPending();
    TellOnStandardError();
    ::alarm(10);
    // This second part may block on a heap lock held by the crashed code; unless SIGALRM is
    // handled elsewhere, the alarm set above ends the process after 10 seconds with the first part
    // already on disk.
    out << "\nStack with readable names:\n";
    WriteFrames(out, frames, count, true);
    WriteDocuments(out);
    out << kFooter;
    ::fsync(fd);
    ::close(fd);
    ::alarm(0);
}

std::string WriteReport(const std::string& reason, bool markPending)
{
    void* frames[kMaxFrames];
    // Outside a signal handler, readable names are printed at once in a single pass.
    const int count = ::backtrace(frames, kMaxFrames);
    const int fd = CreateReportFile();
    // An empty result means no report file could be made.
    if (fd < 0) return {};
    TOut out(fd);
    WriteHeader(out, reason.c_str());
    out << "\nStack:\n";
    WriteFrames(out, frames, count, true);
    WriteDocuments(out);
    out << kFooter;
    ::fsync(fd);
    ::close(fd);
    // The marker is written only after the file is closed, so the pending report it names is
    // complete.
    if (markPending) MarkPending();
    return GReportPath;
}

std::string Demangled(const char* name)
{
    int status = 0;
    char* d = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    std::string out = d != nullptr ? d : name;
    std::free(d);
    return out;
}

void OnSignal(int sig, siginfo_t* info, void*)
{
    // Only the first fatal event writes a report; a later signal, such as the SIGABRT from
    // OnTerminate's abort, goes straight on. The default action is then restored and the signal
    // raised again, so the process ends with the original signal.
    if (!GReportWritten.exchange(true)) WriteSignalReport(sig, info);
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

[[noreturn]] void OnTerminate()
{
    std::string reason = "std::terminate was called without an exception";
    // current_exception is non-null only when terminate comes from an exception in flight;
    // rethrowing it is the way to reach what().
    if (const std::exception_ptr e = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        const std::string typeName = type != nullptr ? Demangled(type->name()) : "unknown";
        try {
            std::rethrow_exception(e);
        } catch (const std::exception& x) {
            reason = "Uncaught exception " + typeName + ": " + x.what();
        } catch (...) {
            reason = "Uncaught exception of type " + typeName;
        }
    }
    if (!GReportWritten.exchange(true)) {
        const std::string path = WriteReport(reason, true);
        if (!path.empty()) {
            TellOnStandardError();
            try {
                // Exceptions from the callback are swallowed so that abort still follows.
                if (GState.Notify) GState.Notify(path);
            } catch (...) {
            }
        }
    }
    // abort raises SIGABRT, which reaches OnSignal; the flag is already set, so no second report
    // is written.
    std::abort();
}

}  // namespace

void InstallCrashReporter(TCrashReportSetup Setup)
{
    // Uninstalling first restores the original handlers, so Previous never ends up holding this
    // reporter's own.
    if (GState.Installed) UninstallCrashReporter();
    GState.Folder = Setup.Folder;
    if (GState.Folder.empty() || GState.Folder.back() != '/') GState.Folder.push_back('/');
    std::error_code ec;
    // Errors are ignored; a folder that cannot be made makes every later report creation fail and
    // return nothing.
    std::filesystem::create_directories(GState.Folder, ec);
    GState.Version = Setup.ProgramVersion;
    GState.OpenDocuments = std::move(Setup.OpenDocuments);
    GState.Notify = std::move(Setup.Notify);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    // The offset is read once for all later reports; tm_gmtoff is the offset of local time east of
    // UTC, in seconds.
    GState.UtcOffset = ::localtime_r(&now, &local) != nullptr ? local.tm_gmtoff : 0;
    // Allows an automatic report again after reinstalling.
    GReportWritten = false;

    // Loads the unwinder now rather than in a handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);

    // The alternate stack lets a handler run after a stack overflow, when the normal stack has no
    // room left.
    constexpr std::size_t kAltStackSize = 256 * 1024;
    GState.AltStack = std::make_unique<char[]>(kAltStackSize);
    stack_t alt{};
    alt.ss_sp = GState.AltStack.get();
    alt.ss_size = kAltStackSize;
    ::sigaltstack(&alt, nullptr);

    struct sigaction action {};
    action.sa_sigaction = OnSignal;
    sigemptyset(&action.sa_mask);
    // Reset on entry: a fault inside the handler ends the process at once.
    action.sa_flags = SA_SIGINFO | SA_ONSTACK | SA_RESETHAND | SA_NODEFER;
    // Previous handlers are saved at matching indices for UninstallCrashReporter.
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kFatalSignals[i], &action, &GState.Previous[i]);
    GState.PreviousTerminate = std::set_terminate(OnTerminate);
    GState.Installed = true;
}

void UninstallCrashReporter()
{
    if (!GState.Installed) return;
    for (int i = 0; i < kSignalCount; ++i) ::sigaction(kFatalSignals[i], &GState.Previous[i], nullptr);
    std::set_terminate(GState.PreviousTerminate);
    // The alternate stack is disabled before its memory is freed.
    stack_t alt{};
    alt.ss_flags = SS_DISABLE;
    ::sigaltstack(&alt, nullptr);
    GState.AltStack.reset();
    // Folder and Version stay set, so WriteCrashReport keeps working after uninstalling.
    GState.OpenDocuments = nullptr;
    GState.Notify = nullptr;
    GState.Installed = false;
}

std::string WriteCrashReport(const std::string& Reason)
{
    // Folder is empty only before the first install, since installing always ends it with a slash.
    if (GState.Folder.empty()) return {};
    // A requested report leaves no marker and does not set GReportWritten, so a later crash still
    // gets its own report.
    return WriteReport(Reason, false);
}

std::string TakePendingCrashReport(const std::string& Folder)
{
    std::string marker = Folder;
    if (marker.empty() || marker.back() != '/') marker.push_back('/');
    marker += kPendingFile;
    std::ifstream in(marker, std::ios::binary);
    // No marker means no pending report.
    if (!in) return {};
    std::string path((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    in.close();
    std::error_code ec;
    // The marker is removed whenever it is read, so a report is offered once.
    std::filesystem::remove(marker, ec);
    // A path whose file has since gone gives an empty result.
    return std::filesystem::is_regular_file(path, ec) ? path : std::string();
}

std::string CrashReportNotice(const std::string& ReportFile)
{
    return "Kelvix stopped unexpectedly. A crash report was written to:\n" + ReportFile +
           "\nIt holds the program version, the time, where the program stopped and the names of the open documents, but no "
           "document data. Nothing was sent anywhere.";
}

}  // namespace kelvix
