// Other instruments' exports from the main window: File, Open, dropping and
// Import Measurement go through the import dialog, driven by real keys.

#include <QComboBox>
#include <QMenu>
#include <QDropEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTest>
#include <QUrl>

#include "core/columns/DataColumns.h"
#include "core/docset/DataConnection.h"
#include "core/document/GridData.h"
#include "import/classic/AcquisitionReaders.h"
#include "import/foreign/ForeignTable.h"
#include "import/ui/FormForeignImport.h"
#include "mainwin_ui/MainWindowFixture.h"
#include "support_ui/DialogTestSupport.h"

namespace kelvix::ui::testing {
namespace {

using kelvix::testing::Child;
using kelvix::testing::OnModal;

// Three rows of a semicolon-separated export with decimal commas; its captions are Time, F1, F3,
// D1 and D3, so column 2 is "F3 [Hz]", which the tests expect the dialog to propose as role F3.
const char* const kExport =
    "Time [s];F1 [Hz];F3 [Hz];D1 [ppm];D3 [ppm]\n"
    "0,0;4950000,0;14850000,0;1,50;2,50\n"
    "1,0;4949999,5;14849998,0;1,52;2,55\n"
    "2,0;4949999,0;14849996,5;1,54;2,60\n";

// Each test here needs the acquisition readers registered and the import dialog installed on this
// window; the destructor removes the dialog again.
class ForeignImportTest : public MainWindowTest {
protected:
    ForeignImportTest()
    {
        RegisterAcquisitionReaders();
        InstallForeignImportDialog(Form.get());
    }
    ~ForeignImportTest() override { RemoveForeignImportDialog(); }

