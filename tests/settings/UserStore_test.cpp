/*
 * Tests the per-user settings file store against registry-like rules: how each value type is laid
 * out in the text file, case-insensitive names and key paths, round trips of any text, skipping of
 * damaged lines, and files cut short. They also cover writes grouped by TUserStoreUpdate, failures
 * that keep the pending change for the next write, merging between stores and processes, and the
 * default file location. Most tests write through one store and check a freshly built store on the
 * same path, so the check is against the file on disk. Forked children end with _exit so they
 * leave without running the parent's exit handlers.
 */
#include "core/settings/UserStore.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <limits>
#include <sys/wait.h>
#include <unistd.h>

#include "core/base/Types.h"
#include "settings/TestControls.h"

namespace kelvix {
namespace {

using testing::TTempDir;

constexpr const char* kKey = "Software\\Kardal\\Kelvix";

// Compares the whole file text. The header comes first, then sections named by key path with
// "Software" dropped and backslashes turned into slashes. Names are sorted within a section.
// Strings are quoted, integers are bare and doubles carry a point.
TEST(UserStoreFile, RegistryTypingRulesAndReadableLayout)
{
    TTempDir dir;
    const std::string file = dir / "Kardal/Kelvix.conf";  // the folder is made on the first write
    {
        TFileUserStore store(file);
        // Leading and trailing backslashes are dropped, so this lands in the same section as kKey.
        store.WriteInteger("\\Software\\Kardal\\Kelvix\\", "DefaultColumnFormat", 13);
        store.WriteFloat(kKey, "Ratio", 2.0);
        // kEmptyValue is a NaN, laid out as "-nan" and compared bit for bit at 213 because NaN
        // never equals itself.
        store.WriteFloat(kKey, "Empty", kEmptyValue);
        store.WriteString(kKey, "Formula1", "C3=C1*C2");
        // A bool is kept as the quoted text "1", so it is a string in the file.
        store.WriteBool(kKey, "Flag", true);
        store.WriteString(kKey, "Number as text", " 42 ");
        // A deeper key gets a section of its own, placed after its parent's.
        store.WriteInteger("Software\\Kardal\\Kelvix\\KsdTranscriber\\0", "NewColCount", -1);
        EXPECT_FALSE(store.Failed());
    }
    EXPECT_EQ(testing::ReadWholeFile(file),
              "; Kelvix settings of this user. Texts are in double quotes, whole numbers\n"
              "; are 32-bit integers, numbers with a point or an exponent are doubles.\n"
              "\n[Kardal/Kelvix]\n"
              "DefaultColumnFormat=13\nEmpty=-nan\nFlag=\"1\"\nFormula1=\"C3=C1*C2\"\nNumber as text=\" 42 \"\nRatio=2.0\n"
              "\n[Kardal/Kelvix/KsdTranscriber/0]\nNewColCount=-1\n");

    const TFileUserStore store(file);
    EXPECT_EQ(store.ReadInteger(kKey, "defaultcolumnformat", 0), 13);  // names compare without case
    EXPECT_EQ(store.ReadInteger(kKey, "Number as text", 0), 42);       // an integer read takes a decimal string
    // Formula1 holds no decimal string, so the integer read falls back to the default 7.
    EXPECT_EQ(store.ReadInteger(kKey, "Formula1", 7), 7);
    EXPECT_TRUE(store.ReadBool(kKey, "Flag", false));
    EXPECT_EQ(store.ReadFloat(kKey, "Ratio", 0), 2.0);
    double empty = store.ReadFloat(kKey, "Empty", 0);
    EXPECT_EQ(std::memcmp(&empty, &kEmptyValue, sizeof empty), 0);
    EXPECT_EQ(store.ReadFloat(kKey, "DefaultColumnFormat", 1.5), 1.5);  // an integer is no double
    // A double is not a string, so the string read returns the default.
    EXPECT_EQ(store.ReadString(kKey, "Ratio", "def"), "def");
    EXPECT_EQ(store.ReadString(kKey, "Missing", "def"), "def");
}

TEST(UserStoreFile, KeysLikeTheRegistry)
{
    TTempDir dir;
    TFileUserStore store(dir / "s.conf");
    EXPECT_FALSE(store.SectionExists(kKey));
    // The trailing backslash is dropped as in any key path.
    store.CreateSection("Software\\Kardal\\Kelvix\\KsdTranscriber\\3\\");
    EXPECT_TRUE(store.SectionExists("\\SOFTWARE\\kardal\\Kelvix\\"));  // a key exists when a key below it does
    // A path without "Software" gets it added in front, as NormalizeKeyPath shows at 231.
    EXPECT_TRUE(store.SectionExists("Kardal\\Kelvix\\KsdTranscriber"));
    // Prefixes match by whole parts only: "Kel" does not match "Kelvix".
    EXPECT_FALSE(store.SectionExists("Software\\Kardal\\Kel"));
    store.WriteString("Software\\Kardal\\Kelvix\\KsdTranscriber\\3\\F3/3 [Hz]", "Name", "x");
    store.WriteString("Software\\Kardal\\Kelvix\\Other", "Name", "y");
    // A doubled backslash collapses into one separator.
    EXPECT_EQ(NormalizeKeyPath("\\Software\\\\Kardal\\Kelvix\\"), "Software\\Kardal\\Kelvix");
    EXPECT_EQ(NormalizeKeyPath("Kardal\\Kelvix"), "Software\\Kardal\\Kelvix");
    EXPECT_EQ(JoinKeyPath("\\Software\\Kardal\\Kelvix\\frmExportData\\", "Settings"), "Software\\Kardal\\Kelvix\\frmExportData\\Settings");

    // Parts with characters of the layout survive the file.
    const TFileUserStore reread(dir / "s.conf");
    EXPECT_EQ(reread.ReadString("Software\\Kardal\\Kelvix\\KsdTranscriber\\3\\F3/3 [Hz]", "name", ""), "x");
    // Full paths of the stored sections are listed in sorted order. The created but empty "3"
    // section is included, while "Software\Kardal\Kelvix" is not listed because it exists only
    // through keys below it.
    EXPECT_EQ(reread.ReadSections(),
              (std::vector<std::string>{"Software\\Kardal\\Kelvix\\KsdTranscriber\\3",
                                        "Software\\Kardal\\Kelvix\\KsdTranscriber\\3\\F3/3 [Hz]", "Software\\Kardal\\Kelvix\\Other"}));
    TUserStoreKey transcriber(store, "\\Software\\Kardal\\Kelvix\\");
    // Through a key view only direct child names come back, one per name, even though
    // KsdTranscriber has two sections below it.
    EXPECT_EQ(transcriber.ReadSections(), (std::vector<std::string>{"KsdTranscriber", "Other"}));

    store.EraseSection("Software\\Kardal\\Kelvix\\KsdTranscriber");  // with the keys below it
    EXPECT_FALSE(store.SectionExists("Software\\Kardal\\Kelvix\\KsdTranscriber\\3"));
    EXPECT_TRUE(store.SectionExists("Software\\Kardal\\Kelvix\\Other"));
    // The value name matches ignoring case, so "NAME" removes "Name".
    store.DeleteValue("Software\\Kardal\\Kelvix\\Other", "NAME");
    EXPECT_TRUE(store.ReadSectionValueNames("Software\\Kardal\\Kelvix\\Other").empty());
}

TEST(UserStoreFile, TextsAndNamesOfAnyCharacters)
{
    TTempDir dir;
    // The texts cover an empty string, quotes, a backslash, line breaks, a tab, an embedded NUL
    // (kept by the length 5), control bytes, surrounding spaces and layout characters.
    const std::vector<std::string> texts{
        "",         "a \"quoted\" text",        "back\\slash", "two\nlines\r\n", "tab\there", std::string("nul\0x", 5),
        "\x01\x7F", "caf\xC3\xA9 \xE2\x82\xAC", "  padded  ",  "=;#[x]"};
    // The names cover '=', quotes, leading and trailing spaces, brackets, comment characters and a
    // backslash, all of which the layout has to escape.
    const std::vector<std::string> names{"plain", "with = sign", "\"q\"",  " lead", "[bracket",
                                         ";semi", "#hash",       "trail ", "x\\y",  "caf\xC3\xA9"};
    {
        TFileUserStore store(dir / "s.conf");
        // All writes in this scope become one file replacement when the update ends.
        TUserStoreUpdate update(store);
        for (std::size_t i = 0; i < texts.size(); ++i) store.WriteString(kKey, names[i], texts[i]);
        store.WriteFloat(kKey, "big", 1e300);
        // This is the smallest-magnitude negative subnormal double, so it checks that the text
        // form of a double reads back exactly.
        store.WriteFloat(kKey, "tiny", -4.9e-324);
        store.WriteFloat(kKey, "inf", -std::numeric_limits<double>::infinity());
        store.WriteInteger(kKey, "min", std::numeric_limits<std::int32_t>::min());
    }
    const TFileUserStore store(dir / "s.conf");
    for (std::size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(store.ReadString(kKey, names[i], "?"), texts[i]) << names[i];
    EXPECT_EQ(store.ReadFloat(kKey, "big", 0), 1e300);
    EXPECT_EQ(store.ReadFloat(kKey, "tiny", 0), -4.9e-324);
    EXPECT_EQ(store.ReadFloat(kKey, "inf", 0), -std::numeric_limits<double>::infinity());
    EXPECT_EQ(store.ReadInteger(kKey, "min", 0), std::numeric_limits<std::int32_t>::min());
}

TEST(UserStoreFile, HandEditedAndDamagedLinesAreSkipped)
{
    TTempDir dir;
    // Each line tests one rule. A value before any section is dropped, CRLF is accepted and spaces
    // around names and values are trimmed. 2147483648 is one past the int32 maximum. Hex is
    // refused, as are an open quote, an unknown escape, a name without '=' and an empty name. A
    // section with a bad percent escape is dropped along with its value, and "%2F" gives a key
    // part "/".
    testing::WriteWholeFile(dir / "s.conf",
                            "# comment\nstray=1\n[Kardal/Kelvix]\r\n  Spaced  =  12  \nBig=2147483648\nHex=0x10\nOpen=\"no end\n"
                            "Bad=\"bad \\q escape\"\nNoValue\n=5\nText=\"ok\"\n[Broken/%zz]\nLost=1\n[Kardal/Kelvix/%2F]\nSlash=1\n");
    const TFileUserStore store(dir / "s.conf");
    EXPECT_EQ(store.ReadInteger(kKey, "Spaced", 0), 12);
    EXPECT_FALSE(store.ValueExists(kKey, "Big"));  // outside 32 bits
    EXPECT_FALSE(store.ValueExists(kKey, "Hex"));
    EXPECT_FALSE(store.ValueExists(kKey, "Open"));
    EXPECT_FALSE(store.ValueExists(kKey, "Bad"));
    EXPECT_FALSE(store.ValueExists(kKey, "NoValue"));
    EXPECT_FALSE(store.ValueExists("Software", "stray"));
    EXPECT_EQ(store.ReadString(kKey, "Text", ""), "ok");
    EXPECT_FALSE(store.SectionExists("Software\\Broken"));
    // The "%2F" section from 278 is read back through the key part "/".
    EXPECT_EQ(store.ReadInteger("Software\\Kardal\\Kelvix\\/", "Slash", 0), 1);
}

// Every value reads either as written or as the default; nothing cut in
// half passes for a value.
TEST(UserStoreFile, AFileCutAtAnyByteReadsAsDefaultsForWhatIsMissing)
{
    TTempDir dir;
    const std::string file = dir / "s.conf";
    {
        TFileUserStore store(file);
        TUserStoreUpdate update(store);
        store.WriteInteger(kKey, "DefaultColumnFormat", 13);
        store.WriteInteger(kKey, "Width", 110);
        store.WriteFloat(kKey, "Ratio", 1.25);
        store.WriteFloat(kKey, "Whole", 1250.0);
        store.WriteString(kKey, "Formula1", "C3=C1*C2");
        store.WriteString(kKey, "Path", "/home/u/data \"x\".ktd");
        store.WriteString("Software\\Kardal\\Kelvix\\Sub", "Name", "sub");
    }
    const std::string full = testing::ReadWholeFile(file);
    bool wasPresent = true;
    // Cuts run from the full length down to 0. For a 3-byte file, cut takes 3, 2, 1, 0, so the
    // first pass reads the whole file.
    for (std::size_t cut = full.size() + 1; cut-- > 0;) {
        testing::WriteWholeFile(file, full.substr(0, cut));
        const TFileUserStore store(file);
        const std::int32_t format = store.ReadInteger(kKey, "DefaultColumnFormat", -1);
        const std::int32_t width = store.ReadInteger(kKey, "Width", -1);
        const double ratio = store.ReadFloat(kKey, "Ratio", -1);
        const double whole = store.ReadFloat(kKey, "Whole", -1);
        const std::string formula = store.ReadString(kKey, "Formula1", "-");
        const std::string path = store.ReadString(kKey, "Path", "-");
        const std::string sub = store.ReadString("Software\\Kardal\\Kelvix\\Sub", "Name", "-");
        // A value cut part way must not read as a shorter value: each read gives either the
        // written value or the default.
        EXPECT_TRUE(format == 13 || format == -1) << cut;
        EXPECT_TRUE(width == 110 || width == -1) << cut;
        EXPECT_TRUE(ratio == 1.25 || ratio == -1) << cut;
        EXPECT_TRUE(whole == 1250.0 || whole == -1) << cut;
        EXPECT_TRUE(formula == "C3=C1*C2" || formula == "-") << cut;
        EXPECT_TRUE(path == "/home/u/data \"x\".ktd" || path == "-") << cut;
        EXPECT_TRUE(sub == "sub" || sub == "-") << cut;
        // The last value of the file goes first as the cut moves forward.
        const bool present = sub == "sub";
        // The cut only shrinks, so once "sub", the last section in the file, has gone it must not
        // come back. wasPresent starts true for the uncut file.
        EXPECT_TRUE(wasPresent || !present) << cut;
        wasPresent = present;
    }
}

// A dialog writes a hundred values through a key view of the store (the
// file manager's table): one replacement of the file, not one per value.
TEST(UserStoreFile, ADialogsGroupOfWritesThroughAKeyReplacesTheFileOnce)
{
    TTempDir dir;
    TFileUserStore store(dir / "s.conf");
    const std::string transcriber = "Software\\Kardal\\Kelvix\\KsdTranscriber";
    {
        TUserStoreKey key(store, transcriber);
        TUserStoreUpdate dialog(key);
        for (int row = 0; row < 14; ++row) {
            const std::string section = "0\\Row" + std::to_string(row);
            // The nested update ends every row, but only the outermost group ending replaces the
            // file, so FileWrites is still 0 at 360.
            TUserStoreUpdate nested(key);  // a helper that groups its own writes
            key.WriteBool(section, "Delete", row % 2 == 0);
            key.WriteString(section, "NewName", "F" + std::to_string(row));
            key.WriteString(section, "Scale", "1");
            key.WriteString(section, "Width", "110");
            key.WriteString(section, "Format", "General");
            key.WriteString(section, "Digits", "9");
            key.WriteFloat(section, "Offset", row * 0.5);
        }
        key.WriteFloat("0", "ResFreq", 4.95e6);
        key.WriteInteger("0", "NewColCount", 7);
        EXPECT_EQ(store.FileWrites(), 0);
        EXPECT_EQ(key.ReadString("0\\Row3", "NewName", ""), "F3");  // reads see the pending values
    }
    // Exactly one replacement, made when the outer group on the key ends.
    EXPECT_EQ(store.FileWrites(), 1);
    TFileUserStore reread(dir / "s.conf");
    const TUserStoreKey key(reread, transcriber);
    for (int row = 0; row < 14; ++row) {
        const std::string section = "0\\Row" + std::to_string(row);
        // The default is the opposite of the expected value, so a missing value would fail.
        EXPECT_EQ(key.ReadBool(section, "Delete", row % 2 != 0), row % 2 == 0) << row;
        EXPECT_EQ(key.ReadString(section, "NewName", ""), "F" + std::to_string(row));
        EXPECT_EQ(key.ReadFloat(section, "Offset", -1), row * 0.5);
    }
    EXPECT_EQ(key.ReadFloat("0", "ResFreq", 0), 4.95e6);
    EXPECT_EQ(key.ReadInteger("0", "NewColCount", 0), 7);

    // Outside a group every value is a write of its own; a store that is
    // not the per-user one is left to write as it does.
    store.WriteInteger(kKey, "A", 1);
    store.WriteInteger(kKey, "B", 2);
    // The group's single write plus two ungrouped writes make 3.
    EXPECT_EQ(store.FileWrites(), 3);
    TMemoryUserStore memory;
    {
        // TUserStoreUpdate takes any ISectionedStore. On the memory store it only has to leave the
        // writes working.
        TUserStoreUpdate none(static_cast<ISectionedStore&>(memory));
        memory.WriteInteger(kKey, "A", 1);
    }
    EXPECT_EQ(memory.ReadInteger(kKey, "A", 0), 1);
}

TEST(UserStoreFile, AGroupThatCannotBeWrittenLeavesTheOldFileAndTriesAgain)
{
    TTempDir dir;
    const std::string file = dir / "s.conf";
    TFileUserStore store(file);
    store.WriteInteger(kKey, "Old", 1);
    const std::string before = testing::ReadWholeFile(file);
    // The lock cannot be taken (even by root) while a folder stands in its place.
    std::filesystem::remove(file + ".lock");
    std::filesystem::create_directory(file + ".lock");
    {
        // The 20 grouped writes reach the file only when the group ends, and that replacement
        // fails on the lock.
        TUserStoreUpdate update(store);
        for (int i = 0; i < 20; ++i) store.WriteInteger(kKey, "New" + std::to_string(i), i);
    }
    // The failure is recorded in Failed rather than thrown.
    EXPECT_TRUE(store.Failed());
    // The file is untouched, byte for byte.
    EXPECT_EQ(testing::ReadWholeFile(file), before);
    EXPECT_EQ(TFileUserStore(file).ReadInteger(kKey, "Old", 0), 1);
    EXPECT_EQ(store.ReadInteger(kKey, "New19", 0), 19);  // kept for the next write

    // With the folder gone the lock can be taken again. The next single write carries the 20 kept
    // values along with it.
    std::filesystem::remove(file + ".lock");
    store.WriteInteger(kKey, "Later", 2);
    EXPECT_FALSE(store.Failed());
    const TFileUserStore reread(file);
    EXPECT_EQ(reread.ReadInteger(kKey, "Old", 0), 1);
    EXPECT_EQ(reread.ReadInteger(kKey, "New19", 0), 19);
    EXPECT_EQ(reread.ReadInteger(kKey, "Later", 0), 2);
}

TEST(UserStoreFile, WritersMergeWithWhatIsOnDisk)
{
    TTempDir dir;
    TFileUserStore a(dir / "s.conf");
    TFileUserStore b(dir / "s.conf");
    a.WriteInteger(kKey, "A", 1);
    EXPECT_EQ(b.ReadInteger(kKey, "A", 0), 1);  // every read sees the file as it is now
    {
        TUserStoreUpdate update(a);
        a.WriteInteger(kKey, "Batched", 2);
        EXPECT_EQ(a.ReadInteger(kKey, "Batched", 0), 2);
        // a's grouped value is pending in memory only, and b reads the file as it is.
        EXPECT_FALSE(b.ValueExists(kKey, "Batched"));
        b.WriteInteger(kKey, "B", 3);
        // b's ungrouped write replaced the file at once, and a's read inside its group sees that
        // file together with its own pending values.
        EXPECT_EQ(a.ReadInteger(kKey, "B", 0), 3);
    }
    const TFileUserStore c(dir / "s.conf");
    EXPECT_EQ(c.ReadInteger(kKey, "A", 0), 1);
    EXPECT_EQ(c.ReadInteger(kKey, "Batched", 0), 2);
    // a's replacement at the end of its group merged b's value instead of overwriting it.
    EXPECT_EQ(c.ReadInteger(kKey, "B", 0), 3);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path())) left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<std::string>{"s.conf", "s.conf.lock"}));  // no temporary file stays behind
}

