// The Qt platform layer: filter conversion, clipboard formats, the MDI
// window host with its deferred closes, help dispatch, control bindings
// and printing.

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <functional>

#include "core/docset/DataConnections.h"
#include "core/settings/Settings.h"
#include "core/ui/platform/FormBindings.h"
#include "core/ui/platform/Help.h"
#include "core/ui/platform/MdiWindowHost.h"
#include "core/ui/platform/Printing.h"
#include "core/ui/platform/QtClipboard.h"
#include "core/ui/platform/QtPrompts.h"
#include "support/Fakes.h"

namespace kelvix::ui {
namespace {

TEST(FilterConversion, PairsBecomeQtFilters)
{
    struct TCase {
        const char* Pairs;
        QStringList Expected;
    };
    const TCase cases[] = {
        {"Kelvix files (*.ktp; *.ktd; *.kmd; *.ksd; *.ksod)|*.ktp;*.ktd;*.ksd;*.ksod;*.kmd|Data (*.ktd)|*.ktd|Fit data (*.kmd)|*.kmd|"
         "Kavel401 (*.ksd)|*.ksd|Kavel Pro (*.ksod)|*.ksod|Plots (*.ktp)|*.ktp",
         {"Kelvix files (*.ktp *.ktd *.ksd *.ksod *.kmd)", "Data (*.ktd)", "Fit data (*.kmd)", "Kavel401 (*.ksd)", "Kavel Pro (*.ksod)",
          "Plots (*.ktp)"}},
        {"Kelvix plot template|*.kpt", {"Kelvix plot template (*.kpt)"}},
        {"PDF documents|*.pdf", {"PDF documents (*.pdf)"}},
        {"Text (*.txt;*.csv)|*.txt; *.csv|All files (*.*)|*.*", {"Text (*.txt *.csv)", "All files (*.*)"}},
        // An odd trailing name without patterns is dropped.
        {"Data|*.ktd|Dangling", {"Data (*.ktd)"}},
        {"", {}},
    };
    // Both forms are checked for each case: the list, and the single string QFileDialog takes,
    // which is the same list joined with ";;". Empty input gives an empty list and so an empty
    // string.
    for (const TCase& c : cases) {
        EXPECT_EQ(FilterPairsToQtList(c.Pairs), c.Expected) << c.Pairs;
        EXPECT_EQ(FilterPairsToQt(c.Pairs), c.Expected.join(";;")) << c.Pairs;
    }
}

// The index is 1-based, so "C (*.c)" is 3. A filter not in the list falls back to 1, the first
// entry, rather than 0 or -1.
TEST(FilterConversion, IndexIsOneBasedAndFallsBackToFirst)
{
    const QStringList filters = FilterPairsToQtList("A|*.a|B|*.b|C|*.c");
    EXPECT_EQ(QtFilterIndex(filters, "A (*.a)"), 1);
    EXPECT_EQ(QtFilterIndex(filters, "C (*.c)"), 3);
    EXPECT_EQ(QtFilterIndex(filters, "Other (*.x)"), 1);
}

// Answers the next modal dialog as a user would, once it is up.
template <class TDialog>
void AnswerNextDialog(std::function<void(TDialog&)> answer)
{
    // The zero-delay timer fires only when the event loop turns again, which happens inside the
    // modal dialog's own exec loop, so the active modal widget is then the dialog just opened. The
    // call that opens the dialog must come after this setup; with no dialog up, the assert fails.
    QTimer::singleShot(0, [answer] {
        auto* dialog = qobject_cast<TDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        answer(*dialog);
    });
}

// The file is created first so that the open dialog, which takes only existing files, lets the
// selection through. Filter index 2 picks the second pair, shown as "B files (*.b *.bb)", and the
// index comes back unchanged in the result.
TEST(QtPrompts, FileDialogsKeepTheFilterIndex)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("run.b");
    QFile(file).open(QIODevice::WriteOnly);
    TQtPrompts prompts;
    TFileDialogOptions options;
    options.Filter = "A files|*.a|B files|*.b;*.bb";
    options.FilterIndex = 2;
    options.InitialDir = dir.path().toStdString();
    TFileDialogResult result;
    QString shownFilter;
    AnswerNextDialog<QFileDialog>([&shownFilter, file](QFileDialog& dialog) {
        shownFilter = dialog.selectedNameFilter();
        dialog.selectFile(file);
        QMetaObject::invokeMethod(&dialog, "accept");
    });
    ASSERT_TRUE(prompts.OpenFileDialog(options, result));
    EXPECT_EQ(shownFilter, "B files (*.b *.bb)");
    EXPECT_EQ(result.FileNames, std::vector<std::string>{file.toStdString()});
    EXPECT_EQ(result.FilterIndex, 2);

