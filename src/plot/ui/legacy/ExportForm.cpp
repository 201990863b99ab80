/*
 * A dialog that exports the chart view's picture as BMP, JPEG, SVG or PDF, to the clipboard or to
 * a file. The radio buttons drive Format(), which both copying and saving read, and UpdateButtons
 * disables copying while JPEG is chosen. Every render uses the chart's current size, but at least
 * 100 pixels each way. SaveToFile asks for a name through the prompt service, takes the format
 * from the chosen filter, and shows SaveAs's exceptions as an error message.
 */
#include "plot/ui/legacy/ExportForm.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QMimeData>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "core/base/Errors.h"
#include "core/base/FileNames.h"
#include "core/base/PromptService.h"
#include "plot/ui/chart/ChartView.h"

namespace kelvix::ui {

namespace {

// The floor keeps a collapsed or unshown view from giving a tiny picture; a 40 by 300 view is
// rendered at 100 by 300.
int ChartWidth(const TChartView& Chart)
{
    return std::max(Chart.width(), 100);
}
int ChartHeight(const TChartView& Chart)
{
    return std::max(Chart.height(), 100);
}

}  // namespace

TKExportForm::TKExportForm(TChartView& Chart, QWidget* Parent) : QDialog(Parent), FChart(Chart)
{
    setWindowTitle(QStringLiteral("Export Plot"));
    auto* layout = new QHBoxLayout(this);
    auto* group = new QGroupBox(QStringLiteral("Format"), this);
    auto* formats = new QVBoxLayout(group);
    rbBitmap = new QRadioButton(QStringLiteral("as &Bitmap (BMP)"), group);
    rbJpeg = new QRadioButton(QStringLiteral("as &JPEG (JPG)"), group);
    rbSvg = new QRadioButton(QStringLiteral("as &Scalable Vector Graphics (SVG)"), group);
    rbPdf = new QRadioButton(QStringLiteral("as &Portable Document (PDF)"), group);
    for (QRadioButton* rb : {rbBitmap, rbJpeg, rbSvg, rbPdf}) {
        formats->addWidget(rb);
        connect(rb, &QRadioButton::toggled, this, [this] { UpdateButtons(); });
    }
    rbBitmap->setObjectName(QStringLiteral("rbBitmap"));
    rbJpeg->setObjectName(QStringLiteral("rbJpeg"));
    rbSvg->setObjectName(QStringLiteral("rbSvg"));
    rbPdf->setObjectName(QStringLiteral("rbPdf"));
    // Checking a button here fires toggled before btnCopy exists, which is why UpdateButtons tests
    // for null.
    rbBitmap->setChecked(true);
    layout->addWidget(group);
    auto* buttons = new QVBoxLayout;
    btnCopy = new QPushButton(QStringLiteral("&Copy to Clipboard"), this);
    btnSave = new QPushButton(QStringLiteral("&Save To File..."), this);
    btnClose = new QPushButton(QStringLiteral("Close"), this);
    btnCopy->setObjectName(QStringLiteral("btnCopy"));
    btnSave->setObjectName(QStringLiteral("btnSave"));
    btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton* b : {btnCopy, btnSave, btnClose}) {
        b->setAutoDefault(false);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    layout->addLayout(buttons);
    connect(btnCopy, &QPushButton::clicked, this, [this] { CopyToClipboard(); });
    connect(btnSave, &QPushButton::clicked, this, [this] { SaveToFile(); });
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);
    // Now that the buttons exist, this sets the copy button's first state.
    UpdateButtons();
}

// Bitmap is the fallback when none of the other three buttons is checked.
TLegacyExportFormat TKExportForm::Format() const
{
    if (rbJpeg->isChecked()) return TLegacyExportFormat::lefJpeg;
    if (rbSvg->isChecked()) return TLegacyExportFormat::lefSvg;
    if (rbPdf->isChecked()) return TLegacyExportFormat::lefPdf;
    return TLegacyExportFormat::lefBitmap;
}