TEST(UserStoreFile, AFailedWriteDoesNotRaiseAndIsKept)
{
    TTempDir dir;
    // A regular file where the parent folder belongs makes creating the folder fail.
    testing::WriteWholeFile(dir / "blocker", "a file where the folder should be");
    TFileUserStore store(dir / "blocker/s.conf");
    store.WriteInteger(kKey, "A", 1);
    EXPECT_TRUE(store.Failed());
    EXPECT_EQ(store.ReadInteger(kKey, "A", 0), 1);
    std::filesystem::remove(dir / "blocker");
    store.WriteInteger(kKey, "B", 2);  // the kept change goes with the next write
    EXPECT_FALSE(store.Failed());
    const TFileUserStore reread(dir / "blocker/s.conf");
    EXPECT_EQ(reread.ReadInteger(kKey, "A", 0), 1);
    EXPECT_EQ(reread.ReadInteger(kKey, "B", 0), 2);
}

TEST(UserStoreFile, TwoProcessesWritingAtOnceLoseNoKey)
{
    TTempDir dir;
    const std::string file = dir / "s.conf";
    constexpr int kWrites = 40;
    // The pipe is a start gate. Each child blocks in read until every write end is closed, and the
    // parent closes its own only after forking both children.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    pid_t children[2];
    for (int c = 0; c < 2; ++c) {
        children[c] = ::fork();
        ASSERT_GE(children[c], 0);
        if (children[c] == 0) {
            ::close(go[1]);
            char byte = 0;
            // read returns 0 at end of file, which counts as started. Only -1 counts as a failed
            // start.
            const bool started = ::read(go[0], &byte, 1) >= 0;  // both start together
            TFileUserStore store(file);
            // Each write is a replacement of its own, so the two processes contend for the lock 40
            // times each.
            for (int i = 0; i < kWrites; ++i) store.WriteInteger(kKey, "P" + std::to_string(c) + "_" + std::to_string(i), i);
            ::_exit(started && !store.Failed() ? 0 : 1);
        }
    }
    ::close(go[0]);
    ::close(go[1]);  // releases both
    for (pid_t child : children) {
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    const TFileUserStore store(file);
    // 80 names in all shows that no replacement dropped the other process's values.
    EXPECT_EQ(store.ReadSectionValueNames(kKey).size(), 2U * kWrites);
    for (int c = 0; c < 2; ++c) {
        for (int i = 0; i < kWrites; ++i) EXPECT_EQ(store.ReadInteger(kKey, "P" + std::to_string(c) + "_" + std::to_string(i), -1), i);
    }
}

TEST(UserStoreFile, DefaultLocationFollowsTheXdgConfigFolder)
{
    // The old value is saved because setenv changes the whole process, including later tests.
    const char* oldConfig = std::getenv("XDG_CONFIG_HOME");
    const std::string saved = oldConfig != nullptr ? oldConfig : "";
    ::setenv("XDG_CONFIG_HOME", "/tmp/kx-config/", 1);
    // The trailing slash of the folder is not doubled in the result.
    EXPECT_EQ(DefaultUserStoreFile(), "/tmp/kx-config/Kardal/Kelvix.conf");
    ::setenv("XDG_CONFIG_HOME", "relative/is/ignored", 1);
    // A relative value is ignored. The fallback is $HOME/.config, or /tmp/.config when HOME is
    // unset.
    EXPECT_EQ(UserConfigFolder(), std::string(std::getenv("HOME") != nullptr ? std::getenv("HOME") : "/tmp") + "/.config");
    if (oldConfig != nullptr)
        ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else
        ::unsetenv("XDG_CONFIG_HOME");
}

}  // namespace
}  // namespace kelvix
