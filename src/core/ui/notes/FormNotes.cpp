/*
 * Implements the notes window: a QTextEdit with a formatting tool bar above it, a ruler for the
 * current paragraph's indents and a status bar showing line, column and the modified state. Tool
 * bar actions and widgets change the editor's formats through MergeFormat and SetScript. Every
 * cursor or format change of the editor runs UpdateControls, which copies the format at the cursor
 * back into the controls with FUpdating set, so those updates do not feed back into the text. Text
 * enters through SetLines and leaves through Lines as RTF lines, converted by RtfToTextDocument
 * and TextDocumentToRtf. When the window is destroyed while still attached, the owning TNotes is
 * told.
 */
#include "core/ui/notes/FormNotes.h"

#include <QAction>
#include <QActionGroup>
#include <QFontComboBox>
#include <QKeySequence>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStatusTipEvent>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>
#include <QTextList>
#include <QToolBar>
#include <QVBoxLayout>

#include <utility>

#include "core/notes/RtfReader.h"
#include "core/notes/RtfWriter.h"
#include "core/ui/notes/RtfTextDocument.h"
#include "core/ui/platform/Printing.h"

namespace kelvix::ui {

// The ruler above the editor: first-line indent (top marker), left indent
// (bottom marker, moves the first line with it) and right indent (bottom
// right marker) of the paragraph at the cursor, in centimetres.
class TNotesRuler : public QWidget {
public:
    // The editor reference is used for every paint and hit test. Mouse tracking stays off, so move
    // events arrive only while a button is held, which is when a marker can be dragged.
    explicit TNotesRuler(QTextEdit& Editor, QWidget* parent) : QWidget(parent), FEditor(Editor)
    {
        setObjectName(QStringLiteral("Ruler"));
        // The fixed height of 26 fits the drawing: the top marker spans y 0 to 8, the scale strip
        // 4 to 16, and the bottom markers 17 to 25.
        setFixedHeight(26);
        setMouseTracking(false);
    }

    void Refresh() { update(); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // left and right are the ruler x coordinates of the text area's edges; the white strip
        // marks the usable width between them.
        const double left = TextLeft(), right = TextRight();
        painter.fillRect(QRectF(left, 4, right - left, 12), Qt::white);
        painter.setPen(palette().color(QPalette::WindowText));
        QFont font = painter.font();
        font.setPixelSize(8);
        painter.setFont(font);
        // There is one tick per millimetre from the text's left edge: at 96 dpi a centimetre is
        // about 37.8 pixels, so ticks are about 3.8 pixels apart. Every tenth tick is a centimetre
        // number instead of a line (none at 0), every fifth is a longer line from y 7 to 13, and
        // the others are short lines from 9 to 11.
        const double pixelsPerCm = logicalDpiX() / 2.54;
        for (int mm = 0; left + mm * pixelsPerCm / 10 <= right; ++mm) {
            const double x = left + mm * pixelsPerCm / 10;
            if (mm % 10 == 0) {
                if (mm > 0) painter.drawText(QRectF(x - 10, 4, 20, 12), Qt::AlignCenter, QString::number(mm / 10));
            } else {
                painter.drawLine(QPointF(x, mm % 5 == 0 ? 7 : 9), QPointF(x, mm % 5 == 0 ? 13 : 11));
            }
        }
        // The markers follow the paragraph at the cursor: the top one at the first line (left
        // margin plus text indent, which may be negative), the bottom ones at the left and right
        // margins.
        const QTextBlockFormat format = FEditor.textCursor().blockFormat();
        painter.setBrush(palette().color(QPalette::Button));
        DrawMarker(painter, left + format.leftMargin() + format.textIndent(), true);
        DrawMarker(painter, left + format.leftMargin(), false);
        DrawMarker(painter, right - format.rightMargin(), false);
    }

