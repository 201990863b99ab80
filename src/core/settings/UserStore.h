#pragma once
// The per-user settings store: keys named by paths like
// "Software\Kardal\Kelvix\frmExportData", each holding named 32-bit
// integers, doubles and strings, with the registry's reading rules (an
// integer read accepts a string holding a decimal number; booleans are
// written as the strings "1"/"0" and read as integers, true when non-zero;
// a float read of a value that is no double gives the default). Key and
// value names compare without regard to case. Reads and writes never raise.
//
// On this platform the store is one text file per user under the XDG
// configuration folder, "Kardal/Kelvix.conf": a section per key, named by
// its path below "Software" with "/" between the parts ("[Kardal/Kelvix]"),
// texts in double quotes, whole numbers as integers and numbers with a
// point or an exponent as doubles. Every write replaces the file through a
// temporary file, so a crash leaves the old or the new file and never a
// mix; writers of several program processes take a lock and merge their
// changes into what is on disk, so none loses another's keys.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/base/SectionedStore.h"

namespace kelvix {

class IUserStore : public ISectionedStore {
public:
    // Creates a key without values (it then exists).
    virtual void CreateSection(const std::string& section) = 0;
    // Writes made between BeginUpdate and the matching EndUpdate reach the
    // disk together.
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;
};

// Groups the writes made while it lives into one update of the store file.
// Groups nest; the outermost one writes. Given any sectioned store, it
// groups the per-user store behind it (the store itself or a key view of
// it); other stores write as they always do.
class TUserStoreUpdate {
public:
    explicit TUserStoreUpdate(IUserStore& Store) : FStore(&Store) { FStore->BeginUpdate(); }
    explicit TUserStoreUpdate(ISectionedStore& Store);
    ~TUserStoreUpdate()
    {
        if (FStore) FStore->EndUpdate();
    }
    TUserStoreUpdate(const TUserStoreUpdate&) = delete;
    TUserStoreUpdate& operator=(const TUserStoreUpdate&) = delete;

private:
    IUserStore* FStore = nullptr;
};

// "$XDG_CONFIG_HOME", else "$HOME/.config"; no trailing separator.
std::string UserConfigFolder();
// UserConfigFolder() + "/Kardal/Kelvix.conf".
std::string DefaultUserStoreFile();

// A key path in one spelling: "Software\" and the parts separated by "\",
// none empty ("\Software\Kardal\Kelvix\" gives "Software\Kardal\Kelvix").
// The store's root is the user's Software key, so a path that does not
// start there is taken as below it.
std::string NormalizeKeyPath(const std::string& Path);
// Path + "\" + Section, normalized.
std::string JoinKeyPath(const std::string& Path, const std::string& Section);

// The program's per-user store. Unless one was installed, a file store at
// DefaultUserStoreFile() is made on first use.
IUserStore& UserStore();
// Installs a store (not owned; null goes back to the default).
void SetUserStore(IUserStore* Store);

class TScopedUserStore {
public:
    explicit TScopedUserStore(IUserStore& Store);
    ~TScopedUserStore();
    TScopedUserStore(const TScopedUserStore&) = delete;
    TScopedUserStore& operator=(const TScopedUserStore&) = delete;

private:
    IUserStore* FPrevious;
};

class TFileUserStore : public IUserStore {
public:
    explicit TFileUserStore(std::string FileName);
    // Writes what is still pending.
    ~TFileUserStore() override;
    TFileUserStore(const TFileUserStore&) = delete;
    TFileUserStore& operator=(const TFileUserStore&) = delete;

    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const override;
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value) override;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const override;
    void WriteBool(const std::string& section, const std::string& name, bool value) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) const override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;

    // A key exists when it or a key below it was created.
    bool SectionExists(const std::string& section) const override;
    bool ValueExists(const std::string& section, const std::string& name) const override;
    // Every key, as "Software\..." paths.
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValueNames(const std::string& section) const override;
    // Removes the key with the keys below it.
    void EraseSection(const std::string& section) override;
    void DeleteValue(const std::string& section, const std::string& name) override;

    void CreateSection(const std::string& section) override;
    void BeginUpdate() override;
    void EndUpdate() override;

    const std::string& FileName() const { return FFileName; }
    // The last write did not reach the disk (it is kept and tried again
    // with the next one; reads see it meanwhile).
    bool Failed() const { return FFailed; }
    // How often this store has replaced its file.
    std::int64_t FileWrites() const { return FFileWrites; }

    // The file text for the given content; exposed for tests of the layout.
    struct TLess {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    using TValues = std::map<std::string, TStoreValue, TLess>;
    using TKeys = std::map<std::string, TValues, TLess>;
    static std::string FormatFile(const TKeys& Keys);
    // Lines that are incomplete (no line end) or malformed are skipped.
    static TKeys ParseFile(const std::string& Text);

private:
    struct TOp {
        enum class TKind { Put, Delete, Erase, Create } Kind;
        std::string Key;
        std::string Name;
        TStoreValue Value;
    };
    struct TIdentity {
        bool Exists = false;
        std::uint64_t Device = 0, Inode = 0;
        std::int64_t Size = 0, MTimeSec = 0, MTimeNSec = 0;
        bool operator==(const TIdentity&) const = default;
    };

    static void Apply(const TOp& Op, TKeys& Keys);
    TIdentity CurrentIdentity() const;
    TKeys LoadFromDisk(TIdentity& Identity) const;
    void Refresh() const;
    const TStoreValue* Find(const std::string& section, const std::string& name) const;
    void Change(TOp Op);
    void Flush();

    std::string FFileName;
    mutable TKeys FKeys;  // what is on disk with the pending changes applied
    mutable TIdentity FIdentity;
    std::vector<TOp> FPending;
    int FUpdateDepth = 0;
    bool FFailed = false;
    std::int64_t FFileWrites = 0;
};

}  // namespace kelvix

namespace kelvix {

// The per-user store seen from one key: a section is a subkey of it, so
// the settings stores can read and write "their" key like an ini file.
class TUserStoreKey : public ISectionedStore {
public:
    TUserStoreKey(ISectionedStore& Store, std::string Path) : FStore(Store), FPath(std::move(Path)) {}

    std::string ReadString(const std::string& section, const std::string& name, const std::string& def) const override;
    void WriteString(const std::string& section, const std::string& name, const std::string& value) override;
    std::int32_t ReadInteger(const std::string& section, const std::string& name, std::int32_t def) const override;
    void WriteInteger(const std::string& section, const std::string& name, std::int32_t value) override;
    bool ReadBool(const std::string& section, const std::string& name, bool def) const override;
    void WriteBool(const std::string& section, const std::string& name, bool value) override;
    double ReadFloat(const std::string& section, const std::string& name, double def) const override;
    void WriteFloat(const std::string& section, const std::string& name, double value) override;

    bool SectionExists(const std::string& section) const override;
    bool ValueExists(const std::string& section, const std::string& name) const override;
    // The names of the subkeys directly below the key.
    std::vector<std::string> ReadSections() const override;
    std::vector<std::string> ReadSectionValueNames(const std::string& section) const override;
    void EraseSection(const std::string& section) override;
    void DeleteValue(const std::string& section, const std::string& name) override;

    ISectionedStore& Store() const { return FStore; }

private:
    std::string Key(const std::string& section) const { return JoinKeyPath(FPath, section); }

    ISectionedStore& FStore;
    std::string FPath;
};

}  // namespace kelvix
