/*
 * Supplies the Qt colour and font pickers and a process-wide hook that lets another
 * IPlotEditorDialogs take their place. PlotEditorDialogs returns the installed object when one is
 * set, else one static Qt instance made on first use. SetPlotEditorDialogs swaps the hook and
 * returns the old one, so a caller can restore it later.
 */
#include "plot/ui/editors/PlotEditorDialogs.h"

#include <QColorDialog>
#include <QFontDialog>

#include "plot/ui/chart/QtChartCanvas.h"

namespace kelvix::ui {

namespace {

class TQtPlotEditorDialogs : public IPlotEditorDialogs {
public:
    bool PickColor(QWidget* Parent, TColor& Color) override
    {
        const QColor chosen = QColorDialog::getColor(ToQColor(Color), Parent, QStringLiteral("Color"));
        if (!chosen.isValid()) return false;
        Color = RGBColor(chosen.red(), chosen.green(), chosen.blue());
        return true;
    }

    bool PickFont(QWidget* Parent, TChartFont& Font) override
    {
        QFont initial(QString::fromStdString(Font.Name));
        // Qt wants a positive point size, so a stored size of 0 or less opens the dialog at 1
        // point.
        initial.setPointSize(std::max(Font.Size, 1));
        initial.setBold(Font.Bold);
        bool ok = false;
        const QFont chosen = QFontDialog::getFont(&ok, initial, Parent, QStringLiteral("Font"));
        if (!ok) return false;
        Font.Name = chosen.family().toStdString();
        // pointSize is -1 for a font sized in pixels; the old size is kept then.
        Font.Size = chosen.pointSize() > 0 ? chosen.pointSize() : Font.Size;
        Font.Bold = chosen.bold();
        return true;
    }
};

TQtPlotEditorDialogs& QtDialogs()
{
    static TQtPlotEditorDialogs dialogs;
    return dialogs;
}

IPlotEditorDialogs* g_Dialogs = nullptr;

}  // namespace

IPlotEditorDialogs& PlotEditorDialogs()
{
    return g_Dialogs != nullptr ? *g_Dialogs : QtDialogs();
}

IPlotEditorDialogs* SetPlotEditorDialogs(IPlotEditorDialogs* Dialogs)
{
    IPlotEditorDialogs* previous = g_Dialogs;
    g_Dialogs = Dialogs;
    return previous;
}

}  // namespace kelvix::ui
