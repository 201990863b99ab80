// The grid's print preview window: a top panel with the page buttons, the
// font list and the orientation boxes over a white page area.

#include <algorithm>
#include <exception>

#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QResizeEvent>

#include "calc/ui/dialogs/GridPrinter.h"
#include "core/base/PromptService.h"
#include "core/document/GridData.h"
#include "core/ui/platform/Help.h"

namespace kelvix::ui {

namespace {

class TPaintBox : public QWidget {
public:
    TPaintBox(TGridPrinter& Printer, TPrintPreview& Preview, QWidget* parent) : QWidget(parent), FPrinter(Printer), FPreview(Preview)
    {
        setObjectName(QStringLiteral("PaintBox"));
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        // The area is inset by 4 pixels at the top and left and 6 at the bottom and right, which
        // leaves room for the shadow drawn 3 pixels down and to the right of the paper.
        const QRectF area = QRectF(rect()).adjusted(4, 4, -6, -6);
        // A thin shadow makes the page stand out on the white wall.
        const QSizeF page = FPrinter.PageSize();
        // The smaller ratio makes the page fit both ways. For example, a 400x300 area and a
        // 595x842 page give min(0.672, 0.356) = 0.356, so the paper is about 212x300 and is
        // centred with (400 - 212) / 2 = 94 pixels to its left.
        const double scale = std::min(area.width() / page.width(), area.height() / page.height());
        const QRectF paper(area.left() + (area.width() - page.width() * scale) / 2, area.top() + (area.height() - page.height() * scale) / 2,
                           page.width() * scale, page.height() * scale);
        // The shadow is filled before the page is painted, so the page lies over it and the shadow
        // shows offset by 3 pixels down and right.
        painter.fillRect(paper.translated(3, 3), QColor(160, 160, 160));
        FPrinter.PaintPage(painter, area, FPreview.SelectedCells(), FPrinter.PreviewPage());
        painter.setPen(QColor(120, 120, 120));
        // The frame is drawn last so that it stays visible over the edges of the painted page.
        painter.drawRect(paper);
    }

private:
    TGridPrinter& FPrinter;
    TPrintPreview& FPreview;
};

// The dialog owns the TPrintPreview, which is built on the same printer. Each control hands its
// action to the preview, and every change that can alter the pages ends in Redraw.
class TFormPrintPreview : public QDialog {
public:
    // FPrinter is declared before FPreview, so the reference is already bound when FPreview is
    // constructed from it.
    TFormPrintPreview(TGridPrinter& Printer, QWidget* parent) : QDialog(parent), FPrinter(Printer), FPreview(Printer)
    {
        setObjectName(QStringLiteral("FormPrintPreview"));
        setWindowTitle(QStringLiteral("Print Preview"));
        setMinimumSize(TPrintPreview::kMinWidth, TPrintPreview::kMinHeight);
        FPrinter.SetParentWidget(this);
        // This has to come before the first Redraw, because PrintPageCount counts the pages of the
        // preview cells.
        FPrinter.SetPreviewCells(FPreview.SelectedCells());

        FPanel = new QWidget(this);
        FPanel->setObjectName(QStringLiteral("Panel"));
        FPrevious = MakeButton("ButtonPreview", QStringLiteral("&Previous"));
        FNext = MakeButton("ButtonNext", QStringLiteral("&Next"));
        FPrint = MakeButton("ButtonPrint", QStringLiteral("&Print"));
        // MakeButton turns off autoDefault on every panel button, so only Print answers Enter.
        FPrint->setDefault(true);
        FPageLabel = new QLabel(FPanel);
        FPageLabel->setObjectName(QStringLiteral("Label1"));
        FFontLabel = new QLabel(QStringLiteral("Fontsize:"), FPanel);
        FFont = new QComboBox(FPanel);
        FFont->setObjectName(QStringLiteral("ComboBoxFont"));
        for (const std::string& item : TPrintPreview::FontItems()) FFont->addItem(QString::fromStdString(item));
        FFont->setCurrentIndex(FPreview.FontItemIndex());
        FLandscape = new QCheckBox(QStringLiteral("Landscape"), FPanel);
        FLandscape->setObjectName(QStringLiteral("CheckBoxLandscape"));
        FPortrait = new QCheckBox(QStringLiteral("Portrait"), FPanel);
        FPortrait->setObjectName(QStringLiteral("CheckBoxPortrait"));
        FWall = new QWidget(this);
        FWall->setObjectName(QStringLiteral("PanelWall"));
        FWall->setAutoFillBackground(true);
        QPalette palette = FWall->palette();
        palette.setColor(QPalette::Window, Qt::white);
        FWall->setPalette(palette);
        FPaintBox = new TPaintBox(FPrinter, FPreview, FWall);

        connect(FPrevious, &QPushButton::clicked, this, [this] {
            // Previous and Next report whether the page moved; the window redraws only when it
            // did.
            if (FPreview.Previous()) Redraw();
        });
        connect(FNext, &QPushButton::clicked, this, [this] {
            if (FPreview.Next()) Redraw();
        });
        connect(FPrint, &QPushButton::clicked, this, [this] {
            try {
                // A failed print is shown as a message and the window stays open. Redraw runs
                // either way.
                FPreview.Print(Prompts());
            } catch (const std::exception& e) {
                Prompts().ShowError(e.what());
            }
            Redraw();
        });
        // activated is emitted only for a user's choice and not for the setCurrentIndex call in
        // Redraw, so the two cannot feed each other.
        connect(FFont, &QComboBox::activated, this, [this](int index) {
            if (FPreview.SelectFontItem(index)) Redraw();
        });
        // The boxes choose the orientation Print uses; the pages follow at once.
        connect(FLandscape, &QCheckBox::clicked, this, [this] {
            // The preview decides the new orientation; SyncChecks then overwrites the box's own
            // toggle with the preview's state.
            FPreview.ClickLandscape();
            OrientationChanged();
        });
        connect(FPortrait, &QCheckBox::clicked, this, [this] {
            FPreview.ClickPortrait();
            OrientationChanged();
        });
        SyncChecks();
        // The printer takes the preview's orientation before the first Redraw, so the first page
        // size and page count use it.
        FPrinter.SetPrintOrientation(FPreview.Landscape() ? kPrintOrientationLandscape : kPrintOrientationPortrait);
        // The wall's height is added to the panel's so that the page area starts at the grid's
        // size, but never below the minimum.
        resize(std::max(TPrintPreview::kMinWidth, FPrinter.Width()), std::max(TPrintPreview::kMinHeight, FPrinter.Height() + TPrintPreview::kPanelHeight));
        Redraw();
    }

