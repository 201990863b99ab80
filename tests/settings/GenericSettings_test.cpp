/*
 * Tests the settings-document base through a small subclass that saves two name=value lines and
 * records each line it is handed back when loading. Load, Save, SaveAs and Close pass straight to
 * the base's LoadSettings, SaveSettings, SaveSettingsAs and CloseSettings. The subclass supplies
 * the lines to write, the per-line reader, the after-write step, the file filter, the extensions
 * and the save question. The fake prompts keep the messages and dialog requests the tests inspect
 * and answer with queued replies, so each test checks both the document's state and what the user
 * was shown.
 */
#include "core/settings/GenericSettings.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "settings/TestControls.h"
#include "support/Fakes.h"

namespace kelvix {
namespace {

using testing::TFakePrompts;
using testing::TTempDir;

// A document of two values, saved as "Colour=..." and "Width=...".
class TLineSettings : public TGenericSettings {
public:
    // Calls SetDefaults so a new document starts as Colour red, Width 1, with no lines seen.
    TLineSettings() : TGenericSettings(true) { SetDefaults(); }

    // The base falls back to these values: a failed load without a dialog and Reset both end with
    // Colour red, as the tests check.
    void SetDefaults() override
    {
        Colour = "red";
        Width = 1;
        SeenLines.clear();
    }
    bool Load(const std::string& f, const std::string& n, bool t, TFileDialog* d) override { return LoadSettings(f, n, t, d); }
    bool Save(TFileDialog* d) override { return SaveSettings(d); }
    bool SaveAs(TFileDialog* d) override { return SaveSettingsAs(d); }
    bool Close(TFileDialog* d, bool ask) override { return CloseSettings(d, ask); }