    // Picks the marker to drag. Above y 13 only the first-line marker is hit, within 6 pixels.
    // Below, the left marker is tested before the right one, so the left one wins where they
    // overlap. A press anywhere else leaves nothing to drag.
    void mousePressEvent(QMouseEvent* event) override
    {
        const QTextBlockFormat format = FEditor.textCursor().blockFormat();
        const double x = event->position().x();
        const double y = event->position().y();
        const double left = TextLeft(), right = TextRight();
        FDragging = TMarker::None;
        if (y < 13 && std::abs(x - (left + format.leftMargin() + format.textIndent())) <= 6) FDragging = TMarker::First;
        else if (y >= 13 && std::abs(x - (left + format.leftMargin())) <= 6) FDragging = TMarker::Left;
        else if (y >= 13 && std::abs(x - (right - format.rightMargin())) <= 6) FDragging = TMarker::Right;
    }

    void mouseMoveEvent(QMouseEvent* event) override
    {
        if (FDragging == TMarker::None) return;
        // Each move writes back the format of the cursor's paragraph with one indent changed;
        // setBlockFormat applies it to every paragraph of a selection.
        QTextCursor cursor = FEditor.textCursor();
        QTextBlockFormat format = cursor.blockFormat();
        const double x = event->position().x();
        const double left = TextLeft(), right = TextRight();
        switch (FDragging) {
            case TMarker::First:
                // The first line goes to the pointer, kept within the text area, and is stored
                // relative to the left margin: with a left margin of 20 and the pointer 50 pixels
                // in, the text indent becomes 30.
                format.setTextIndent(std::clamp(x - left, 0.0, right - left) - format.leftMargin());
                break;
            case TMarker::Left: {
                // The first line keeps its place.
                const double first = format.leftMargin() + format.textIndent();
                // Example: with left margin 20 and text indent 10 the first line sits at 30;
                // dragging the left marker to 40 gives a text indent of -10, so the first line
                // stays at 30.
                format.setLeftMargin(std::clamp(x - left, 0.0, right - left));
                format.setTextIndent(first - format.leftMargin());
                break;
            }
            case TMarker::Right:
                // The right margin is measured inward from the right edge and clamped to between 0
                // and the full width.
                format.setRightMargin(std::clamp(right - x, 0.0, right - left));
                break;
            case TMarker::None:
                break;
        }
        cursor.setBlockFormat(format);
        update();
    }

    void mouseReleaseEvent(QMouseEvent*) override { FDragging = TMarker::None; }

private:
    enum class TMarker { None, First, Left, Right };

    // Gives the ruler x of the text's left edge. The viewport origin is mapped into the ruler's
    // parent, the ruler's own x is subtracted, the document margin is added and the horizontal
    // scroll is subtracted, so the scale moves with scrolled text. mapTo needs the parent to be an
    // ancestor of the viewport; in the form, the editor and the ruler are both its children.
    double TextLeft() const
    {
        const QWidget* viewport = FEditor.viewport();
        return viewport->mapTo(parentWidget(), QPoint(0, 0)).x() - x() + FEditor.document()->documentMargin() -
               FEditor.horizontalScrollBar()->value();
    }
    // The width is the document's fixed text width when one is set, otherwise the viewport width,
    // less both document margins, and never below 0.
    double TextRight() const
    {
        return TextLeft() + std::max(0.0, FEditor.document()->textWidth() > 0 ? FEditor.document()->textWidth() - 2 * FEditor.document()->documentMargin()
                                                                              : FEditor.viewport()->width() - 2 * FEditor.document()->documentMargin());
    }

    // Draws a triangle 10 pixels wide with its point at x. The top one hangs from y 0 down to a
    // point at 8; the bottom ones rise from 25 to a point at 17.
    static void DrawMarker(QPainter& painter, double x, bool top)
    {
        QPainterPath path;
        if (top) {
            path.moveTo(x - 5, 0);
            path.lineTo(x + 5, 0);
            path.lineTo(x, 8);
        } else {
            path.moveTo(x - 5, 25);
            path.lineTo(x + 5, 25);
            path.lineTo(x, 17);
        }
        path.closeSubpath();
        painter.drawPath(path);
    }

