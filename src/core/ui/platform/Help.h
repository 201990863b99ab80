#pragma once
// Help by context number. Windows and dialogs call ShowHelp with their
// context; the program installs the handler that maps contexts to pages of
// its help collection. Without a handler nothing happens.

#include <functional>

namespace kelvix::ui {

// Help contexts of the program's windows.
namespace HelpContext {
inline constexpr int Contents = 0;
inline constexpr int MainWindow = 100000;
inline constexpr int DataWindow = 200000;
inline constexpr int RowOffset = 205000;
inline constexpr int ColumnOffset = 205100;
inline constexpr int CreateSeries = 205200;
inline constexpr int CountDialog = 205300;
inline constexpr int FormulaWindow = 206000;
inline constexpr int Notes = 207000;
inline constexpr int PrintPreview = 208000;
inline constexpr int FileManager = 209000;
inline constexpr int ForeignImport = 209100;
inline constexpr int Preferences = 300000;
inline constexpr int Export = 1000010;
}  // namespace HelpContext

void ShowHelp(int context);
// Replaces the handler (an empty function removes it); returns the previous one.
std::function<void(int context)> SetHelpHandler(std::function<void(int context)> handler);

}  // namespace kelvix::ui
