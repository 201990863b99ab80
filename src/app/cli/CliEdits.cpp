/*
 * Gives the editing commands their shared pieces: a prompt service that collects error messages, a
 * wrapper that runs an operation on an undo stack and turns any new error into an exception,
 * parsers for row ranges, number ranges and column lists, and the naming and saving of the output
 * data file. A TCommandPrompts must be alive while RunOperation or SaveDataFile runs, because both
 * read the messages it collected. The parsers check every argument against the document before
 * anything changes it.
 */
#include "app/cli/CliEdits.h"

#include <cmath>
#include <filesystem>

#include "app/cli/CliArgs.h"
#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/NumberText.h"
#include "core/document/GridData.h"
#include "core/undo/Undo.h"

namespace kelvix::cli {

// Keeps the service that was installed before so the destructor can put it back; instances must
// therefore end in the reverse order of their creation.
TCommandPrompts::TCommandPrompts() : FPrevious(&Prompts())
{
    SetPrompts(this);
}

TCommandPrompts::~TCommandPrompts()
{
    SetPrompts(FPrevious);
}

TModalResult TCommandPrompts::ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons)
{
    if (kind == TMessageKind::Error) Errors.push_back(text);
    // Nobody can answer, so every question gets Cancel and only a plain Ok message gets Ok.
    return buttons == TMessageButtons::Ok ? TModalResult::Ok : TModalResult::Cancel;
}

bool RunOperation(TUndo& Undo, std::unique_ptr<TOperation> Operation, TCommandPrompts& Prompts)
{
    // Only errors added during this operation count: index before is the first new one, so errors
    // collected earlier in the same command are not raised again.
    const std::size_t before = Prompts.Errors.size();
    const bool kept = Undo.AddOperation(std::move(Operation));
    if (Prompts.Errors.size() > before) throw Exception(Prompts.Errors[before]);
    return kept;
}

namespace {

bool SplitRange(const std::string& Text, std::string& First, std::string& Last)
{
    // Only the first colon splits; anything after it, further colons included, stays in Last and
    // must still parse as a number.
    const std::size_t colon = Text.find(':');
    if (colon == std::string::npos) return false;
    First = TrimText(Text.substr(0, colon));
    Last = TrimText(Text.substr(colon + 1));
    return true;
}

}  // namespace

std::pair<std::int32_t, std::int32_t> ReadRowRange(const TGridData& Doc, const std::string& Text, const std::string& Option)
{
    std::string a;
    std::string b;
    std::int32_t first = 0;
    std::int32_t last = 0;
    if (!SplitRange(Text, a, b) || !TryStrToInt(a, first) || !TryStrToInt(b, last)) {
        throw Exception(Option + " needs FIRST:LAST, as in 5:10, not \"" + Text + "\"");
    }
    const std::int32_t rows = Doc.GridRowCount();
    // With 20 rows, "5:10" and "7:7" pass, while "0:3", "12:8" and "5:25" throw; a document with
    // no rows refuses every range.
    if (first < 1 || last < first || last > rows) {
        throw Exception(Option + " " + Text + " is not a range of rows within 1:" + std::to_string(rows) + " with FIRST <= LAST");
    }
    return {first, last};
}

std::pair<double, double> ReadNumberRange(const std::string& Text, const std::string& Option)
{
    std::string a;
    std::string b;
    double from = 0;
    double to = 0;
    // A text that parses but is not finite, such as an infinity, is refused as well; the decimal
    // separator is always '.'.
    if (!SplitRange(Text, a, b) || !TryStrToFloat(a, from, '.') || !TryStrToFloat(b, to, '.') || !std::isfinite(from) ||
        !std::isfinite(to)) {
        throw Exception(Option + " needs FROM:TO, as in 2.5:10, not \"" + Text + "\"");
    }
    // Equal ends are allowed, so "3:3" gives the single value 3.
    if (to < from) throw Exception(Option + " " + Text + " has FROM after TO");
    return {from, to};
}