void TKExportForm::SetFormat(TLegacyExportFormat Value)
{
    switch (Value) {
        case TLegacyExportFormat::lefBitmap:
            rbBitmap->setChecked(true);
            break;
        case TLegacyExportFormat::lefJpeg:
            rbJpeg->setChecked(true);
            break;
        case TLegacyExportFormat::lefSvg:
            rbSvg->setChecked(true);
            break;
        case TLegacyExportFormat::lefPdf:
            rbPdf->setChecked(true);
            break;
    }
}

void TKExportForm::UpdateButtons()
{
    if (btnCopy == nullptr) return;
    btnCopy->setEnabled(Format() != TLegacyExportFormat::lefJpeg);
}

void TKExportForm::CopyToClipboard()
{
    const int w = ChartWidth(FChart);
    const int h = ChartHeight(FChart);
    auto* mime = new QMimeData;
    switch (Format()) {
        case TLegacyExportFormat::lefBitmap:
        // Bitmap and JPEG both put only the raster image on the clipboard.
        case TLegacyExportFormat::lefJpeg:
            mime->setImageData(FChart.RenderImage(w, h));
            break;
        case TLegacyExportFormat::lefSvg:
            mime->setData(QStringLiteral("image/svg+xml"), FChart.RenderBytes(TChartImageFormat::cifSvg, w, h));
            // Programs that take no drawings still get the picture.
            mime->setImageData(FChart.RenderImage(w, h));
            break;
        case TLegacyExportFormat::lefPdf:
            // As with SVG, the raster image goes along for programs that cannot read the PDF data.
            mime->setData(QStringLiteral("application/pdf"), FChart.RenderBytes(TChartImageFormat::cifPdf, w, h));
            mime->setImageData(FChart.RenderImage(w, h));
            break;
    }
    // The clipboard takes ownership of mime, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

// FileName is a copy because the JPEG branch may append an extension to it.
void TKExportForm::SaveAs(TLegacyExportFormat Format, std::string FileName)
{
    const int w = ChartWidth(FChart);
    const int h = ChartHeight(FChart);
    QByteArray bytes;
    switch (Format) {
        case TLegacyExportFormat::lefBitmap: {
            if (!FChart.RenderImage(w, h).save(QString::fromStdString(FileName), "BMP")) {
                throw Exception("The plot could not be written to \"" + FileName + "\"");
            }
            return;
        }
        case TLegacyExportFormat::lefJpeg: {
            // Only JPEG gets a default extension: "plot" is saved as "plot.jpg".
            if (ExtractFileExt(FileName).empty()) FileName += ".jpg";
            // JPEG has no alpha channel, so the image is made opaque RGB first.
            const QImage image = FChart.RenderImage(w, h).convertToFormat(QImage::Format_RGB32);
            if (!image.save(QString::fromStdString(FileName), "JPG", kLegacyJpegQuality)) {
                throw Exception("The plot could not be written to \"" + FileName + "\"");
            }
            return;
        }
        case TLegacyExportFormat::lefSvg:
            bytes = FChart.RenderBytes(TChartImageFormat::cifSvg, w, h);
            break;
        case TLegacyExportFormat::lefPdf:
            bytes = FChart.RenderBytes(TChartImageFormat::cifPdf, w, h);
            break;
    }
    // Only SVG and PDF bytes reach here; Truncate replaces an existing file, and a short write
    // counts as a failure.
    QFile file(QString::fromStdString(FileName));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size()) {
        throw Exception("The plot could not be written to \"" + FileName + "\"");
    }
}

void TKExportForm::SaveToFile()
{
    TFileDialogOptions options;
    options.Filter = kLegacyExportFilter;
    // The dialog's filter index counts from 1 while the enum value counts from 0, so the current
    // format's filter is preselected.
    options.FilterIndex = static_cast<int>(Format()) + 1;
    options.OverwritePrompt = true;
    TFileDialogResult result;
    // A cancelled dialog or an empty name writes nothing.
    if (!Prompts().SaveFileDialog(options, result) || result.FileNames.empty()) return;
    // The file type chosen in the dialog decides the format.
    const int index = std::clamp(result.FilterIndex, 1, 4);
    try {
        SaveAs(static_cast<TLegacyExportFormat>(index - 1), result.FileNames.front());
    } catch (const Exception& e) {
        // Only Exception is caught; the message is shown and the dialog stays open for another
        // try.
        Prompts().ShowError(e.what());
    }
}

}  // namespace kelvix::ui
