#pragma once
// What the editing commands share: operations run through a document's
// undo stack with their messages turned into the command's error, row and
// column arguments read against a document, and the result saved.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/base/PromptService.h"

namespace kelvix {
class TGridData;
class TOperation;
class TUndo;
}  // namespace kelvix

namespace kelvix::cli {

class TArgs;

// Installed for the life of a command: messages of an operation become the
// command's error; there is nobody to answer a question.
class TCommandPrompts : public IPromptService {
public:
    TCommandPrompts();
    ~TCommandPrompts() override;
    TCommandPrompts(const TCommandPrompts&) = delete;
    TCommandPrompts& operator=(const TCommandPrompts&) = delete;

    TModalResult ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons) override;
    bool OpenFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    bool SaveFileDialog(const TFileDialogOptions&, TFileDialogResult&) override { return false; }
    void Beep() override {}

    std::vector<std::string> Errors;

private:
    IPromptService* FPrevious;
};

// Runs the operation through the stack; raises the first error it reported.
// Returns whether the stack kept it (false: it changed nothing).
bool RunOperation(TUndo& Undo, std::unique_ptr<TOperation> Operation, TCommandPrompts& Prompts);

// "FIRST:LAST" as rows of the document as the data window numbers them
// (1-based, inclusive); raises Exception naming Option when it is not a
// range within the document.
std::pair<std::int32_t, std::int32_t> ReadRowRange(const TGridData& Doc, const std::string& Text, const std::string& Option);

// "FROM:TO" as two numbers, FROM <= TO; raises Exception naming Option.
std::pair<double, double> ReadNumberRange(const std::string& Text, const std::string& Option);

// Columns given by number (1-based) or by name (exact, else ignoring letter
// case); each text may list several, separated by commas. Raises Exception
// for a column the document does not have.
std::vector<std::int32_t> ReadColumns(const TGridData& Doc, const std::vector<std::string>& Texts);
// The same with the command's own way of finding a column (0: none) and of
// refusing a text that names none (it must throw).
using TColumnFinder = std::function<std::int32_t(const TGridData& Doc, const std::string& Text)>;
std::vector<std::int32_t> ReadColumns(const TGridData& Doc, const std::vector<std::string>& Texts, const TColumnFinder& Find,
                                      const std::function<void(const std::string& Text)>& Unknown);

// The output file of an editing command: -o OUT, a data file (.ktd).
std::string OutputDataFile(const TArgs& Args, const std::string& Command);

// Saves the document as the data file OutFile (the text form when Text).
void SaveDataFile(TGridData& Doc, const std::string& OutFile, bool Text, const TCommandPrompts& Prompts);

}  // namespace kelvix::cli
