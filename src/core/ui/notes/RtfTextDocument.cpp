/*
 * Converts between the RTF model (paragraphs of formatted runs, lengths in twips, sizes in half
 * points) and a QTextDocument, in both directions. RtfToTextDocument rebuilds the document
 * paragraph by paragraph and groups consecutive bullet paragraphs into one list. TextDocumentToRtf
 * walks blocks and fragments back into paragraphs and runs. Lengths convert at 15 twips per pixel.
 * Two custom character properties carry the script offset: the first holds the signed offset in
 * half points, the second marks a run raised by its offset alone, which loads as raised but saves
 * without a script format.
 */
#include "core/ui/notes/RtfTextDocument.h"

#include <cmath>

#include <QTextBlock>
#include <QTextCursor>
#include <QTextList>

namespace kelvix::ui {

namespace {

// Left, and any value not listed, maps to AlignLeft.
Qt::Alignment ToQt(TRtfAlignment Alignment)
{
    switch (Alignment) {
        case TRtfAlignment::Center:
            return Qt::AlignHCenter;
        case TRtfAlignment::Right:
            return Qt::AlignRight;
        case TRtfAlignment::Justify:
            return Qt::AlignJustify;
        case TRtfAlignment::Left:
            break;
    }
    return Qt::AlignLeft;
}

TRtfAlignment FromQt(Qt::Alignment Alignment)
{
    // The bits are tested in the order centre, right, justify; a left or empty alignment gives
    // Left.
    if (Alignment & Qt::AlignHCenter) return TRtfAlignment::Center;
    if (Alignment & Qt::AlignRight) return TRtfAlignment::Right;
    if (Alignment & Qt::AlignJustify) return TRtfAlignment::Justify;
    return TRtfAlignment::Left;
}

QTextBlockFormat BlockFormat(const TRtfParagraph& Paragraph)
{
    QTextBlockFormat format;
    format.setAlignment(ToQt(Paragraph.Alignment));
    format.setLeftMargin(TwipsToPixels(Paragraph.LeftIndent));
    format.setRightMargin(TwipsToPixels(Paragraph.RightIndent));
    format.setTextIndent(TwipsToPixels(Paragraph.FirstIndent));
    return format;
}

// Font name and size are set only when present, so otherwise the run takes the document's
// defaults. Size is in half points, so 24 gives 12 pt. Bold, italic and underline are always set,
// false included.
QTextCharFormat CharFormat(const TRtfCharFormat& Rtf)
{
    QTextCharFormat format;
    if (!Rtf.FontName.empty()) format.setFontFamilies(QStringList{QString::fromStdString(Rtf.FontName)});
    if (Rtf.FontSize > 0) format.setFontPointSize(Rtf.FontSize / 2.0);
    format.setFontWeight(Rtf.Bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(Rtf.Italic);
    format.setFontUnderline(Rtf.Underline);
    switch (Rtf.Script) {
        case TRtfScript::Superscript:
            format.setVerticalAlignment(QTextCharFormat::AlignSuperScript);
            break;
        case TRtfScript::Subscript:
            format.setVerticalAlignment(QTextCharFormat::AlignSubScript);
            break;
        case TRtfScript::Normal:
            break;
    }
    if (Rtf.Offset != 0) {
        format.setProperty(kRtfOffsetProperty, Rtf.Offset);
        // A raised or lowered run without a script format is shown raised or lowered all the same.
        if (Rtf.Script == TRtfScript::Normal) {
            format.setVerticalAlignment(Rtf.Offset > 0 ? QTextCharFormat::AlignSuperScript : QTextCharFormat::AlignSubScript);
            format.setProperty(kRtfOffsetProperty + 1, true);
        }
    }
    // An automatic colour leaves the foreground unset, so the default text colour applies.
    if (!Rtf.Color.Auto) format.setForeground(QColor(Rtf.Color.Red, Rtf.Color.Green, Rtf.Color.Blue));
    return format;
}

// Font name and size come only from properties set on the format itself, so inherited values are
// not written. The size is doubled and rounded, so 10.5 pt gives 21. Weights from DemiBold up
// count as bold. A missing offset property reads as 0.
TRtfCharFormat FromQt(const QTextCharFormat& Format)
{
    TRtfCharFormat rtf;
    if (Format.hasProperty(QTextFormat::FontFamilies)) {
        const QStringList families = Format.fontFamilies().toStringList();
        if (!families.isEmpty()) rtf.FontName = families.front().toStdString();
    }
    if (Format.hasProperty(QTextFormat::FontPointSize)) rtf.FontSize = static_cast<int>(std::lround(Format.fontPointSize() * 2));
    rtf.Bold = Format.fontWeight() >= QFont::DemiBold;
    rtf.Italic = Format.fontItalic();
    rtf.Underline = Format.fontUnderline();
    rtf.Offset = Format.property(kRtfOffsetProperty).toInt();
    // When the offset-only flag is set, the vertical alignment is not saved as a script, so such a
    // run stays offset-only across a save and a reload.
    if (!Format.property(kRtfOffsetProperty + 1).toBool()) {
        if (Format.verticalAlignment() == QTextCharFormat::AlignSuperScript) rtf.Script = TRtfScript::Superscript;
        if (Format.verticalAlignment() == QTextCharFormat::AlignSubScript) rtf.Script = TRtfScript::Subscript;
    }
    if (Format.hasProperty(QTextFormat::ForegroundBrush) && Format.foreground().style() != Qt::NoBrush) {
        const QColor color = Format.foreground().color();
        rtf.Color = TRtfColor::Rgb(static_cast<std::uint8_t>(color.red()), static_cast<std::uint8_t>(color.green()),
                                   static_cast<std::uint8_t>(color.blue()));
    }
    return rtf;
}

// A line break inside a run becomes a line separator, because a '\n' passed to insertText would
// start a new block.
QString RunText(const std::string& Text)
{
    QString text = QString::fromStdString(Text);
    text.replace(QLatin1Char('\n'), QChar(QChar::LineSeparator));
    return text;
}

}  // namespace

// At 15 twips per pixel, which is 96 pixels per inch, 720 twips are 48 pixels. PixelsToTwips
// rounds to the nearest twip.
double TwipsToPixels(int Twips) { return Twips / 15.0; }
int PixelsToTwips(double Pixels) { return static_cast<int>(std::lround(Pixels * 15)); }

// Replaces the whole document in one edit block. The first paragraph reuses the single block that
// a cleared document keeps, so no empty block comes before the text. An empty model leaves just
// that one empty block.
void RtfToTextDocument(const TRtfDocument& Rtf, QTextDocument& Document)
{
    Document.clear();
    QTextCursor cursor(&Document);
    cursor.beginEditBlock();
    QTextList* list = nullptr;
    bool first = true;
    for (const TRtfParagraph& paragraph : Rtf.Paragraphs) {
        // The block's character format is taken from its first run, so an empty paragraph keeps
        // the format it was saved with.
        const QTextCharFormat blockChars = paragraph.Runs.empty() ? QTextCharFormat() : CharFormat(paragraph.Runs.front().Format);
        if (first) {
            cursor.setBlockFormat(BlockFormat(paragraph));
            cursor.setBlockCharFormat(blockChars);
        } else {
            cursor.insertBlock(BlockFormat(paragraph), blockChars);
        }
        first = false;
        // Consecutive bullet paragraphs share one list. A plain paragraph resets list, so the next
        // bullet starts a new list. The list format has indent 0, so the list itself adds no
        // indent steps.
        if (paragraph.Bullet) {
            if (list != nullptr) {
                list->add(cursor.block());
            } else {
                QTextListFormat listFormat;
                listFormat.setStyle(QTextListFormat::ListDisc);
                listFormat.setIndent(0);
                list = cursor.createList(listFormat);
            }
            // The list must not move the paragraph's own indents; merging keeps the block in the list.
            cursor.mergeBlockFormat(BlockFormat(paragraph));
        } else {
            list = nullptr;
        }
        for (const TRtfRun& run : paragraph.Runs) cursor.insertText(RunText(run.Text), CharFormat(run.Format));
    }
    cursor.endEditBlock();
}

// Each block becomes one paragraph and each fragment one run. Line separators turn back into '\n'
// and non-breaking spaces into plain spaces.
TRtfDocument TextDocumentToRtf(const QTextDocument& Document)
{
    TRtfDocument rtf;
    for (QTextBlock block = Document.begin(); block.isValid(); block = block.next()) {
        TRtfParagraph paragraph;
        const QTextBlockFormat format = block.blockFormat();
        paragraph.Alignment = FromQt(format.alignment());
        // Indent steps of the block and of its list count as left indent: the model knows only twips.
        int steps = format.indent();
        if (const QTextList* list = block.textList()) steps += list->format().indent();
        // Example: left margin 0, block indent 0 and a list of indent 1 with an indent width of 40
        // pixels give 40 pixels, which is 600 twips.
        paragraph.LeftIndent = PixelsToTwips(format.leftMargin() + steps * Document.indentWidth());
        paragraph.RightIndent = PixelsToTwips(format.rightMargin());
        paragraph.FirstIndent = PixelsToTwips(format.textIndent());
        // A paragraph counts as a bullet whenever its block is in any list, whatever the list's
        // style.
        paragraph.Bullet = block.textList() != nullptr;
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid()) continue;
            QString text = fragment.text();
            text.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
            text.replace(QChar(QChar::Nbsp), QLatin1Char(' '));
            paragraph.Runs.push_back({text.toStdString(), FromQt(fragment.charFormat())});
        }
        // An empty paragraph keeps its character format (what is typed next).
        if (paragraph.Runs.empty()) paragraph.Runs.push_back({std::string(), FromQt(block.charFormat())});
        rtf.Paragraphs.push_back(std::move(paragraph));
    }
    NormalizeRtfDocument(rtf);
    return rtf;
}

}  // namespace kelvix::ui
