// The notes window: our rich text through the editor and back, the notes
// attached to it, its tool bar, and a screenshot.

#include <gtest/gtest.h>

#include <cstdlib>

#include <QAction>
#include <QApplication>
#include <QMouseEvent>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTest>
#include <QDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>

#include "core/notes/Notes.h"
#include "core/notes/RtfReader.h"
#include "core/notes/RtfWriter.h"
#include "core/ui/notes/FormNotes.h"
#include "core/ui/notes/RtfTextDocument.h"

namespace kelvix::testing {
namespace {

using ui::TFormNotes;

// Builds a run from its text and format; leaving out the format gives a plain run that compares
// equal to a default TRtfCharFormat.
TRtfRun R(std::string text, TRtfCharFormat format = {}) { return {std::move(text), std::move(format)}; }

// Returns a format with only the script kind and its offset set, so a run made with it differs
// from a plain run in nothing else.
TRtfCharFormat Script(TRtfScript script, int offset)
{
    TRtfCharFormat f;
    f.Script = script;
    f.Offset = offset;
    return f;
}

TRtfCharFormat Bold()
{
    TRtfCharFormat f;
    f.Bold = true;
    return f;
}
// EditedNotesKeepTheirFormatting compares a saved run against this whole format, so the italic
// flag and the colour must both come back from the editor unchanged.
TRtfCharFormat ItalicRed()
{
    TRtfCharFormat f;
    f.Italic = true;
    f.Color = TRtfColor::Rgb(200, 0, 0);
    return f;
}

// A heading, a paragraph with bold, italic red and plain text.
TRtfDocument Sample()
{
    TRtfDocument doc;
    TRtfParagraph heading;
    TRtfCharFormat big = Bold();
    // The heading's font name and size are read back after a save, so they must survive the editor
    // and the RTF writer.
    big.FontName = "Arial";
    big.FontSize = 28;
    heading.Runs = {R("Baseline in water", big)};
    TRtfParagraph body;
    body.Runs = {R("Shift "), R("-25 Hz", Bold()), R(" after "), R("protein", ItalicRed()), R(" adsorbed.")};
    doc.Paragraphs = {heading, body};
    return doc;
}

// Returns the format of the first run in the paragraph whose text contains the given piece. A miss
// records a non-fatal failure and returns a default format, so the test goes on. A paragraph index
// out of range throws from at().
TRtfCharFormat FormatAt(const TRtfDocument& doc, std::size_t paragraph, const std::string& text)
{
    for (const TRtfRun& run : doc.Paragraphs.at(paragraph).Runs) {
        if (run.Text.find(text) != std::string::npos) return run.Format;
    }
    ADD_FAILURE() << "no run with " << text;
    return {};
}

TEST(RtfTextDocumentTest, EveryFormatOfTheModelSurvivesTheEditor)
{
    TRtfDocument doc = Sample();
    TRtfParagraph centred;
    centred.Alignment = TRtfAlignment::Center;
    centred.LeftIndent = 720;
    centred.RightIndent = 360;
    centred.FirstIndent = -180;
    TRtfCharFormat up;
    up.Script = TRtfScript::Superscript;
    up.Offset = 6;
    TRtfCharFormat under;
    under.Underline = true;
    under.FontName = "Courier New";
    // The centred paragraph puts a negative first-line indent next to left and right indents, and
    // a superscript with an offset next to an underlined Courier run that holds a tab and a
    // newline.
    centred.Runs = {R("m"), R("2", up), R(" and a\tline\nbreak", under)};
    TRtfParagraph bullet1, bullet2, plain;
    bullet1.Bullet = bullet2.Bullet = true;
    bullet1.LeftIndent = bullet2.LeftIndent = 360;
    bullet1.Runs = {R("one")};
    bullet2.Runs = {R("two")};
    plain.Alignment = TRtfAlignment::Right;
    plain.Runs = {R("end")};
    // There are seven paragraphs in order: heading, body, centred, two bullets, an empty one and
    // the right-aligned one. The block count of 7 therefore expects the newline inside the
    // underlined run to stay within its block.
    doc.Paragraphs.insert(doc.Paragraphs.end(), {centred, bullet1, bullet2, TRtfParagraph{}, plain});
    // The editor's output is compared with this document field by field, so the expected side must
    // already be in normalized form.
    NormalizeRtfDocument(doc);

    QTextDocument text;
    ui::RtfToTextDocument(doc, text);
    EXPECT_EQ(text.blockCount(), 7);
    EXPECT_EQ(ui::TextDocumentToRtf(text), doc);
}

class FormNotesTest : public ::testing::Test {
protected:
    // Each test starts from the sample document written out as RTF lines in the notes.
    FormNotesTest() { Notes.SetStrings(WriteRtfLines(Sample())); }