    QTextEdit& FEditor;
    TMarker FDragging = TMarker::None;
};

// The children are stacked with no margins or spacing, and the editor takes all extra height
// (stretch 1). BuildToolBar runs after FEditor exists because its lambdas and connections use it.
TFormNotes::TFormNotes(TNotes& notes, QWidget* parent) : QWidget(parent), FNotes(notes)
{
    setObjectName(QStringLiteral("frmNotesEditor"));
    setWindowTitle(QStringLiteral("Notes"));
    FEditor = new QTextEdit(this);
    FEditor->setObjectName(QStringLiteral("Editor"));
    FEditor->setAcceptRichText(true);
    FEditor->setTabChangesFocus(false);
    FToolBar = new QToolBar(this);
    FToolBar->setObjectName(QStringLiteral("ToolBar"));
    FRuler = new TNotesRuler(*FEditor, this);
    FStatusBar = new QStatusBar(this);
    FStatusBar->setObjectName(QStringLiteral("StatusBar"));
    FStatusBar->setSizeGripEnabled(false);
    FPosition = new QLabel(FStatusBar);
    FPosition->setObjectName(QStringLiteral("lblPosition"));
    FStatusBar->addPermanentWidget(FPosition);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(FToolBar);
    layout->addWidget(FRuler);
    layout->addWidget(FEditor, 1);
    layout->addWidget(FStatusBar);
    BuildToolBar();

    // Cursor moves and format changes resync the tool bar; a change of the document's modified
    // flag only updates the status text.
    connect(FEditor, &QTextEdit::currentCharFormatChanged, this, [this] { UpdateControls(); });
    connect(FEditor, &QTextEdit::cursorPositionChanged, this, [this] {
        UpdateControls();
        UpdateStatus();
    });
    connect(FEditor->document(), &QTextDocument::modificationChanged, this, [this] { UpdateStatus(); });
    // These first calls fill the controls and the status before any editor signal arrives.
    UpdateControls();
    UpdateStatus();
    resize(640, 480);
}

TFormNotes::~TFormNotes()
{
    // Closed without the notes taking their text back: take it now, so it is not lost.
    if (FNotes.HasForm() && FNotes.Form() == this) FNotes.CloseNotesEditorForm();
}

void TFormNotes::BuildToolBar()
{
    // A hint "short|long": the short part is the tool tip, the long one goes to the status bar.
    auto addAction = [this](const QString& text, const QString& hint, const char* name, bool checkable) {
        QAction* action = FToolBar->addAction(text);
        action->setObjectName(QString::fromLatin1(name));
        // Without a '|' both sections are the whole hint, so the tool tip and the status tip show
        // the same text.
        action->setToolTip(hint.section(QLatin1Char('|'), 0, 0));
        action->setStatusTip(hint.section(QLatin1Char('|'), -1));
        action->setCheckable(checkable);
        return action;
    };

    // The group is exclusive, so checking one alignment unchecks the others. Left and right add
    // AlignAbsolute so they are not mirrored in a right-to-left layout.
    auto* alignment = new QActionGroup(this);
    FAlignLeft = addAction(QStringLiteral("Align Left"), QStringLiteral("Align Left"), "acAlignLeft", true);
    FAlignCenter = addAction(QStringLiteral("Align Center"), QStringLiteral("Align Center"), "acAlignCenter", true);
    FAlignRight = addAction(QStringLiteral("Align Right"), QStringLiteral("Align Right"), "acAlignRight", true);
    for (QAction* a : {FAlignLeft, FAlignCenter, FAlignRight}) alignment->addAction(a);
    connect(FAlignLeft, &QAction::triggered, this, [this] { FEditor->setAlignment(Qt::AlignLeft | Qt::AlignAbsolute); });
    connect(FAlignCenter, &QAction::triggered, this, [this] { FEditor->setAlignment(Qt::AlignHCenter); });
    connect(FAlignRight, &QAction::triggered, this, [this] { FEditor->setAlignment(Qt::AlignRight | Qt::AlignAbsolute); });
    FBullets = addAction(QStringLiteral("Bullets"), QStringLiteral("Bullets|Enter bullet mode"), "acBullets", true);
    // Checked: the paragraphs under the cursor become a disc list. Unchecked: the cursor's block
    // leaves its list and its indent steps are reset to 0. The edit block makes either case one
    // undo step.
    connect(FBullets, &QAction::triggered, this, [this](bool on) {
        QTextCursor cursor = FEditor->textCursor();
        cursor.beginEditBlock();
        if (on) {
            QTextListFormat format;
            format.setStyle(QTextListFormat::ListDisc);
            cursor.createList(format);
        } else if (QTextList* list = cursor.currentList()) {
            list->remove(cursor.block());
            QTextBlockFormat block = cursor.blockFormat();
            block.setIndent(0);
            cursor.setBlockFormat(block);
        }
        cursor.endEditBlock();
    });
    FToolBar->addSeparator();
    QAction* cutAction = addAction(QStringLiteral("Cut"), QStringLiteral("Cut selected text into clipboard"), "acCut", false);
    QAction* copyAction = addAction(QStringLiteral("Copy"), QStringLiteral("Copy selected text to clipboard"), "acCopy", false);
    QAction* pasteAction = addAction(QStringLiteral("Paste"), QStringLiteral("Paste contents of clipboard"), "acPaste", false);
    QAction* undoAction = addAction(QStringLiteral("Undo"), QStringLiteral("Undo the last action"), "acUndo", false);
    // Cut, copy and paste go through the form's own slots, so they act the same as when the host
    // calls them. Undo stays disabled until the editor reports something to undo.
    connect(cutAction, &QAction::triggered, this, &TFormNotes::cut);
    connect(copyAction, &QAction::triggered, this, &TFormNotes::copy);
    connect(pasteAction, &QAction::triggered, this, &TFormNotes::paste);
    connect(undoAction, &QAction::triggered, FEditor, &QTextEdit::undo);
    undoAction->setEnabled(false);
    connect(FEditor, &QTextEdit::undoAvailable, undoAction, &QAction::setEnabled);
    FToolBar->addSeparator();

    FFontName = new QFontComboBox(FToolBar);
    FFontName->setObjectName(QStringLiteral("cbFontName"));
    FFontName->setToolTip(QStringLiteral("Font"));
    FToolBar->addWidget(FFontName);
    // textActivated fires only on a user's choice, not on the setCurrentFont call in
    // UpdateControls.
    connect(FFontName, &QFontComboBox::textActivated, this, [this](const QString& family) {
        QTextCharFormat format;
        format.setFontFamilies(QStringList{family});
        MergeFormat(format);
    });
    FFontSize = new QSpinBox(FToolBar);
    FFontSize->setObjectName(QStringLiteral("edtFontSize"));
    FFontSize->setToolTip(QStringLiteral("Font size"));
    FFontSize->setRange(1, 400);
    FToolBar->addWidget(FFontSize);
    // valueChanged also fires when UpdateControls sets the value, so the FUpdating check comes
    // before any format is built.
    connect(FFontSize, &QSpinBox::valueChanged, this, [this](int size) {
        if (FUpdating) return;
        QTextCharFormat format;
        format.setFontPointSize(size);
        MergeFormat(format);
    });
    FToolBar->addSeparator();

    FBold = addAction(QStringLiteral("Bold"), QStringLiteral("Bold"), "acBold", true);
    FItalic = addAction(QStringLiteral("Italic"), QStringLiteral("Italic"), "acItalic", true);
    FUnderline = addAction(QStringLiteral("Underline"), QStringLiteral("Underline"), "acUnderline", true);
    FSuperscript = addAction(QStringLiteral("Superscript"), QStringLiteral("Superscript"), "acSuperscript", true);
    FSubscript = addAction(QStringLiteral("Subscript"), QStringLiteral("Subscript"), "acSubscript", true);
    // The usual word-processor keys. Bound to this window and its children,
    // so that with several notes windows open only the focused one reacts.
    const std::pair<QAction*, QKeySequence> keys[] = {
        {FBold, QKeySequence(Qt::CTRL | Qt::Key_B)},
        {FItalic, QKeySequence(Qt::CTRL | Qt::Key_I)},
        {FUnderline, QKeySequence(Qt::CTRL | Qt::Key_U)},
    };
    // Adding the action to the form itself is what makes its shortcut live in the form; the tool
    // bar still shows the button.
    for (const auto& [action, key] : keys) {
        action->setShortcut(key);
        action->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        QWidget::addAction(action);
    }
    // The three style buttons show their own label in the style they apply.
    QFont boldFont = font();
    boldFont.setBold(true);
    FBold->setFont(boldFont);
    QFont italicFont = font();
    italicFont.setItalic(true);
    FItalic->setFont(italicFont);
    QFont underlineFont = font();
    underlineFont.setUnderline(true);
    FUnderline->setFont(underlineFont);
    connect(FBold, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        // Unchecking sets normal weight, not whatever weight the text had before.
        format.setFontWeight(on ? QFont::Bold : QFont::Normal);
        MergeFormat(format);
    });
    connect(FItalic, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontItalic(on);
        MergeFormat(format);
    });
    connect(FUnderline, &QAction::triggered, this, [this](bool on) {
        QTextCharFormat format;
        format.setFontUnderline(on);
        MergeFormat(format);
    });
    connect(FSuperscript, &QAction::triggered, this, [this](bool on) { SetScript(QTextCharFormat::AlignSuperScript, on); });
    connect(FSubscript, &QAction::triggered, this, [this](bool on) { SetScript(QTextCharFormat::AlignSubScript, on); });

    auto* offsetLabel = new QLabel(QStringLiteral(" Sub/superscript offset "), FToolBar);
    FToolBar->addWidget(offsetLabel);
    FScriptOffset = new QSpinBox(FToolBar);
    FScriptOffset->setObjectName(QStringLiteral("edtScriptOffset"));
    FScriptOffset->setToolTip(QStringLiteral("Sub/superscript offset"));
    FScriptOffset->setStatusTip(QStringLiteral("Set offset for sub/superscript"));
    // The range is 0 to 100 points, 3 by default. Only SetScript reads it, so a change affects
    // runs formatted afterwards, not existing ones.
    FScriptOffset->setRange(0, 100);
    FScriptOffset->setValue(3);
    FToolBar->addWidget(FScriptOffset);
}