    TPrintPreview& Preview() { return FPreview; }

protected:
    void resizeEvent(QResizeEvent* event) override
    {
        QDialog::resizeEvent(event);
        // Layout supplies the left edges of Print and the two boxes and the wall rectangle. The
        // std::max calls below keep those controls to the right of the fixed ones. For example,
        // with x = 4 the buttons land at 4 and 88, the label at 176, the font label at 250 and the
        // list at 308, so Print is placed at least at 362, Landscape at 446 and Portrait at 546.
        const TPrintPreviewLayout l = TPrintPreview::Layout(width(), height(), frameGeometry().width());
        const int p = TPrintPreview::kPanelHeight;
        FPanel->setGeometry(0, 0, width(), p);
        int x = 4;
        for (QWidget* w : {static_cast<QWidget*>(FPrevious), static_cast<QWidget*>(FNext)}) {
            w->setGeometry(x, 4, 80, p - 8);
            x += 84;
        }
        FPageLabel->setGeometry(x + 4, 4, 70, p - 8);
        x += 78;
        FFontLabel->setGeometry(x, 4, 56, p - 8);
        FFont->setGeometry(x + 58, 4, 50, p - 8);
        FPrint->setGeometry(std::max(x + 112, l.PrintLeft), 4, 80, p - 8);
        FLandscape->setGeometry(std::max(x + 196, l.LandscapeLeft), 4, 96, p - 8);
        FPortrait->setGeometry(std::max(x + 296, l.PortraitLeft), 4, 96, p - 8);
        FWall->setGeometry(l.WallLeft, l.WallTop, l.WallWidth, l.WallHeight);
        // The paint box is a child of the wall, so it fills the wall from the wall's own origin.
        FPaintBox->setGeometry(0, 0, l.WallWidth, l.WallHeight);
    }