    TNotes Notes;
};

TEST_F(FormNotesTest, EditedNotesKeepTheirFormatting)
{
    // The form is built over the notes and then attached to them. The sample text is already in
    // the editor, and the modified flag is still clear after loading.
    TFormNotes form(Notes);
    Notes.SetNotesEditorForm(&form);
    QTextEdit& editor = *form.Editor();
    EXPECT_EQ(editor.toPlainText(), QStringLiteral("Baseline in water\nShift -25 Hz after protein adsorbed."));
    EXPECT_FALSE(Notes.Modified());

    // The user types a sentence at the end and makes one word underlined.
    QTextCursor cursor(editor.document());
    // The cursor goes to the end first so the sentence is appended to the body paragraph rather
    // than typed at the start.
    cursor.movePosition(QTextCursor::End);
    editor.setTextCursor(cursor);
    editor.insertPlainText(QStringLiteral(" Rinsed."));
    cursor = editor.document()->find(QStringLiteral("Rinsed"));
    editor.setTextCursor(cursor);
    // The underline command acts only on the current selection, the word found above. The later
    // checks show it did not reach the rest of the paragraph.
    form.findChild<QAction*>(QStringLiteral("acUnderline"))->trigger();
    EXPECT_TRUE(Notes.Modified());

    // Closing the form writes the editor text back into the notes' strings and keeps the modified
    // flag set.
    Notes.CloseNotesEditorForm();
    EXPECT_FALSE(Notes.HasForm());
    EXPECT_TRUE(Notes.Modified());
    const TRtfDocument saved = ReadRtfLines(Notes.Strings());
    // Two paragraphs, because the appended sentence joined the body paragraph instead of starting
    // a new one.
    ASSERT_EQ(saved.Paragraphs.size(), 2u);
    EXPECT_EQ(RtfPlainText(saved), "Baseline in water\nShift -25 Hz after protein adsorbed. Rinsed.");
    const TRtfCharFormat heading = FormatAt(saved, 0, "Baseline");
    EXPECT_TRUE(heading.Bold);
    EXPECT_EQ(heading.FontName, "Arial");
    EXPECT_EQ(heading.FontSize, 28);
    EXPECT_TRUE(FormatAt(saved, 1, "-25 Hz").Bold);
    EXPECT_EQ(FormatAt(saved, 1, "protein"), ItalicRed());
    // Comparing with a whole default format shows that no neighbouring bold or italic leaked into
    // the plain run.
    EXPECT_EQ(FormatAt(saved, 1, "Shift"), TRtfCharFormat{});
    EXPECT_TRUE(FormatAt(saved, 1, "Rinsed").Underline);
    EXPECT_FALSE(FormatAt(saved, 1, "Rinsed").Bold);
}

TEST_F(FormNotesTest, ModifiedStateBelongsToTheNotes)
{
    TFormNotes form(Notes);
    // The flag is set on the notes before the form is attached. The form reports it through the
    // notes, and it follows the notes when they clear it again.
    Notes.SetModified(true);
    Notes.SetNotesEditorForm(&form);
    EXPECT_TRUE(form.Modified());
    Notes.SetModified(false);
    EXPECT_FALSE(form.Modified());
    // Reloading the text (a stream read) leaves the state alone.
    form.SetLines(WriteRtfLines(Sample()));
    EXPECT_FALSE(Notes.Modified());
    form.Editor()->insertPlainText(QStringLiteral("x"));
    EXPECT_TRUE(Notes.Modified());
}

TEST_F(FormNotesTest, EmptyEditorGivesNoLines)
{
    // These notes were never given any strings, so the form must give no lines at all, not a
    // single empty paragraph, and the notes must report no text.
    TNotes empty;
    TFormNotes form(empty);
    empty.SetNotesEditorForm(&form);
    EXPECT_TRUE(form.Lines().empty());
    EXPECT_FALSE(empty.ContainsText());
}

TEST_F(FormNotesTest, WindowClosedWithoutTheNotesHandsTheTextBack)
{
    {
        TFormNotes form(Notes);
        Notes.SetNotesEditorForm(&form);
        form.Editor()->moveCursor(QTextCursor::End);
        // The form is destroyed at the closing brace without CloseNotesEditorForm. Its destruction
        // detaches it from the notes and hands back the text, including the typed "!".
        form.Editor()->insertPlainText(QStringLiteral("!"));
    }
    EXPECT_FALSE(Notes.HasForm());
    EXPECT_EQ(RtfPlainText(ReadRtfLines(Notes.Strings())), "Baseline in water\nShift -25 Hz after protein adsorbed.!");
}

TEST_F(FormNotesTest, ToolBarOffersTheEditorCommands)
{
    TFormNotes form(Notes);
    Notes.SetNotesEditorForm(&form);
    // Each case pairs an action's object name with its text, tool tip and status tip. Only Bullets
    // has a status tip that differs from its tool tip.
    struct TCase {
        const char* Name;
        const char* Text;
        const char* Hint;
        const char* StatusHint;
    };
    const TCase cases[] = {
        {"acAlignLeft", "Align Left", "Align Left", "Align Left"},
        {"acAlignCenter", "Align Center", "Align Center", "Align Center"},
        {"acAlignRight", "Align Right", "Align Right", "Align Right"},
        {"acBullets", "Bullets", "Bullets", "Enter bullet mode"},
        {"acCut", "Cut", "Cut selected text into clipboard", "Cut selected text into clipboard"},
        {"acCopy", "Copy", "Copy selected text to clipboard", "Copy selected text to clipboard"},
        {"acPaste", "Paste", "Paste contents of clipboard", "Paste contents of clipboard"},
        {"acUndo", "Undo", "Undo the last action", "Undo the last action"},
        {"acBold", "Bold", "Bold", "Bold"},
        {"acItalic", "Italic", "Italic", "Italic"},
        {"acUnderline", "Underline", "Underline", "Underline"},
        {"acSuperscript", "Superscript", "Superscript", "Superscript"},
        {"acSubscript", "Subscript", "Subscript", "Subscript"},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        // Actions are looked up by object name, so renaming one breaks both this lookup and the
        // triggers below.
        const QAction* action = form.findChild<QAction*>(QString::fromLatin1(c.Name));
        ASSERT_NE(action, nullptr);
        EXPECT_EQ(action->text(), QString::fromLatin1(c.Text));
        EXPECT_EQ(action->toolTip(), QString::fromLatin1(c.Hint));
        EXPECT_EQ(action->statusTip(), QString::fromLatin1(c.StatusHint));
    }
    const QWidget& offset = *form.findChild<QWidget*>(QStringLiteral("edtScriptOffset"));
    EXPECT_EQ(offset.toolTip(), QStringLiteral("Sub/superscript offset"));
    EXPECT_EQ(offset.statusTip(), QStringLiteral("Set offset for sub/superscript"));
    // Long hints reach the status bar.
    QStatusTipEvent tip(QStringLiteral("Enter bullet mode"));
    // A status-tip event sent to the form has to end up on the status bar named "StatusBar".
    QApplication::sendEvent(&form, &tip);
    EXPECT_EQ(form.findChild<QStatusBar*>(QStringLiteral("StatusBar"))->currentMessage(), QStringLiteral("Enter bullet mode"));

    // Centre, bullet and superscript the heading through the tool bar.
    QTextEdit& editor = *form.Editor();
    // With the cursor at the start, alignment and bullets apply only to the heading paragraph. The
    // body paragraph is then checked to be still without a bullet.
    editor.moveCursor(QTextCursor::Start);
    form.findChild<QAction*>(QStringLiteral("acAlignCenter"))->trigger();
    form.findChild<QAction*>(QStringLiteral("acBullets"))->trigger();
    QTextCursor cursor = editor.document()->find(QStringLiteral("water"));
    editor.setTextCursor(cursor);
    // The offset set to 4 here comes back in the RTF model as 8, the value checked below.
    form.SetScriptOffset(4);
    form.findChild<QAction*>(QStringLiteral("acSuperscript"))->trigger();
    const TRtfDocument doc = ReadRtfLines(form.Lines());
    EXPECT_EQ(doc.Paragraphs[0].Alignment, TRtfAlignment::Center);
    EXPECT_TRUE(doc.Paragraphs[0].Bullet);
    EXPECT_FALSE(doc.Paragraphs[1].Bullet);
    const TRtfCharFormat water = FormatAt(doc, 0, "water");
    EXPECT_EQ(water.Script, TRtfScript::Superscript);
    EXPECT_EQ(water.Offset, 8);
    // Undo reverses only the last command, the superscript. The script goes back to Normal, and
    // the earlier alignment and bullet are not checked again.
    form.findChild<QAction*>(QStringLiteral("acUndo"))->trigger();
    EXPECT_EQ(FormatAt(ReadRtfLines(form.Lines()), 0, "water").Script, TRtfScript::Normal);
}

TEST_F(FormNotesTest, CtrlBIAndUToggleTheFormatOfTheSelection)
{
    TFormNotes form(Notes);
    Notes.SetNotesEditorForm(&form);
    // The form is shown, the editor focused, and the window left to be exposed, so the Ctrl key
    // clicks reach the editor as shortcuts.
    form.show();
    QTextEdit& editor = *form.Editor();
    editor.setFocus();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    struct TCase {
        Qt::Key Key;
        // A pointer to the TRtfCharFormat flag that the key should toggle, read with .* on the
        // saved run.
        bool TRtfCharFormat::*Flag;
    };
    const TCase cases[] = {{Qt::Key_U, &TRtfCharFormat::Underline}, {Qt::Key_B, &TRtfCharFormat::Bold}, {Qt::Key_I, &TRtfCharFormat::Italic}};
    for (const TCase& c : cases) {
        SCOPED_TRACE(QKeySequence(c.Key).toString().toStdString());
        // The word is selected again on every round, so each key acts on the same text whatever
        // the previous round left selected.
        editor.setTextCursor(editor.document()->find(QStringLiteral("after")));
        QTest::keyClick(&editor, c.Key, Qt::ControlModifier);
        EXPECT_TRUE(FormatAt(ReadRtfLines(form.Lines()), 1, "after").*c.Flag);
        // The plain text is unchanged, which shows the key was taken as a command and no letter
        // was inserted.
        EXPECT_EQ(editor.toPlainText(), QStringLiteral("Baseline in water\nShift -25 Hz after protein adsorbed.")) << "the key typed no text";
        QTest::keyClick(&editor, c.Key, Qt::ControlModifier);
        EXPECT_FALSE(FormatAt(ReadRtfLines(form.Lines()), 1, "after").*c.Flag);
    }
}

TEST_F(FormNotesTest, RulerMarkersSetTheParagraphIndents)
{
    TFormNotes form(Notes);
    Notes.SetNotesEditorForm(&form);
    form.resize(800, 500);
    form.show();
    // Pending events are processed so the layout is settled before any widget position is read.
    QApplication::processEvents();
    QWidget& ruler = *form.findChild<QWidget*>(QStringLiteral("Ruler"));
    QTextEdit& editor = *form.Editor();
    // The cursor sits in the body paragraph, so only that paragraph's indents should follow the
    // ruler.
    QTextCursor cursor(editor.document()->findBlockByNumber(1));
    editor.setTextCursor(cursor);
    // The x of the text's left edge in the ruler's coordinates: the viewport origin mapped into
    // the form, minus the ruler's x, plus the document margin.
    const double left = editor.viewport()->mapTo(&form, QPoint(0, 0)).x() - ruler.x() + editor.document()->documentMargin();
    // Sends press, move with the left button held, and release straight to the ruler at one
    // height, as a drag in its own coordinates.
    auto drag = [&](double from, double to, double y) {
        QMouseEvent press(QEvent::MouseButtonPress, QPointF(from, y), ruler.mapToGlobal(QPointF(from, y)), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &press);
        QMouseEvent move(QEvent::MouseMove, QPointF(to, y), ruler.mapToGlobal(QPointF(to, y)), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &move);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(to, y), ruler.mapToGlobal(QPointF(to, y)), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&ruler, &release);
    };
    // Height 20 reaches the left-indent marker and height 3 the first-line marker. A 60-pixel drag
    // gives a left indent of 900, that is 15 units per pixel. The first line, dragged 30 pixels to
    // an absolute 450, is then stored relative to the left indent: 450 - 900 = -450.
    drag(left, left + 60, 20);  // left indent: the first line stays
    drag(left, left + 30, 3);   // first line
    const TRtfDocument doc = ReadRtfLines(form.Lines());
    EXPECT_EQ(doc.Paragraphs[1].LeftIndent, 900);
    EXPECT_EQ(doc.Paragraphs[1].FirstIndent, -450);
    EXPECT_EQ(doc.Paragraphs[0].LeftIndent, 0);
}

TEST_F(FormNotesTest, Screenshot)
{
    TNotes notes;
    TRtfDocument doc = Sample();
    TRtfParagraph bullet;
    bullet.Bullet = true;
    bullet.LeftIndent = 360;
    bullet.Runs = {R("Overtones 3, 5 and 7 overlap: rigid film")};
    TRtfParagraph bullet2 = bullet;
    TRtfCharFormat blue;
    blue.Color = TRtfColor::Rgb(0, 60, 200);
    blue.Underline = true;
    bullet2.Runs = {R("D"), R("3", Script(TRtfScript::Subscript, -6)), R(" below 1E-6", blue)};
    TRtfParagraph centred;
    centred.Alignment = TRtfAlignment::Center;
    centred.Runs = {R("Sauerbrey mass: 442 ng/cm"), R("2", Script(TRtfScript::Superscript, 6))};
    doc.Paragraphs.insert(doc.Paragraphs.end(), {bullet, bullet2, TRtfParagraph{}, centred});
    notes.SetStrings(WriteRtfLines(doc));
    TFormNotes form(notes);
    notes.SetNotesEditorForm(&form);
    form.resize(1280, 800);
    form.show();
    form.Editor()->moveCursor(QTextCursor::Start);
    // The folder named by KELVIX_SCREENSHOT_DIR is used when that variable is set and non-empty;
    // otherwise the current directory is used. The folder is created if it is missing.
    const char* dir = std::getenv("KELVIX_SCREENSHOT_DIR");
    const QString folder = dir != nullptr && *dir != 0 ? QString::fromLocal8Bit(dir) : QStringLiteral(".");
    QDir().mkpath(folder);
    // grab renders the shown window into a pixmap. A failed save returns false and is reported by
    // the test.
    EXPECT_TRUE(form.grab().save(folder + QStringLiteral("/notes_window.png")));
}

}  // namespace
}  // namespace kelvix::testing