// Does nothing while UpdateControls runs, so copying the cursor's format into the controls never
// writes it back.
void TFormNotes::MergeFormat(const QTextCharFormat& format)
{
    if (FUpdating) return;
    // With a selection this formats the selection (one undo step), else what is typed next.
    FEditor->mergeCurrentCharFormat(format);
    // Focus returns to the editor after a tool bar click, so typing continues there.
    FEditor->setFocus();
}

// The offset is stored in signed half points: with an offset of 3, a superscript gets +6 and a
// subscript -6. Switching off sets normal alignment and offset 0. The second property is set to
// false to mark a real script format rather than an offset alone. UpdateControls then refreshes
// both script buttons, which are not in an exclusive group: turning subscript on replaces a
// superscript and unchecks that button.
void TFormNotes::SetScript(int alignment, bool on)
{
    QTextCharFormat format;
    format.setVerticalAlignment(on ? static_cast<QTextCharFormat::VerticalAlignment>(alignment) : QTextCharFormat::AlignNormal);
    const int halfPoints = 2 * FScriptOffset->value();
    format.setProperty(kRtfOffsetProperty, on ? (alignment == QTextCharFormat::AlignSuperScript ? halfPoints : -halfPoints) : 0);
    format.setProperty(kRtfOffsetProperty + 1, false);
    MergeFormat(format);
    UpdateControls();
}

