/*
 * Tests loading, saving and closing TGridData documents against real files in the test folder,
 * with answers and file-dialog results queued on Prompts before the call that asks for them.
 * LoadSaveTest records each file the document reports to the recent-file hook in Recent, and
 * SavedDocument gives a saved binary baseline with Recent emptied, so each test sees only the
 * files it adds. TFailingStream is put in through TScopedWriteStreamFilter to make a save fail
 * after a set number of bytes. The checks cover loader messages, the acquisition import hook,
 * naming of extensionless and temporary files, the Save and SaveAs dialogs, the text-format
 * question, failed saves keeping the earlier file, and the close question.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "DocumentTestSupport.h"
#include "core/base/Errors.h"
#include "core/document/SafeFileWriter.h"
#include "core/stream/TaggedStream.h"
#include "support/StreamBytes.h"

namespace kelvix::testing {
namespace {

// The exact text expected when a document whose name ends in ".kmd" is saved; the "\r\n" inside is
// part of what is compared.
const char* const kKmdWarning =
    "You are saving an old model data file. Kelvix now saves model settings with data in \r\nordinary data files and therefore "
    "needs to change file extension to \".ktd\".";
// The exact question expected when a document kept as version 1 has edited notes or model
// settings.
const char* const kAsciiQuestion =
    "Notes and/or model settings has been modified but cannot be saved using ASCII file format. Do you want to switch to binary "
    "file format?";

// Passes writes on to the file until `limit` bytes, then fails like a full disk.
class TFailingStream : public TStream {
public:
    // FWritten counts only bytes that reached the target, and a write that would cross the limit
    // throws before any of its bytes are passed on. With limit 30, writes of 20 and 20 give 20
    // written, then 40 > 30 throws; with limit 0 the first non-empty write fails.
    TFailingStream(TStream& target, std::size_t limit) : FTarget(target), FLimit(limit) {}
    // The stream only takes writes, so a read returns nothing.
    std::size_t Read(void*, std::size_t) override { return 0; }
    void Write(const void* buffer, std::size_t n) override
    {
        if (FWritten + n > FLimit) throw EWriteError("Disk full");
        FTarget.Write(buffer, n);
        FWritten += n;
    }
    // Seek is ignored, so Position and Size both stay equal to the byte count written so far.
    std::int64_t Position() const override { return static_cast<std::int64_t>(FWritten); }
    void Seek(std::int64_t) override {}
    std::int64_t Size() const override { return static_cast<std::int64_t>(FWritten); }

private:
    TStream& FTarget;
    std::size_t FLimit;
    std::size_t FWritten = 0;
};

class LoadSaveTest : public DocumentTest {
protected:
    LoadSaveTest()
    {
        // Every file the document reports as recent is appended here, in order and with repeats,
        // for the tests to compare.
        DocumentHooks().AddRecentDataFile = [this](const std::string& f) { Recent.push_back(f); };
    }

    // A saved binary document "base.ktd" with 2 columns and 3 rows.
    std::string SavedDocument(TGridData& doc, const std::string& name = "base.ktd")
    {
        // Saves as version 2, then clears the changed flag and Recent so a test starts from a
        // saved, unchanged document. EXPECT is used because gtest allows ASSERT only in functions
        // returning void.
        Fill(doc, 2, 3);
        doc.SetFileName(Path(name));
        EXPECT_TRUE(doc.SaveData(nullptr, 2));
        doc.SetNotChanged();
        Recent.clear();
        return Path(name);
    }

    std::vector<std::string> Recent;
};

// Each case forces a format on ReadDataFile for a file holding only the header line: Kelvix data
// with versions -1 or 3 and Kavel data with version 0 are named as unimplemented, while plot and
// unknown types get the mismatch message.
TEST_F(LoadSaveTest, LoaderMessagesForKindsItCannotRead)
{
    WriteFile(Path("x.ktd"), "Created by Kelvix\r\n");
    struct TCase {
        TKFileFormat Format;
        const char* Text;
    } cases[] = {
        {{TKFileType::kftKelvixData, -1}, "Unimplemented Kelvix FileType"},
        {{TKFileType::kftKelvixTempData, 3}, "Unimplemented Kelvix FileType"},
        {{TKFileType::kftKavelData, 0}, "Unimplemented Kavel FileType"},
        {{TKFileType::kftKelvixPlot, 2}, "File format does not match file extension or the file has been corrupted"},
        {{TKFileType::kftUnknown, 1}, "File format does not match file extension or the file has been corrupted"},
    };
    for (const TCase& c : cases) {
        TGridData doc;
        EXPECT_THROW_TEXT(doc.ReadDataFile(Path("x.ktd"), c.Format), Exception, c.Text);
    }
    // A ".ktd" of unknown content, and our data under a foreign extension.
    TGridData doc;
    EXPECT_THROW_TEXT(doc.LoadDataFile(Path("x.ktd"), "", false), Exception,
                      "File format does not match file extension or the file has been corrupted");
    TGridData saved;
    const std::string file = SavedDocument(saved);
    // A valid data file under the ".ktp" extension must still be rejected, since content and
    // extension disagree.
    std::filesystem::copy_file(file, Path("copy.ktp"));
    EXPECT_THROW_TEXT(doc.LoadDataFile(Path("copy.ktp"), "", false), Exception,
                      "File format does not match file extension or the file has been corrupted");
    // No load here succeeded, so nothing may have been reported as recent.
    EXPECT_TRUE(Recent.empty());
}

// Without a LoadAcquisitionBinary hook the load throws the "No reader" message; with one, the
// loader marks the result as Kavel data version 2, keeps the given name, leaves it unchanged and
// reports the file as recent.
TEST_F(LoadSaveTest, BinaryAcquisitionFilesGoThroughTheImportHook)
{
    TBytes b;
    b.Raw("Created by Kavel\r\n").I32(kAcquisitionFileID);
    WriteFile(Path("m.ksd"), b.Data());
    TGridData doc;
    try {
        doc.LoadDataFile(Path("m.ksd"), "", false);
        ADD_FAILURE() << "no exception";
    } catch (const Exception& e) {
        EXPECT_NE(std::string(e.what()).find("No reader for binary acquisition files"), std::string::npos);
    }

    std::string readFile;
    // The hook receives the path and fills 2 columns and 1 row itself; returning true reports
    // success.
    DocumentHooks().LoadAcquisitionBinary = [&readFile](TGridData& d, const std::string& f, IProgress*, std::string&) {
        readFile = f;
        d.DataColumns().SetColCount(2);
        d.DataColumns().SetRowCount(1);
        d.DataColumns().GetColumnByIndex(1)->SetName("F_1:3");
        d.DataColumns().GetColumnByIndex(2)->SetName("D_1:3");
        return true;
    };
    TGridData loaded;
    loaded.LoadDataFile(Path("m.ksd"), "Named", false);
    EXPECT_EQ(loaded.FileFormat().FileType, TKFileType::kftKavelData);
    EXPECT_EQ(loaded.FileFormat().Version, 2);
    EXPECT_EQ(loaded.GetName(), "Named");
    EXPECT_EQ(readFile, Path("m.ksd"));
    EXPECT_EQ(loaded.ColCount(), 2);
    EXPECT_EQ(loaded.GridRowCount(), 1);
    EXPECT_FALSE(loaded.IsChanged());
    EXPECT_EQ(Recent, std::vector<std::string>{Path("m.ksd")});
}

TEST_F(LoadSaveTest, FileNameRulesAndTemporaryFiles)
{
    TGridData source;
    const std::string file = SavedDocument(source);
    std::filesystem::copy_file(file, Path("noext"));
    std::filesystem::copy_file(file, Path("t.~TD"));

    // A file without extension is loaded under its name plus ".ktd", and its name is the base
    // name.
    TGridData plain;
    plain.LoadDataFile(Path("noext"), "", false);
    EXPECT_EQ(plain.GetFileName(), Path("noext.ktd"));
    EXPECT_EQ(plain.FileFormat().FileType, TKFileType::kftKelvixTempData);
    EXPECT_EQ(plain.GetName(), "noext");

    // With the temporary flag set the file is deleted after reading, the document gets no file
    // name, its name comes from the argument, and it is not reported as recent.
    TGridData temp;
    temp.LoadDataFile(Path("t.~TD"), "Plot data", true);
    EXPECT_EQ(temp.GetFileName(), "");
    EXPECT_EQ(temp.GetName(), "Plot data");
    EXPECT_FALSE(std::filesystem::exists(Path("t.~TD")));
    EXPECT_EQ(temp.ColCount(), 2);
    EXPECT_EQ(Recent, std::vector<std::string>{Path("noext.ktd")});
}

TEST_F(LoadSaveTest, SaveAsOffersTheDialogAndSwitchesForm)
{
    TGridData doc;
    Fill(doc, 2, 2);
    doc.SetFileName("/somewhere/old name.ksd");
    doc.SetFileFormat({TKFileType::kftKavelData, 2});
    // The second argument picks the dialog filter: 2, the ASCII entry, yields version 1, while 1
    // at the end of this test yields version 2.
    Prompts.QueueSaveFile(Path("new.ktd"), 2);
    ASSERT_TRUE(doc.Save(Prompts));  // acquisition files are never overwritten
    ASSERT_EQ(Prompts.DialogRequests.size(), 1U);
    const TFileDialogOptions& o = Prompts.DialogRequests[0];
    EXPECT_EQ(o.Filter, "Binary Data (*.ktd)|*.ktd|ASCII Data (*.ktd)|*.ktd");
    EXPECT_EQ(o.DefaultExt, "ktd");
    EXPECT_TRUE(o.OverwritePrompt);
    // The suggested name drops the folder and swaps ".ksd" for ".ktd".
    EXPECT_EQ(o.FileName, "old name.ktd");
    EXPECT_EQ(doc.FileFormat().FileType, TKFileType::kftKelvixData);
    EXPECT_EQ(doc.FileFormat().Version, 1);
    EXPECT_EQ(doc.GetFileName(), Path("new.ktd"));
    EXPECT_EQ(doc.GetName(), "new");
    EXPECT_EQ(GetFileFormat(Path("new.ktd")).Version, 1);
    EXPECT_FALSE(doc.IsChanged());
    EXPECT_EQ(Recent, std::vector<std::string>{Path("new.ktd")});

    // Cancelled dialog: nothing happens; a missing dialog is an error.
    doc.DataColumns().SetValueAsDouble(1, 1, 5);
    Prompts.QueueDialogCancel();
    // A cancelled dialog shows nothing, while SaveAs without prompts shows "Failed to save data",
    // so exactly one message is recorded and the document stays changed.
    EXPECT_FALSE(doc.SaveAs(Prompts));
    EXPECT_FALSE(doc.SaveAs(nullptr));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Failed to save data"});
    EXPECT_TRUE(doc.IsChanged());

    // A blank name asks for one too.
    TGridData fresh;
    Fill(fresh, 1, 1);
    Prompts.QueueSaveFile(Path("fresh.ktd"), 1);
    EXPECT_TRUE(fresh.Save(Prompts));
    EXPECT_EQ(GetFileFormat(Path("fresh.ktd")).Version, 2);
}

TEST_F(LoadSaveTest, OldModelFilesAreSavedUnderTheDataExtension)
{
    TGridData doc;
    Fill(doc, 1, 1);
    doc.SetFileName(Path("model.kmd"));

    // Cancel on the warning stops before any dialog; OK followed by a cancelled dialog puts the
    // ".kmd" name back; only a completed dialog moves the document to ".ktd".
    Prompts.QueueAnswer(TModalResult::Cancel);
    EXPECT_FALSE(doc.Save(Prompts));
    EXPECT_EQ(Prompts.Messages.back().Text, kKmdWarning);
    EXPECT_EQ(Prompts.Messages.back().Buttons, TMessageButtons::OkCancel);
    EXPECT_TRUE(Prompts.DialogRequests.empty());

    Prompts.QueueAnswer(TModalResult::Ok);
    Prompts.QueueDialogCancel();
    EXPECT_FALSE(doc.Save(Prompts));
    EXPECT_EQ(Prompts.DialogRequests.back().FileName, "model.ktd");
    EXPECT_EQ(doc.GetFileName(), Path("model.kmd"));  // restored

    Prompts.QueueAnswer(TModalResult::Ok);
    Prompts.QueueSaveFile(Path("model.ktd"), 1);
    EXPECT_TRUE(doc.Save(Prompts));
    EXPECT_EQ(doc.GetFileName(), Path("model.ktd"));
    EXPECT_TRUE(std::filesystem::exists(Path("model.ktd")));
}

TEST_F(LoadSaveTest, TextDocumentWithEditedNotesAsksForBinary)
{
    struct TCase {
        TModalResult Answer;
        bool Saved;
        std::int32_t Version;  // detected version of the file afterwards, -1 none
    } cases[] = {
        {TModalResult::No, true, 1},
        {TModalResult::Yes, true, 2},
        {TModalResult::Cancel, false, -1},
    };
    // The file is removed first so a version found afterwards comes from this case alone: No saves
    // text without the notes, Yes switches to binary, Cancel writes nothing, so no version is
    // detected (-1), and leaves the document changed.
    for (const TCase& c : cases) {
        const std::string file = Path("notes.ktd");
        std::filesystem::remove(file);
        TGridData doc;
        Fill(doc, 1, 2);
        doc.SetFileName(file);
        doc.SetFileFormat({TKFileType::kftKelvixData, 1});
        doc.Notes().SetStrings({"A note"});
        doc.Notes().SetModified(true);
        Prompts.QueueAnswer(c.Answer);
        EXPECT_EQ(doc.Save(Prompts), c.Saved);
        EXPECT_EQ(Prompts.Messages.back().Text, kAsciiQuestion);
        EXPECT_EQ(Prompts.Messages.back().Buttons, TMessageButtons::YesNoCancel);
        EXPECT_EQ(GetFileFormat(file).Version, c.Version);
        EXPECT_EQ(doc.IsChanged(), !c.Saved);
        if (c.Version == 1) {
            TGridData copy;
            copy.LoadDataFile(file, "", false);
            EXPECT_TRUE(copy.Notes().Strings().empty());
            EXPECT_EQ(copy.DataColumns().GetValueAsDouble(1, 2), 102.0);
        }
    }
    // Model settings count as well; unchanged notes do not ask.
    TGridData doc;
    Fill(doc, 1, 1);
    doc.SetFileName(Path("plain.ktd"));
    doc.SetFileFormat({TKFileType::kftKelvixData, 1});
    // With notes untouched a version 1 save asks nothing; adding model settings makes it ask
    // again.
    const std::size_t asked = Prompts.Messages.size();
    EXPECT_TRUE(doc.Save(Prompts));
    EXPECT_EQ(Prompts.Messages.size(), asked);
    doc.SetModelSettings({1});
    Prompts.QueueAnswer(TModalResult::No);
    EXPECT_TRUE(doc.Save(Prompts));
    EXPECT_EQ(Prompts.Messages.back().Text, kAsciiQuestion);
}

TEST_F(LoadSaveTest, SaveDataMessages)
{
    TGridData doc;
    Fill(doc, 1, 1);
    doc.SetFileName(Path("v.ktd"));
    // Unknown versions 0 and 3 throw instead of returning false, whether writing to the document's
    // file or to a given stream.
    EXPECT_THROW_TEXT(doc.SaveData(nullptr, 3), Exception, "Unimplemented file version: 3");
    TMemoryStream s;
    EXPECT_THROW_TEXT(doc.SaveData(&s, 0), Exception, "Unimplemented file version: 0");

    WriteFile(Path("plainfile"), "x");
    // A path below an ordinary file cannot be created, so SaveData returns false, shows the path
    // in its message and reports nothing as recent.
    const std::string impossible = Path("plainfile") + "/d.ktd";  // a folder that is a file
    doc.SetFileName(impossible);
    EXPECT_FALSE(doc.SaveData(nullptr, 2));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not save file \"" + impossible + "\""});
    EXPECT_TRUE(Recent.empty());
}

TEST_F(LoadSaveTest, FailedSaveKeepsThePreviousFile)
{
    TGridData doc;
    const std::string file = SavedDocument(doc);
    const std::string before = ReadFile(file);
    doc.DataColumns().SetValueAsDouble(1, 1, -1);
    // 5000 rows make the output larger than even the biggest limit tried, so every save below
    // fails partway.
    doc.DataColumns().SetRowCount(5000);

    for (const std::int32_t version : {2, 1}) {
        for (const std::size_t limit : {std::size_t{0}, std::size_t{30}, std::size_t{5000}}) {
            SCOPED_TRACE(std::to_string(version) + " " + std::to_string(limit));
            // The filter lives for one iteration, so the final saves after the loop write
            // normally.
            TScopedWriteStreamFilter filter([limit](TStream& target) { return std::make_unique<TFailingStream>(target, limit); });
            doc.SetFileFormat({TKFileType::kftKelvixData, version});
            Prompts.Messages.clear();
            EXPECT_FALSE(doc.Save(Prompts));
            EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not save file \"" + file + "\""});
            EXPECT_EQ(ReadFile(file), before);
            // Only the original file remains, so a failed save leaves no partial or extra file
            // behind.
            EXPECT_EQ(FilesInDir(), std::vector<std::string>{"base.ktd"});
            EXPECT_TRUE(doc.IsChanged());
        }
    }

    // Write-protected files are refused, whoever runs the program.
    ::chmod(file.c_str(), 0444);
    Prompts.Messages.clear();
    EXPECT_FALSE(doc.Save(Prompts));
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not save file \"" + file + "\""});
    EXPECT_EQ(ReadFile(file), before);
    ::chmod(file.c_str(), 0644);

    // A successful save replaces the file and keeps its permissions.
    ::chmod(file.c_str(), 0640);
    EXPECT_TRUE(doc.Save(Prompts));
    EXPECT_NE(ReadFile(file), before);
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640U);
    EXPECT_EQ(FilesInDir(), std::vector<std::string>{"base.ktd"});
    TGridData copy;
    copy.LoadDataFile(file, "", false);
    // The loop ended on version 1, so this save was text; 5000 rows read back as 25 steps of 200.
    EXPECT_EQ(copy.DataRowCount(), 200 * 25);  // saved as text: rows come in steps of 200
    EXPECT_EQ(copy.DataColumns().GetValueAsDouble(1, 1), -1.0);
}

TEST_F(LoadSaveTest, FailedSaveInAReadOnlyFolder)
{
    // The superuser ignores folder permissions, so the save would succeed and the test would prove
    // nothing.
    if (::geteuid() == 0) GTEST_SKIP() << "folder permissions do not bind the superuser";
    TGridData doc;
    const std::string file = SavedDocument(doc);
    const std::string before = ReadFile(file);
    doc.DataColumns().SetValueAsDouble(1, 1, -1);
    // Read and search only: no new file can be created in the folder. Permissions are given back
    // right after Save so the folder can be written to again.
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    EXPECT_FALSE(doc.Save(Prompts));
    std::filesystem::permissions(Dir, std::filesystem::perms::owner_all);
    EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Could not save file \"" + file + "\""});
    EXPECT_EQ(ReadFile(file), before);
}

TEST_F(LoadSaveTest, CloseAsksAboutChanges)
{
    struct TCase {
        std::string Name;
        TModalResult Answer;
        bool Closed;
        std::string Question;
    } cases[] = {
        {"doc", TModalResult::Cancel, false, "Do you want to save changes made to \"doc\" before closing?"},
        {"doc", TModalResult::No, true, "Do you want to save changes made to \"doc\" before closing?"},
        {"", TModalResult::No, true, "Do you want to save before closing?"},
    };
    // A named document is quoted in the question and an empty name gets the plain wording; Cancel
    // keeps it open, No closes without saving.
    for (const TCase& c : cases) {
        TGridData doc;
        Fill(doc, 1, 1);
        doc.SetName(c.Name);
        Prompts.QueueAnswer(c.Answer);
        EXPECT_EQ(doc.Close(Prompts, true, false), c.Closed);
        EXPECT_EQ(Prompts.Messages.back().Text, c.Question);
        EXPECT_EQ(Prompts.Messages.back().Buttons, TMessageButtons::YesNoCancel);
    }

    // Yes saves; a failed save keeps the document open.
    TGridData doc;
    Fill(doc, 1, 1);
    doc.SetFileName(Path("close.ktd"));
    doc.SetForm(7);
    doc.View().EditorOpen = true;
    doc.View().EditorText = "42";
    // Yes takes the open editor's "42" into cell (1,1) before saving, then closes the editor and
    // drops the form.
    Prompts.QueueAnswer(TModalResult::Yes);
    ASSERT_TRUE(doc.Close(Prompts, true, true));
    EXPECT_FALSE(doc.View().EditorOpen);
    EXPECT_FALSE(doc.HasForm());
    TGridData copy;
    copy.LoadDataFile(Path("close.ktd"), "", false);
    EXPECT_EQ(copy.DataColumns().GetValueAsDouble(1, 1), 42.0);  // the editor's text was accepted first
    EXPECT_EQ(Recent, (std::vector<std::string>{Path("close.ktd"), Path("close.ktd"), Path("close.ktd")}));

    TGridData unsaved;
    Fill(unsaved, 1, 1);
    unsaved.SetName("u");
    Prompts.QueueAnswer(TModalResult::Yes);
    // Without prompts no file name can be asked for, so the save fails, its message is recorded
    // and the document stays open.
    EXPECT_FALSE(unsaved.Close(nullptr, true, false));  // no dialog: the save fails
    EXPECT_EQ(Prompts.Messages.back().Text, "Failed to save data");

    // Unchanged or not asked: closes without a question.
    const std::size_t n = Prompts.Messages.size();
    // A changed document closed without asking, and an unchanged one, both close without adding a
    // message.
    EXPECT_TRUE(unsaved.Close(Prompts, false, false));
    copy.SetNotChanged();
    EXPECT_TRUE(copy.Close(Prompts, true, false));
    EXPECT_EQ(Prompts.Messages.size(), n);
}

}  // namespace
}  // namespace kelvix::testing
