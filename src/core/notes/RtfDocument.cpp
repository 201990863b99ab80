/*
 * Helpers over the plain document values: comparing paragraph formats, testing for text,
 * normalising runs and extracting the plain text.
 */
#include "core/notes/RtfDocument.h"

#include <algorithm>

namespace kelvix {

bool TRtfParagraph::SameFormat(const TRtfParagraph& other) const
{
    return Alignment == other.Alignment && Bullet == other.Bullet && FirstIndent == other.FirstIndent && LeftIndent == other.LeftIndent &&
           RightIndent == other.RightIndent;
}

bool TRtfParagraph::IsEmpty() const
{
    // Also true for a paragraph with no runs at all.
    return std::ranges::all_of(Runs, [](const TRtfRun& run) { return run.Text.empty(); });
}

void NormalizeRtfDocument(TRtfDocument& document)
{
    for (TRtfParagraph& paragraph : document.Paragraphs) {
        std::vector<TRtfRun> runs;
        for (TRtfRun& run : paragraph.Runs) {
            if (run.Text.empty()) continue;
            // Example: runs "a" bold, "" plain, "b" bold become one bold run "ab", since the empty
            // run is dropped before the formats are compared.
            if (!runs.empty() && runs.back().Format == run.Format) {
                runs.back().Text += run.Text;
            } else {
                runs.push_back(std::move(run));
            }
        }
        paragraph.Runs = std::move(runs);
    }
}

std::string RtfPlainText(const TRtfDocument& document)
{
    std::string text;
    for (std::size_t i = 0; i < document.Paragraphs.size(); ++i) {
        // The '\n' goes only between paragraphs, so a single empty paragraph gives an empty
        // string.
        if (i > 0) text += '\n';
        for (const TRtfRun& run : document.Paragraphs[i].Runs) text += run.Text;
    }
    return text;
}

}  // namespace kelvix