    std::string Colour;
    int Width = 1;
    std::vector<std::string> SeenLines;
    // Set by a test to make WriteLines fail, so the save writes nothing to the file.
    bool FailWriteLines = false;
    // The value AfterWrite returns; false makes a save fail after its lines are already written.
    bool AfterWriteResult = true;
    // One entry per AfterWrite call: false after saving to a file, true after
    // SaveSettingsToStream, as the tests check.
    std::vector<bool> AfterWriteGotStream;

protected:
    bool WriteLines(std::vector<std::string>& Lines) override
    {
        if (FailWriteLines) return false;
        // The lines carry no line ends; the saved file shows each followed by CRLF, e.g. Width 4
        // gives "Width=4\r\n".
        Lines = {"Colour=" + Colour, "Width=" + std::to_string(Width)};
        return true;
    }
    void ReadLine(const std::string& Line) override
    {
        SeenLines.push_back(Line);
        // A line without '=' such as "last" is only recorded: find gives npos, substr(0, npos) is
        // the whole line, and that matches neither name.
        const auto eq = Line.find('=');
        if (Line.substr(0, eq) == "Colour") Colour = Line.substr(eq + 1);
        if (Line.substr(0, eq) == "Width") Width = std::stoi(Line.substr(eq + 1));
    }
    bool AfterWrite(TStream* Stream) override
    {
        AfterWriteGotStream.push_back(Stream != nullptr);
        return AfterWriteResult;
    }
    std::string FileFilter() const override { return "Line settings (*.kls)|*.kls"; }
    // The temporary copy uses "~ls", so a temporary load of the name "plot" reads "plot.~ls".
    std::string FileExtension(bool bTemporary) const override { return bTemporary ? "~ls" : "kls"; }
    std::string SaveChangesQuestion() const override { return "Save the line settings?"; }
};

TEST(SettingsDocument, LoadAddsTheExtensionAndReadsEveryLine)
{
    TFakePrompts prompts;
    TTempDir dir;
    // Mixed CRLF and LF line ends and a last line with no end; all three lines must reach ReadLine
    // without their ends.
    testing::WriteWholeFile(dir / "a.kls", "Colour=blue\r\nWidth=3\nlast");
    TLineSettings s;
    // Marks the document changed so the test can show that a successful load clears the flag.
    s.SetChanged();
    // The name has no extension; the load reads "a.kls" and keeps that as the file name.
    EXPECT_TRUE(s.Load(dir / "a", "A", false, nullptr));
    EXPECT_EQ(s.GetFileName(), dir / "a.kls");
    EXPECT_EQ(s.GetName(), "A");
    EXPECT_EQ(s.Colour, "blue");
    EXPECT_EQ(s.Width, 3);
    EXPECT_EQ(s.SeenLines, (std::vector<std::string>{"Colour=blue", "Width=3", "last"}));
    EXPECT_FALSE(s.IsChanged());

    // Texts are in the 8-bit code page.
    testing::WriteWholeFile(dir / "b.kls", "Colour=gr\xFCn\r\n");
    // A name that already ends in the extension is read as given.
    EXPECT_TRUE(s.Load(dir / "b.kls", "B", false, nullptr));
    // The single 8-bit byte in the file comes back as its two-byte UTF-8 form.
    EXPECT_EQ(s.Colour, "gr\xC3\xBCn");
}

TEST(SettingsDocument, AMissingFileWithoutADialogGivesTheDefaults)
{
    TFakePrompts prompts;
    TTempDir dir;
    TLineSettings s;
    s.Colour = "changed";
    // Without a dialog a missing file fails and puts back the defaults.
    EXPECT_FALSE(s.Load(dir / "missing", "M", false, nullptr));
    EXPECT_EQ(s.Colour, "red");
    // A blank name fails the same way, and no message is shown for either.
    EXPECT_FALSE(s.Load("   ", "M", false, nullptr));
    EXPECT_TRUE(prompts.Messages.empty());
}

TEST(SettingsDocument, AMissingFileWithADialogAsksAndKeepsValuesOnCancel)
{
    TFakePrompts prompts;
    TTempDir dir;
    testing::WriteWholeFile(dir / "chosen.kls", "Colour=green\r\n");
    TFileDialog dialog(TFileDialog::TKind::Open);
    dialog.Options.FileName = dir / "last.kls";
    TLineSettings s;
    s.Colour = "mine";
    // The queued cancel answers the open dialog the load shows for the missing file.
    prompts.QueueDialogCancel();
    EXPECT_FALSE(s.Load(dir / "missing", "M", false, &dialog));
    EXPECT_EQ(s.Colour, "mine");
    ASSERT_EQ(prompts.DialogRequests.size(), 1U);
    EXPECT_EQ(prompts.DialogRequests[0].InitialDir, dir.Path());  // starts in the last file's folder
    // The dialog gets no file name, only the folder of its previous file plus the document's
    // extension and filter.
    EXPECT_EQ(prompts.DialogRequests[0].FileName, "");
    EXPECT_EQ(prompts.DialogRequests[0].DefaultExt, "kls");
    EXPECT_EQ(prompts.DialogRequests[0].Filter, "Line settings (*.kls)|*.kls");

    // With a file chosen, the load reads that file instead and takes its name.
    prompts.QueueOpenFiles({dir / "chosen.kls"});
    EXPECT_TRUE(s.Load(dir / "missing", "M", false, &dialog));
    EXPECT_EQ(s.Colour, "green");
    EXPECT_EQ(s.GetFileName(), dir / "chosen.kls");
}

TEST(SettingsDocument, ATemporaryCopyIsReadAndDeleted)
{
    TFakePrompts prompts;
    TTempDir dir;
    testing::WriteWholeFile(dir / "plot.~ls", "Width=9\r\n");
    TLineSettings s;
    // With the temporary flag the load reads the "~ls" copy, keeps the given name without
    // extension and removes the copy.
    EXPECT_TRUE(s.Load(dir / "plot", "P", true, nullptr));
    EXPECT_EQ(s.Width, 9);
    EXPECT_EQ(s.GetFileName(), dir / "plot");
    EXPECT_FALSE(std::filesystem::exists(dir / "plot.~ls"));
}

TEST(SettingsDocument, SavingToFileAndStream)
{
    TFakePrompts prompts;
    TTempDir dir;
    TLineSettings s;
    // A UTF-8 value, which the save writes in the 8-bit code page.
    s.Colour = "bl\xC3\xA4u";
    // No name and no dialog.
    s.SetChanged();
    // No file name and no dialog: the save fails, reports it and leaves the document changed.
    EXPECT_FALSE(s.Save(nullptr));
    ASSERT_EQ(prompts.Messages.size(), 1U);
    EXPECT_EQ(prompts.Messages[0].Text, "Failed to save settings");
    EXPECT_TRUE(s.IsChanged());

    // Save as: the dialog's name gets the extension, the chosen file is written.
    TFileDialog dialog(TFileDialog::TKind::Save);
    dialog.Options.FileName = dir / "old.txt";
    prompts.QueueSaveFile(dir / "new.kls");
    EXPECT_TRUE(s.SaveAs(&dialog));
    // The dialog opens on the old name with its extension swapped for "kls" and asks before
    // overwriting.
    EXPECT_EQ(prompts.DialogRequests.back().FileName, dir / "old.kls");
    EXPECT_TRUE(prompts.DialogRequests.back().OverwritePrompt);
    // The file holds the 8-bit form of the colour, with CRLF after each line.
    EXPECT_EQ(testing::ReadWholeFile(dir / "new.kls"), "Colour=bl\xE4u\r\nWidth=1\r\n");
    EXPECT_FALSE(s.IsChanged());
    EXPECT_EQ(s.AfterWriteGotStream, std::vector<bool>{false});

    // Save goes to the current file without asking.
    s.Width = 4;
    s.SetChanged();
    // After SaveAs, Save writes to the file chosen there.
    EXPECT_TRUE(s.Save(nullptr));
    EXPECT_EQ(testing::ReadWholeFile(dir / "new.kls"), "Colour=bl\xE4u\r\nWidth=4\r\n");

    // A failing after-write step fails the save; the lines have been written.
    s.AfterWriteResult = false;
    s.SetChanged();
    // The message names the file and the document stays changed.
    EXPECT_FALSE(s.Save(nullptr));
    EXPECT_EQ(prompts.Messages.back().Text, "Could not save file \"" + dir / "new.kls" + "\"");
    EXPECT_TRUE(s.IsChanged());

    // When the lines cannot be made nothing is written.
    s.AfterWriteResult = true;
    s.FailWriteLines = true;
    s.Width = 5;
    // The file keeps the Width=4 content of the earlier save; the new width is never written.
    EXPECT_FALSE(s.Save(nullptr));
    EXPECT_EQ(testing::ReadWholeFile(dir / "new.kls"), "Colour=bl\xE4u\r\nWidth=4\r\n");

    s.FailWriteLines = false;
    TMemoryStream stream;
    // A stream gets the same bytes as a file, and AfterWrite receives the stream.
    EXPECT_TRUE(s.SaveSettingsToStream(stream));
    EXPECT_EQ(std::string(stream.Bytes().begin(), stream.Bytes().end()), "Colour=bl\xE4u\r\nWidth=5\r\n");
    EXPECT_TRUE(s.AfterWriteGotStream.back());
}

TEST(SettingsDocument, CloseAsksOnlyWhenChanged)
{
    TFakePrompts prompts;
    TTempDir dir;
    TLineSettings s;
    // An unchanged document closes without a question.
    EXPECT_TRUE(s.Close(nullptr, true));
    EXPECT_TRUE(prompts.Messages.empty());

    s.SetChanged();
    EXPECT_TRUE(s.Close(nullptr, false));  // not asked to ask

    prompts.QueueAnswer(TModalResult::Cancel);
    // Cancel keeps the document open; the question text comes from SaveChangesQuestion, with Yes,
    // No and Cancel buttons.
    EXPECT_FALSE(s.Close(nullptr, true));
    EXPECT_EQ(prompts.Messages.back().Text, "Save the line settings?");
    EXPECT_EQ(prompts.Messages.back().Buttons, TMessageButtons::YesNoCancel);

    // Yes saves (and fails here: no name, no dialog).
    prompts.QueueAnswer(TModalResult::Yes);
    EXPECT_FALSE(s.Close(nullptr, true));
    EXPECT_EQ(prompts.Messages.back().Text, "Failed to save settings");

    prompts.QueueAnswer(TModalResult::No);
    // No closes without saving and clears the changed flag.
    EXPECT_TRUE(s.Close(nullptr, true));
    EXPECT_FALSE(s.IsChanged());

    s.Colour = "x";
    s.SetChanged();
    // Reset puts back the defaults and clears the changed flag.
    EXPECT_TRUE(s.Reset());
    EXPECT_EQ(s.Colour, "red");
    EXPECT_FALSE(s.IsChanged());
}

}  // namespace
}  // namespace kelvix
