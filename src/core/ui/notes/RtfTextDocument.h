#pragma once
// Our rich-text model to and from a QTextDocument: paragraphs with their
// alignment, indents and bullets; runs with font, size, bold, italic,
// underline, sub/superscript with its offset, and colour.

#include <QTextDocument>

#include "core/notes/RtfDocument.h"

namespace kelvix::ui {

// The raise (> 0) or drop (< 0) of a sub/superscript run in half-points,
// kept on the character format for the way back.
inline constexpr int kRtfOffsetProperty = 0x100001;

// Replaces the document's content.
void RtfToTextDocument(const kelvix::TRtfDocument& Rtf, QTextDocument& Document);
kelvix::TRtfDocument TextDocumentToRtf(const QTextDocument& Document);

// Indents: the model counts twips, the document pixels at 96 per inch.
double TwipsToPixels(int Twips);
int PixelsToTwips(double Pixels);

}  // namespace kelvix::ui
