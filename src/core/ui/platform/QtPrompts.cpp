/*
 * Shows the program's message boxes and file dialogs through Qt, parented to a given window or
 * else to the active one. Filter strings arrive as alternating name and pattern fields separated
 * by "|". They are turned into Qt's "Name (patterns)" filters, and the 1-based filter index is
 * carried across in both directions. Message buttons and results are mapped to the program's own
 * enumerations.
 */
#include "core/ui/platform/QtPrompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QMessageBox>
#include <QRegularExpression>

namespace kelvix::ui {

namespace {

QString Q(const std::string& text)
{
    return QString::fromStdString(text);
}

QMessageBox::Icon IconOf(TMessageKind kind)
{
    switch (kind) {
        case TMessageKind::Error:
            return QMessageBox::Critical;
        case TMessageKind::Warning:
            return QMessageBox::Warning;
        case TMessageKind::Information:
            return QMessageBox::Information;
        case TMessageKind::Confirmation:
            return QMessageBox::Question;
    }
    // Reached only for a value outside the listed kinds.
    return QMessageBox::NoIcon;
}

QString TitleOf(TMessageKind kind)
{
    switch (kind) {
        case TMessageKind::Error:
            return QStringLiteral("Error");
        case TMessageKind::Warning:
            return QStringLiteral("Warning");
        case TMessageKind::Information:
            return QStringLiteral("Information");
        case TMessageKind::Confirmation:
            return QStringLiteral("Confirm");
    }
    // Reached only for a value outside the listed kinds.
    return QApplication::applicationName();
}

QString JoinPatterns(const QString& patterns)
{
    QStringList list;
    // Splits on ";" and drops blank entries, so "*.txt; *.csv;" becomes "*.txt *.csv".
    for (const QString& pattern : patterns.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        if (!pattern.trimmed().isEmpty()) list << pattern.trimmed();
    }
    return list.join(QLatin1Char(' '));
}

struct TDialogSetup {
    QStringList Filters;
    QString Selected;
    QString Directory;
};

TDialogSetup Setup(const TFileDialogOptions& options)
{
    TDialogSetup setup;
    setup.Filters = FilterPairsToQtList(options.Filter);
    if (!setup.Filters.isEmpty()) {
        // The index is 1-based, so 0 or a value past the list falls back to the first filter.
        const int index = options.FilterIndex >= 1 && options.FilterIndex <= setup.Filters.size() ? options.FilterIndex : 1;
        setup.Selected = setup.Filters.at(index - 1);
    }
    QString dir = Q(options.InitialDir);
    // A file name is appended to the folder, so the dialog opens there with the name filled in.
    // Without a folder, the name alone is used.
    if (!options.FileName.empty()) dir = dir.isEmpty() ? Q(options.FileName) : dir + QLatin1Char('/') + Q(options.FileName);
    setup.Directory = dir;
    return setup;
}

}  // namespace

QStringList FilterPairsToQtList(const std::string& pairs)
{
    QStringList result;
    const QStringList parts = Q(pairs).split(QLatin1Char('|'));
    // Works on pairs, so a trailing name without a pattern field is dropped.
    for (int i = 0; i + 1 < parts.size(); i += 2) {
        QString name = parts.at(i).trimmed();
        const QString patterns = JoinPatterns(parts.at(i + 1));
        // Qt reads the patterns from the last brackets of a filter; a name
        // that shows its own (possibly fewer) patterns would hide the real
        // ones, so its bracket text goes and the real patterns follow.
        static const QRegularExpression trailingBrackets(QStringLiteral("\\s*\\([^()]*\\)\\s*$"));
        name.remove(trailingBrackets);
        // For example, "Text (*.txt)|*.txt;*.log" gives "Text (*.txt *.log)".
        result << QStringLiteral("%1 (%2)").arg(name, patterns);
    }
    return result;
}

QString FilterPairsToQt(const std::string& pairs)
{
    return FilterPairsToQtList(pairs).join(QStringLiteral(";;"));
}

int QtFilterIndex(const QStringList& filters, const QString& selected)
{
    const int i = filters.indexOf(selected);
    // Maps back to the 1-based index, and a filter not in the list counts as the first.
    return i < 0 ? 1 : i + 1;
}

QWidget* TQtPrompts::Parent() const
{
    return FParent ? FParent : QApplication::activeWindow();
}

TModalResult TQtPrompts::ShowMessage(TMessageKind kind, const std::string& text, TMessageButtons buttons)
{
    // The box starts with no buttons, and the switch sets them from the requested set.
    QMessageBox box(IconOf(kind), TitleOf(kind), Q(text), QMessageBox::NoButton, Parent());
    switch (buttons) {
        case TMessageButtons::Ok:
            box.setStandardButtons(QMessageBox::Ok);
            break;
        case TMessageButtons::YesNo:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            break;
        case TMessageButtons::YesNoCancel:
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
            break;
        case TMessageButtons::OkCancel:
            box.setStandardButtons(QMessageBox::Ok | QMessageBox::Cancel);
            break;
    }
    switch (box.exec()) {
        case QMessageBox::Ok:
            return TModalResult::Ok;
        case QMessageBox::Yes:
            return TModalResult::Yes;
        case QMessageBox::No:
            return TModalResult::No;
        default:
            // Escape or the window's close button on a Yes/No box.
            return buttons == TMessageButtons::YesNo ? TModalResult::No : TModalResult::Cancel;
    }
}

bool TQtPrompts::OpenFileDialog(const TFileDialogOptions& options, TFileDialogResult& result)
{
    const TDialogSetup setup = Setup(options);
    QFileDialog dialog(Parent(), Q(options.Title), setup.Directory, setup.Filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    // With multi-select, several existing files can be chosen; otherwise exactly one.
    dialog.setFileMode(options.MultiSelect ? QFileDialog::ExistingFiles : QFileDialog::ExistingFile);
    if (!setup.Selected.isEmpty()) dialog.selectNameFilter(setup.Selected);
    if (dialog.exec() != QDialog::Accepted) return false;
    // The result is cleared only after acceptance, so a cancelled dialog leaves it as it was.
    result.FileNames.clear();
    for (const QString& file : dialog.selectedFiles()) result.FileNames.push_back(file.toStdString());
    result.FilterIndex = QtFilterIndex(setup.Filters, dialog.selectedNameFilter());
    // Returns false also when the dialog was accepted with no files.
    return !result.FileNames.empty();
}

bool TQtPrompts::SaveFileDialog(const TFileDialogOptions& options, TFileDialogResult& result)
{
    const TDialogSetup setup = Setup(options);
    QFileDialog dialog(Parent(), Q(options.Title), setup.Directory, setup.Filters.join(QStringLiteral(";;")));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    // Qt adds this suffix when the typed name has none.
    if (!options.DefaultExt.empty()) dialog.setDefaultSuffix(Q(options.DefaultExt));
    // Qt asks before overwriting by default; the question is turned off only when not requested.
    if (!options.OverwritePrompt) dialog.setOption(QFileDialog::DontConfirmOverwrite);
    if (!setup.Selected.isEmpty()) dialog.selectNameFilter(setup.Selected);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return false;
    // Only the first selected name is kept.
    result.FileNames = {dialog.selectedFiles().constFirst().toStdString()};
    result.FilterIndex = QtFilterIndex(setup.Filters, dialog.selectedNameFilter());
    return true;
}

void TQtPrompts::Beep()
{
    QApplication::beep();
}

}  // namespace kelvix::ui