namespace {

// Text made only of digits is always a column number, and one outside 1 to ColCount throws here
// instead of returning 0, so a column named "3" cannot be chosen by name. Other text tries an
// exact name over all columns before a case-insensitive one, so an exact match wins over an
// earlier column that differs only in case. Returns 0 when no name matches.
std::int32_t FindColumn(const TGridData& Doc, const std::string& Text)
{
    std::int32_t number = 0;
    if (!Text.empty() && Text.find_first_not_of("0123456789") == std::string::npos && TryStrToInt(Text, number)) {
        if (number >= 1 && number <= Doc.ColCount()) return number;
        throw Exception("there is no column " + Text + "; the document has columns 1 to " + std::to_string(Doc.ColCount()));
    }
    for (std::int32_t c = 1; c <= Doc.ColCount(); ++c) {
        if (Doc.GetColName(c) == Text) return c;
    }
    for (std::int32_t c = 1; c <= Doc.ColCount(); ++c) {
        if (SameText(Doc.GetColName(c), Text)) return c;
    }
    return 0;
}

}  // namespace

std::vector<std::int32_t> ReadColumns(const TGridData& Doc, const std::vector<std::string>& Texts)
{
    // Unknown throws, so this overload never puts column 0 in the result.
    return ReadColumns(Doc, Texts, FindColumn, [](const std::string& Text) { throw Exception("there is no column named \"" + Text + "\""); });
}

std::vector<std::int32_t> ReadColumns(const TGridData& Doc, const std::vector<std::string>& Texts, const TColumnFinder& Find,
                                      const std::function<void(const std::string& Text)>& Unknown)
{
    std::vector<std::int32_t> cols;
    // Keeps the first position of each column and drops repeats: "2,1,2" gives {2, 1}.
    auto add = [&cols](std::int32_t c) {
        for (const std::int32_t k : cols) {
            if (k == c) return;
        }
        cols.push_back(c);
    };
    for (const std::string& text : Texts) {
        // A name may itself hold a comma.
        if (const std::int32_t whole = Find(Doc, TrimText(text))) {
            add(whole);
            continue;
        }
        std::size_t start = 0;
        // Running until start passes the end makes the text after the last comma an item too;
        // empty items from "1,,2" or a trailing comma are skipped.
        while (start <= text.size()) {
            std::size_t comma = text.find(',', start);
            if (comma == std::string::npos) comma = text.size();
            const std::string item = TrimText(text.substr(start, comma - start));
            if (!item.empty()) {
                const std::int32_t c = Find(Doc, item);
                if (c == 0) Unknown(item);
                add(c);
            }
            start = comma + 1;
        }
    }
    return cols;
}

std::string OutputDataFile(const TArgs& Args, const std::string& Command)
{
    const auto out = Args.Value("--output");
    // A missing or wrong output file is a usage error, not a failure of the command.
    if (!out) throw EUsage(Command + " needs an output file: -o OUT.ktd");
    // The extension is compared ignoring letter case, so OUT.KTD is accepted.
    if (!SameText(ExtractFileExt(*out), ".ktd")) throw EUsage("the output file must end in .ktd");
    return *out;
}

void SaveDataFile(TGridData& Doc, const std::string& OutFile, bool Text, const TCommandPrompts& Prompts)
{
    // The document takes the absolute path, so a relative OUT is resolved against the current
    // directory at the moment of saving.
    Doc.SetFileName(std::filesystem::absolute(OutFile).string());
    // Version 1 is the text form and 2 the binary one; SaveData is given the same version.
    Doc.SetFileFormat({TKFileType::kftKelvixData, Text ? 1 : 2});
    if (!Doc.SaveData(nullptr, Doc.FileFormat().Version)) {
        // The last message collected is preferred over the generic one, since it is the one the
        // save most recently reported.
        throw Exception(Prompts.Errors.empty() ? "Could not save file \"" + OutFile + "\"" : Prompts.Errors.back());
    }
}

}  // namespace kelvix::cli