int TFormNotes::ScriptOffset() const { return FScriptOffset->value(); }
// setValue keeps the value within the spin box range of 0 to 100.
void TFormNotes::SetScriptOffset(int points) { FScriptOffset->setValue(points); }

void TFormNotes::UpdateControls()
{
    // FUpdating stays set for the whole method, so signals raised while setting the controls do
    // not change the text.
    FUpdating = true;
    const QTextCharFormat format = FEditor->currentCharFormat();
    const QFont font = format.font();
    FFontName->setCurrentFont(font);
    // A format with no point size (pointSizeF not above 0) shows the editor's own font size. Sizes
    // are rounded, so 10.5 shows as 11.
    FFontSize->setValue(static_cast<int>(std::lround(font.pointSizeF() > 0 ? font.pointSizeF() : FEditor->font().pointSizeF())));
    FBold->setChecked(font.bold());
    FItalic->setChecked(font.italic());
    FUnderline->setChecked(font.underline());
    FSuperscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSuperScript);
    FSubscript->setChecked(format.verticalAlignment() == QTextCharFormat::AlignSubScript);
    const Qt::Alignment alignment = FEditor->alignment();
    // Centre is tested first, then right; anything else, justified text included, checks the left
    // button.
    if (alignment & Qt::AlignHCenter) FAlignCenter->setChecked(true);
    else if (alignment & Qt::AlignRight) FAlignRight->setChecked(true);
    else FAlignLeft->setChecked(true);
    FBullets->setChecked(FEditor->textCursor().currentList() != nullptr);
    FRuler->Refresh();
    FUpdating = false;
}

