#pragma once
// "Export Plot" of the legacy plot window: the chart as a bitmap, a JPEG
// picture or, where the older program offered Windows metafiles, as SVG
// and PDF drawings; copied to the clipboard or saved to a file.

#include <QDialog>
#include <cstdint>
#include <string>

class QPushButton;
class QRadioButton;

namespace kelvix::ui {

class TChartView;

enum class TLegacyExportFormat : std::uint8_t { lefBitmap, lefJpeg, lefSvg, lefPdf };

inline constexpr const char* kLegacyExportFilter = "Bitmap files|*.BMP|JPEG files|*.JPG|SVG files|*.SVG|PDF files|*.PDF";
inline constexpr int kLegacyJpegQuality = 95;

class TKExportForm : public QDialog {
    Q_OBJECT
public:
    TKExportForm(TChartView& Chart, QWidget* Parent = nullptr);

    TLegacyExportFormat Format() const;
    void SetFormat(TLegacyExportFormat Value);
    // The chart in a format at the chart's size; throws Exception.
    void SaveAs(TLegacyExportFormat Format, std::string FileName);

    QRadioButton* rbBitmap = nullptr;
    QRadioButton* rbJpeg = nullptr;
    QRadioButton* rbSvg = nullptr;
    QRadioButton* rbPdf = nullptr;
    QPushButton* btnCopy = nullptr;
    QPushButton* btnSave = nullptr;
    QPushButton* btnClose = nullptr;

private:
    void UpdateButtons();
    void CopyToClipboard();
    void SaveToFile();

    TChartView& FChart;
};

}  // namespace kelvix::ui