    void keyPressEvent(QKeyEvent* event) override
    {
        if (event->key() == Qt::Key_F1) {
            ShowHelp(TPrintPreview::kHelpContext);
            return;
        }
        // Keys other than F1, such as Escape, get the dialog's usual handling.
        QDialog::keyPressEvent(event);
    }

private:
    QPushButton* MakeButton(const char* name, const QString& text)
    {
        auto* button = new QPushButton(text, FPanel);
        button->setObjectName(QString::fromLatin1(name));
        button->setAutoDefault(false);
        return button;
    }

    // Both boxes are read back from the preview, which holds the orientation state.
    void SyncChecks()
    {
        FLandscape->setChecked(FPreview.Landscape());
        FPortrait->setChecked(FPreview.Portrait());
    }

    void OrientationChanged()
    {
        SyncChecks();
        FPrinter.SetPrintOrientation(FPreview.Landscape() ? kPrintOrientationLandscape : kPrintOrientationPortrait);
        Redraw();
    }

    void Redraw()
    {
        // A page beyond the last (after a larger font or another orientation) shows the last.
        const std::int32_t count = FPrinter.PrintPageCount();
        // The page is clamped when a new font or orientation shortened the layout. For example,
        // page 5 with 3 pages becomes page 3, and with 0 pages it becomes page 1.
        if (FPrinter.PreviewPage() > count) FPrinter.SetPreviewPage(std::max(1, count));
        FPageLabel->setText(QString::fromStdString(FPreview.PageLabel()));
        // The list is set only when it differs from the preview's index.
        if (FFont->currentIndex() != FPreview.FontItemIndex()) FFont->setCurrentIndex(FPreview.FontItemIndex());
        FPaintBox->update();
    }

    TGridPrinter& FPrinter;
    TPrintPreview FPreview;
    QWidget* FPanel = nullptr;
    QWidget* FWall = nullptr;
    TPaintBox* FPaintBox = nullptr;
    QPushButton *FPrevious = nullptr, *FNext = nullptr, *FPrint = nullptr;
    QLabel *FPageLabel = nullptr, *FFontLabel = nullptr;
    QComboBox* FFont = nullptr;
    QCheckBox *FLandscape = nullptr, *FPortrait = nullptr;
};

}  // namespace

void ShowPrintPreview(TGridData& GridData, TGridPrintSettings& Settings, QWidget* Parent)
{
    // Defaults are filled only once, and the preview always opens at page 1.
    if (!Settings.DefaultsSet) SetDefaultGridPrintSettings(Settings, GridData);
    Settings.PreviewPage = 1;
    // The page area starts at the size of the data window's grid.
    QSize wall = Parent != nullptr ? Parent->size() : QSize(800, 600);
    // When the parent has a child named asgData, that child's size replaces the parent's.
    if (const QWidget* grid = Parent != nullptr ? Parent->findChild<QWidget*>(QStringLiteral("asgData")) : nullptr) wall = grid->size();
    TGridPrinter printer(GridData, Settings, wall);
    TFormPrintPreview preview(printer, Parent);
    preview.exec();
    // The count is taken after the dialog closes, so it reflects the last font and orientation
    // chosen.
    Settings.PageCount = printer.PrintPageCount();
}

}  // namespace kelvix::ui