bool TFormNotes::event(QEvent* event)
{
    // A plain widget has no main window to show the tool bar's long hints.
    if (event->type() == QEvent::StatusTip) {
        FStatusBar->showMessage(static_cast<QStatusTipEvent*>(event)->tip());
        return true;
    }
    return QWidget::event(event);
}

void TFormNotes::UpdateStatus()
{
    const QTextCursor cursor = FEditor->textCursor();
    // The line is the block number and the column the position within the block, both counted from
    // 1.
    QString text = QStringLiteral("Line: %1   Col: %2").arg(cursor.blockNumber() + 1).arg(cursor.positionInBlock() + 1);
    if (FEditor->document()->isModified()) text += QStringLiteral("   Modified");
    FPosition->setText(text);
}

std::vector<std::string> TFormNotes::Lines() const
{
    // An empty document yields no lines at all, rather than the RTF of an empty text.
    if (FEditor->document()->isEmpty()) return {};
    return WriteRtfLines(TextDocumentToRtf(*FEditor->document()));
}

// Loading does not count as an edit. The modified flag is restored to its previous value, and undo
// is off during the load, so the load is not an undoable step. The old text is replaced, since
// RtfToTextDocument clears the document first.
void TFormNotes::SetLines(const std::vector<std::string>& lines)
{
    QTextDocument& document = *FEditor->document();
    const bool modified = document.isModified();
    document.setUndoRedoEnabled(false);
    RtfToTextDocument(ReadRtfLines(lines), document);
    document.setUndoRedoEnabled(true);
    document.setModified(modified);
    // The cursor starts at the top, so the controls and the ruler show the first paragraph.
    FEditor->moveCursor(QTextCursor::Start);
    UpdateControls();
    UpdateStatus();
}

bool TFormNotes::Modified() const { return FEditor->document()->isModified(); }
void TFormNotes::SetModified(bool value) { FEditor->document()->setModified(value); }

// The host releases the window itself.
void TFormNotes::Release() {}

void TFormNotes::cut() { FEditor->cut(); }
void TFormNotes::copy() { FEditor->copy(); }
void TFormNotes::paste() { FEditor->paste(); }
void TFormNotes::clear() { FEditor->textCursor().removeSelectedText(); }
void TFormNotes::selectAll() { FEditor->selectAll(); }

// Print and preview both render the editor's current document, unsaved edits included, and pass on
// the window title.
void TFormNotes::Print() { PrintWithDialog(this, windowTitle(), PaintTextDocument(*FEditor->document())); }

void TFormNotes::PrintPreview() { ShowPrintPreviewDialog(this, windowTitle(), PaintTextDocument(*FEditor->document())); }

}  // namespace kelvix::ui