    AnswerNextDialog<QFileDialog>([](QFileDialog& dialog) { dialog.reject(); });
    EXPECT_FALSE(prompts.SaveFileDialog(options, result));
}

// Each case clicks one standard button, or rejects the box, and checks the modal result it maps
// to. Rejecting a Yes/No/Cancel box counts as Cancel. The box text is captured to show the message
// reaches it unchanged.
TEST(QtPrompts, MessageBoxAnswersMapToModalResults)
{
    TQtPrompts prompts;
    struct TCase {
        TMessageButtons Buttons;
        QMessageBox::StandardButton Clicked;  // NoButton: the box is closed
        TModalResult Expected;
    };
    const TCase cases[] = {
        {TMessageButtons::YesNoCancel, QMessageBox::No, TModalResult::No},
        {TMessageButtons::YesNoCancel, QMessageBox::NoButton, TModalResult::Cancel},
        {TMessageButtons::YesNo, QMessageBox::Yes, TModalResult::Yes},
        {TMessageButtons::OkCancel, QMessageBox::Cancel, TModalResult::Cancel},
        {TMessageButtons::Ok, QMessageBox::Ok, TModalResult::Ok},
    };
    for (const TCase& c : cases) {
        QString text;
        AnswerNextDialog<QMessageBox>([&text, c](QMessageBox& box) {
            text = box.text();
            if (c.Clicked == QMessageBox::NoButton)
                box.reject();
            else
                box.button(c.Clicked)->click();
        });
        EXPECT_EQ(prompts.ShowMessage(TMessageKind::Confirmation, "Save changes?", c.Buttons), c.Expected) << static_cast<int>(c.Clicked);
        EXPECT_EQ(text, "Save changes?");
    }
}

// The private format is stored under a MIME type made by prefixing "application/x-kelvix-" to the
// format name, next to the plain text. Other programs still see the tab- and CRLF-separated text,
// while this program gets its bytes back unchanged, zero bytes included. An absent format gives
// false and an empty vector.
TEST(QtClipboard, PrivateFormatTravelsAsMimeTypeNextToText)
{
    TQtClipboard clipboard;
    const std::vector<std::uint8_t> bytes{0, 1, 2, 255, 0, 7};
    clipboard.SetContents({{"CF_KelvixGrid", bytes}}, "1\t2\r\n3\t4");

    EXPECT_EQ(ClipboardMimeType("CF_KelvixGrid"), "application/x-kelvix-CF_KelvixGrid");
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    EXPECT_TRUE(data->hasFormat("application/x-kelvix-CF_KelvixGrid"));
    EXPECT_EQ(data->text(), "1\t2\r\n3\t4");

    EXPECT_TRUE(clipboard.HasFormat("CF_KelvixGrid"));
    EXPECT_FALSE(clipboard.HasFormat("CF_Other"));
    EXPECT_EQ(clipboard.GetFormat("CF_KelvixGrid"), bytes);
    EXPECT_TRUE(clipboard.GetFormat("CF_Other").empty());
    EXPECT_TRUE(clipboard.HasText());
    EXPECT_EQ(clipboard.GetText(), "1\t2\r\n3\t4");

    // Text copied by another program replaces the private format.
    QGuiApplication::clipboard()->setText("plain");
    EXPECT_FALSE(clipboard.HasFormat("CF_KelvixGrid"));
    EXPECT_EQ(clipboard.GetText(), "plain");
}

class MdiWindowHostTest : public ::testing::Test {
protected:
    // Host is built from Area, so Area must be declared before Host, because members are
    // constructed in declaration order. The area is sized and shown so sub-windows can be placed
    // and activated.
    MdiWindowHostTest() : Host(Area)
    {
        Area.resize(800, 600);
        Area.show();
    }
    QMdiArea Area;
    TMdiWindowHost Host;
};

// A factory registered for a kind builds the child widget and receives the owner pointer given to
// CreateChild. The host keeps kind, owner and caption for each id, and maps a widget back to its
// id.
TEST_F(MdiWindowHostTest, ChildrenCarryKindOwnerAndFactoryWidget)
{
    int owners[2] = {};
    void* seen = nullptr;
    Host.RegisterFactory(TWindowKind::Notes, [&seen](void* owner) {
        seen = owner;
        auto* edit = new QLineEdit;
        edit->setObjectName("notesEdit");
        return edit;
    });
    const TWindowId notes = Host.CreateChild(TWindowKind::Notes, "Notes 1", &owners[0]);
    const TWindowId data = Host.CreateChild(TWindowKind::Data, "Data 1", &owners[1]);

    EXPECT_EQ(seen, &owners[0]);
    EXPECT_EQ(Host.WidgetOf(notes)->objectName(), "notesEdit");
    ASSERT_NE(Host.WidgetOf(data), nullptr);  // a kind without a factory gets a plain widget
    EXPECT_EQ(Host.KindOf(notes), TWindowKind::Notes);
    EXPECT_EQ(Host.OwnerOf(data), &owners[1]);
    EXPECT_EQ(Host.SubWindowOf(notes)->property("kelvixKind").toInt(), 7);
    EXPECT_EQ(Host.CaptionOf(data), "Data 1");
    EXPECT_EQ(Host.IdOfWidget(Host.WidgetOf(notes)), notes);
    // Created hidden; the newest is in front.
    EXPECT_TRUE(Host.SubWindowOf(data)->isHidden());
    EXPECT_EQ(Host.ZOrder(), (std::vector<TWindowId>{data, notes}));

    // Both windows are shown before BringToFront, and the window brought forward also becomes the
    // focused child.
    Host.Show(notes);
    Host.Show(data);
    Host.BringToFront(notes);
    EXPECT_EQ(Host.ZOrder(), (std::vector<TWindowId>{notes, data}));
    EXPECT_EQ(Host.FocusedChild(), notes);
    // Activation by the user (a click) moves the child to the front too.
    Area.setActiveSubWindow(Host.SubWindowOf(data));
    EXPECT_EQ(Host.ZOrder().front(), data);

    Host.Move(notes, {10, 20, 300, 200});
    const TWindowRect r = Host.Placement(notes);
    EXPECT_EQ(r.Left, 10);
    EXPECT_EQ(r.Top, 20);
    EXPECT_EQ(r.Width, 300);
    EXPECT_EQ(r.Height, 200);
    Host.SetCaption(notes, "Notes 2");
    EXPECT_EQ(Host.SubWindowOf(notes)->windowTitle(), "Notes 2");

    // A QPointer clears itself when its widget is deleted, so a null pointer right after Release
    // shows the deletion did not wait for the event loop.
    QPointer<QWidget> widget = Host.WidgetOf(notes);
    Host.Release(notes);
    EXPECT_TRUE(widget.isNull());  // freed at once, before its owner goes
    EXPECT_FALSE(Host.Exists(notes));
    EXPECT_EQ(Host.ZOrder(), (std::vector<TWindowId>{data}));
    EXPECT_EQ(Area.subWindowList().size(), 1);
}

// A user close becomes a queued call to the close handler with kind, owner and id. The window
// stays open until the handler, which here only records, acts on it.
TEST_F(MdiWindowHostTest, UserCloseIsDeferredToTheCloseHandler)
{
    int owner = 0;
    std::vector<std::tuple<TWindowKind, void*, TWindowId>> requests;
    Host.SetCloseHandler([&requests](TWindowKind kind, void* o, TWindowId id) { requests.emplace_back(kind, o, id); });
    const TWindowId id = Host.CreateChild(TWindowKind::Plot, "Plot", &owner);
    Host.Show(id);

    EXPECT_FALSE(Host.SubWindowOf(id)->close());  // refused
    EXPECT_TRUE(Host.Exists(id));
    EXPECT_TRUE(requests.empty());  // not yet: queued
    QCoreApplication::processEvents();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(std::get<0>(requests[0]), TWindowKind::Plot);
    EXPECT_EQ(std::get<1>(requests[0]), &owner);
    EXPECT_EQ(std::get<2>(requests[0]), id);
    EXPECT_TRUE(Host.Exists(id));

    // A request for a window released meanwhile is dropped.
    Host.RequestClose(id);
    Host.Release(id);
    QCoreApplication::processEvents();
    EXPECT_EQ(requests.size(), 1u);
}

// The close handler routes Data windows to their connection in the document set, which closes the
// document and releases its window. Right after close() the count is still 2, and it drops to 1
// only once the queued request runs.
TEST_F(MdiWindowHostTest, DeferredCloseRunsThroughTheDocumentSet)
{
    testing::TFakePrompts prompts;
    TDataConnections connections(Host);
    Host.SetCloseHandler([&connections](TWindowKind kind, void*, TWindowId id) {
        if (kind != TWindowKind::Data) return;
        if (TDataConnection* c = connections.GetConnectionFromForm(id)) connections.CloseDataConnection(c, &Prompts(), true, true);
    });
    connections.New();
    connections.New();
    ASSERT_EQ(Area.subWindowList().size(), 2);
    const TWindowId front = Host.ZOrder().front();
    TDataConnection* frontConnection = connections.GetConnectionFromForm(front);
    ASSERT_NE(frontConnection, nullptr);

    Host.SubWindowOf(front)->close();
    EXPECT_EQ(connections.DataCount(), 2);
    QCoreApplication::processEvents();
    EXPECT_EQ(connections.DataCount(), 1);
    EXPECT_FALSE(Host.Exists(front));
    EXPECT_EQ(Area.subWindowList().size(), 1);
    EXPECT_TRUE(prompts.Messages.empty());  // an unchanged document closes without asking
}

TEST(Help, ShowHelpGoesToTheInstalledHandler)
{
    // SetHelpHandler returns the handler it replaces. Putting that one back keeps the lambda,
    // which captures a local vector, from being called later, so ShowHelp(1) is not recorded.
    ShowHelp(5);  // no handler: nothing happens
    std::vector<int> shown;
    const auto previous = SetHelpHandler([&shown](int context) { shown.push_back(context); });
    ShowHelp(HelpContext::DataWindow);
    ShowHelp(HelpContext::Preferences);
    SetHelpHandler(previous);
    ShowHelp(1);
    EXPECT_EQ(shown, (std::vector<int>{HelpContext::DataWindow, HelpContext::Preferences}));
}

// Each control is wrapped in an adapter and added to one settings object with a name, a default
// and optionally a section. Writing saves the current widget state into the memory store. The
// widgets are then changed, and reading restores every one, including the form's full geometry 30,
// 40, 500, 300.
TEST(FormBindings, ControlsRoundTripThroughASettingsStore)
{
    QWidget form;
    form.setGeometry(30, 40, 500, 300);
    QCheckBox check;
    QLineEdit edit;
    QComboBox combo;
    combo.addItems({"a", "b", "c"});
    TQtFormControl formControl(form);
    TQtCheckBoxControl checkControl(check);
    TQtEditControl editControl(edit);
    TQtComboIndexControl comboControl(combo);
    TSettings settings;
    settings.Add(formControl, "Form", "Window");
    settings.Add(checkControl, "Check", TVariant(false), "Controls");
    settings.Add(editControl, "Edit", TVariant(std::string("x")));
    settings.Add(comboControl, "Combo", TVariant(std::int32_t(0)));

    check.setChecked(true);
    edit.setText("hello");
    combo.setCurrentIndex(2);
    TMemoryUserStore store;
    settings.WriteAllToCustomIniFile(store);

    form.setGeometry(0, 0, 100, 100);
    check.setChecked(false);
    edit.clear();
    combo.setCurrentIndex(0);
    settings.ReadAllFromCustomIniFile(store);
    EXPECT_EQ(form.geometry(), QRect(30, 40, 500, 300));
    EXPECT_TRUE(check.isChecked());
    EXPECT_EQ(edit.text(), "hello");
    EXPECT_EQ(combo.currentIndex(), 2);
}

TEST(Printing, TextDocumentPrintsToPdf)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QTextDocument document;
    document.setPlainText("Notes of a measurement\nsecond line");
    const QString file = dir.filePath("notes.pdf");
    // PrintToPdf renders what PaintTextDocument returns for the document into the named file and
    // reports success. A size above 500 bytes shows that content was written, not just an empty
    // file.
    EXPECT_TRUE(PrintToPdf(file, PaintTextDocument(document)));
    EXPECT_GT(QFileInfo(file).size(), 500);
}

}  // namespace
}  // namespace kelvix::ui
