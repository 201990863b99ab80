/*
 * Tests the in-memory INI store: the text layout that writes produce, how a list of lines is
 * parsed on loading, and how typed reads convert text values.
 */
#include "core/settings/IniStore.h"

#include <gtest/gtest.h>

#include "core/base/Locale.h"

namespace kelvix {
namespace {

TEST(MemoryStore, TextLayoutKeepsTheOrderOfFirstWrites)
{
    TIniStore store;
    store.WriteString("B", "one", "1");
    store.WriteString("A", "x", "y");
    store.WriteInteger("B", "two", 2);
    // Section and value names match without regard to case, so "b" and "ONE" hit the existing
    // B/one line.
    store.WriteString("b", "ONE", "uno");  // replaces its line in place
    store.WriteBool("A", "flag", true);
    // Each section is its header, its values in first-write order, then an empty line.
    EXPECT_EQ(store.GetStrings(), (std::vector<std::string>{"[B]", "one=uno", "two=2", "", "[A]", "x=y", "flag=1", ""}));
    EXPECT_EQ(store.ReadSections(), (std::vector<std::string>{"B", "A"}));
    EXPECT_EQ(store.ReadSectionValueNames("a"), (std::vector<std::string>{"x", "flag"}));

    store.DeleteValue("B", "one");
    // Erasing a section drops its header, its values and the empty line after it.
    store.EraseSection("A");
    EXPECT_EQ(store.GetStrings(), (std::vector<std::string>{"[B]", "two=2", ""}));
}

TEST(MemoryStore, LoadingRules)
{
    // Lines before any header are dropped, headers and keys are trimmed, comments are skipped, and
    // a value keeps everything after the first '='.
    const TIniStore store({"ignored=before any section", "  [ First ]  ", "", "; a comment", "  key  =  some value  ", "no equals sign",
                           "a=b=c", "[Second]", "empty=", "[first]", "later=1"});
    EXPECT_EQ(store.ReadString("First", "key", "?"), "some value");
    EXPECT_EQ(store.ReadString("First", "a", "?"), "b=c");
    EXPECT_EQ(store.ReadString("Second", "empty", "?"), "");
    EXPECT_EQ(store.ReadString("First", "later", "?"), "1");  // a repeated header continues its section
    EXPECT_FALSE(store.ValueExists("First", "no equals sign"));
    // "ignored" was a key before any header, so no section of that name exists.
    EXPECT_FALSE(store.SectionExists("ignored"));
    // A line without "=" stays as it was.
    EXPECT_EQ(store.GetStrings(),
              (std::vector<std::string>{"[First]", "key=some value", "no equals sign", "a=b=c", "later=1", "", "[Second]", "empty=", ""}));
}

TEST(MemoryStore, TypedReadsOfTextValues)
{
    TScopedUserLocale locale('.');
    const TIniStore store({"[S]", "hex=0x1F", "dollar=$10", "neg=-12", "bad=12a", "two=2", "zero=0", "comma=1,5", "junk=abc"});
    // Integers accept "0x" and "$" hex prefixes: 0x1F is 31 and $10 is 16.
    EXPECT_EQ(store.ReadInteger("S", "hex", 0), 31);
    EXPECT_EQ(store.ReadInteger("S", "dollar", 0), 16);
    EXPECT_EQ(store.ReadInteger("S", "neg", 0), -12);
    // Trailing junk makes the whole read fall back to the default.
    EXPECT_EQ(store.ReadInteger("S", "bad", 5), 5);
    EXPECT_TRUE(store.ReadBool("S", "two", false));
    EXPECT_FALSE(store.ReadBool("S", "zero", true));
    EXPECT_TRUE(store.ReadBool("S", "missing", true));
    // The comma is read as a decimal separator although the locale uses '.'.
    EXPECT_EQ(store.ReadFloat("S", "comma", 0), 1.5);
    EXPECT_EQ(store.ReadFloat("S", "junk", 0.1), 0.1);
    EXPECT_EQ(store.ReadFloat("S", "missing", 1.0 / 3.0), 1.0 / 3.0);  // exactly, not through its text
}

}  // namespace
}  // namespace kelvix