    // Collects the column names of the document with the given connection number; the first
    // document opened in a test is number 1.
    std::vector<std::string> ColumnNames(std::int32_t connection)
    {
        std::vector<std::string> names;
        Connections().GetConnection(connection)->GridData()->DataColumns().GetColumnNames(names);
        return names;
    }
    static bool Contains(const std::vector<std::string>& names, const std::string& name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // The dialog's role box of a column, given the keyboard focus.
    static QComboBox& FocusedRole(QWidget& dialog, int column)
    {
        // The dialog handed to OnModal is taken to be the import form; a missing box fails the
        // test and aborts, since no reference can be returned for it.
        auto* combo = static_cast<TFormForeignImport&>(dialog).RoleCombo(column);
        if (combo == nullptr) {
            ADD_FAILURE() << "no role box for column " << column;
            std::abort();
        }
        combo->setFocus();
        return *combo;
    }
};

TEST_F(ForeignImportTest, OpenedThroughTheDialogWithAChangedRoleThatIsProposedNextTime)
{
    const std::string first = TempFile("first.csv", kExport);
    bool shown = false;
    OnModal([&](QWidget& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Import measurement - first.csv"));
        QComboBox& f3 = FocusedRole(dialog, 2);
        ASSERT_EQ(f3.currentText(), QStringLiteral("F3"));
        // A combo box's keyboard search moves to the next item starting with the typed letter,
        // here the role "Other".
        QTest::keyClick(&f3, Qt::Key_O);  // the first role starting with O
        EXPECT_EQ(f3.currentText(), QStringLiteral("Other"));
        // Return accepts the dialog with the changed role.
        QTest::keyClick(&f3, Qt::Key_Return);
    });
    // The fake open dialog answers with this file when File, Open asks for one.
    Prompts.QueueOpenFiles({first});
    Action("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    ASSERT_TRUE(shown);
    // The streamed text is read only when the expectation fails, so front() is never taken on an
    // empty list.
    EXPECT_TRUE(Prompts.Messages.empty()) << Prompts.Messages.front().Text;
    ASSERT_EQ(Connections().DataCount(), 1);
    const std::vector<std::string> names = ColumnNames(1);
    EXPECT_TRUE(Contains(names, "F_1:1"));
    // Only the first overtone's frequency becomes an F_1 column; the column given the role Other
    // does not.
    EXPECT_FALSE(Contains(names, "F_1:3"));
    EXPECT_TRUE(Contains(names, "F3 [Hz]"));  // kept under its caption

    // Another file with the same captions: the changed role is proposed.
    QString proposed;
    // The same captions bring back the role chosen last time; Enter accepts the dialog like Return
    // does.
    OnModal([&](QWidget& dialog) {
        proposed = FocusedRole(dialog, 2).currentText();
        QTest::keyClick(&FocusedRole(dialog, 2), Qt::Key_Enter);
    });
    Prompts.QueueOpenFiles({TempFile("second.csv", kExport)});
    Action("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(proposed, QStringLiteral("Other"));
    // The second file opens as a document of its own beside the first.
    EXPECT_EQ(Connections().DataCount(), 2);
}

TEST_F(ForeignImportTest, CancelledDialogOpensNothingAndSaysNothing)
{
    // Escape cancels the dialog; the test then expects neither a document nor a message.
    OnModal([](QWidget& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    Prompts.QueueOpenFiles({TempFile("run.csv", kExport)});
    Action("mnuFileOpen")->trigger();
    QCoreApplication::processEvents();
    EXPECT_EQ(Connections().DataCount(), 0);
    EXPECT_TRUE(Prompts.Messages.empty()) << Prompts.Messages.front().Text;
}

TEST_F(ForeignImportTest, DroppedExportOpensTheDialog)
{
    const std::string csv = TempFile("dropped.csv", kExport);
    bool shown = false;
    OnModal([&](QWidget& dialog) {
        shown = true;
        // Clicking the dialog's OK button accepts the proposed roles unchanged.
        Child<QPushButton>(dialog, "btnOK").click();
    });
    EXPECT_TRUE(DropFiles({csv}));
    EXPECT_TRUE(shown);
    EXPECT_TRUE(Prompts.Messages.empty()) << Prompts.Messages.front().Text;
    EXPECT_EQ(Connections().DataCount(), 1);
}

// Import Measurement's filter lists *.txt, which the File, Open filter in the main window tests
// leaves out, so the same export opens here under a .txt name.
TEST_F(ForeignImportTest, ImportMeasurementTakesTextFilesThatOpenRefuses)
{
    const std::string txt = TempFile("export.txt", kExport);
    ASSERT_NE(Action("mnuFileImport"), nullptr);
    OnModal([](QWidget& dialog) { Child<QPushButton>(dialog, "btnOK").click(); });
    Prompts.QueueOpenFiles({txt});
    Action("mnuFileImport")->trigger();
    QCoreApplication::processEvents();
    ASSERT_EQ(Prompts.DialogRequests.size(), 1U);
    EXPECT_EQ(Prompts.DialogRequests[0].Filter,
              "Measurements of other instruments (*.csv; *.tsv; *.txt; *.xlsx)|*.csv;*.tsv;*.txt;*.xlsx");
    EXPECT_TRUE(Prompts.Messages.empty()) << Prompts.Messages.front().Text;
    EXPECT_EQ(Connections().DataCount(), 1);

    // Other files are refused there as in File, Open.
    const std::string ktd = TempFile("data.ktd");
    Prompts.QueueOpenFiles({ktd});
    Action("mnuFileImport")->trigger();
    // No event processing comes first: the refusal is shown while the command runs.
    ASSERT_EQ(Prompts.Messages.size(), 1U);
    EXPECT_EQ(Prompts.Messages[0].Text, "Unknown file extension. Can not open this type of file.\nFile: " + ktd);

    // The command sits right after Open in the File menu.
    const QMenu* file = Form->findChild<QMenu*>(QStringLiteral("mnuFile"));
    ASSERT_NE(file, nullptr);
    const QList<QAction*> items = file->actions();
    const auto open = std::find(items.begin(), items.end(), Action("mnuFileOpen"));
    ASSERT_NE(open, items.end());
    ASSERT_NE(open + 1, items.end());
    EXPECT_EQ(*(open + 1), Action("mnuFileImport"));
}

}  // namespace
}  // namespace kelvix::ui::testing
