/*
 * Shows a read-only table of complex shear moduli built by TShearModulusTable, with a Copy button
 * that puts the table's text on the clipboard. Row 0 of the table supplies the column headers, and
 * rows 1..kRowCount-1 become the grid rows, with column 0 shaded as a header column. The grid is
 * sized to show every cell, and the dialog is locked to that size.
 */
#include "model/ui/dialogs/ComplexShearModulusTable.h"

#include <QApplication>
#include <QCheckBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>
#include <type_traits>

#include "core/base/Clipboard.h"
#include "model/visco/ViscoModel.h"

namespace kelvix::ui {

// The viscoelastic model computes the moduli this window shows.
static_assert(std::is_same_v<TComplexShearModuli, TShearModulusValues>);

TfrmComplexShearModulusTable::TfrmComplexShearModulusTable(const TShearModulusValues& Values, QWidget* Parent)
    : QDialog(Parent), FTable(Values)
{
    setObjectName(QStringLiteral("frmComplexShearModulusTable"));
    setWindowTitle(QStringLiteral("Complex shear moduli"));

    // The grid has one row fewer than the table, because table row 0 becomes the horizontal
    // header. FTable.Cell takes the column first, then the row.
    asgModulus = new QTableWidget(TShearModulusTable::kRowCount - 1, TShearModulusTable::kColCount, this);
    asgModulus->setObjectName(QStringLiteral("asgModulus"));
    asgModulus->verticalHeader()->setVisible(false);
    asgModulus->setEditTriggers(QAbstractItemView::NoEditTriggers);
    asgModulus->verticalHeader()->setDefaultSectionSize(asgModulus->fontMetrics().height() + 8);
    QStringList headers;
    for (int c = 0; c < TShearModulusTable::kColCount; ++c) headers << QString::fromStdString(FTable.Cell(c, 0));
    asgModulus->setHorizontalHeaderLabels(headers);
    // Column 0 takes the palette's button colour so it looks like a fixed header column.
    const QColor fixed = QApplication::palette().color(QPalette::Button);
    for (int r = 1; r < TShearModulusTable::kRowCount; ++r) {
        for (int c = 0; c < TShearModulusTable::kColCount; ++c) {
            auto* item = new QTableWidgetItem(QString::fromStdString(FTable.Cell(c, r)));
            item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            if (c == 0) item->setBackground(fixed);
            // r - 1 shifts each row up by one. For example, table row 1 lands in grid row 0.
            asgModulus->setItem(r - 1, c, item);
        }
    }
    asgModulus->resizeColumnsToContents();
    // Every column is at least 80 pixels wide. The sums below then give the minimum size that
    // shows every cell: the column widths plus both frame edges across, and the header plus all
    // rows plus both frame edges down.
    for (int c = 0; c < TShearModulusTable::kColCount; ++c) asgModulus->setColumnWidth(c, std::max(asgModulus->columnWidth(c), 80));
    int width = 2 * asgModulus->frameWidth();
    for (int c = 0; c < TShearModulusTable::kColCount; ++c) width += asgModulus->columnWidth(c);
    int height = asgModulus->horizontalHeader()->sizeHint().height() + 2 * asgModulus->frameWidth();
    for (int r = 0; r < asgModulus->rowCount(); ++r) height += asgModulus->rowHeight(r);
    asgModulus->setMinimumSize(width, height);
    // Scroll bars are turned off because the minimum size already fits every cell.
    asgModulus->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    asgModulus->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);

    chbIncludeHeaders = new QCheckBox(QStringLiteral("Include column and row headers"), this);
    chbIncludeHeaders->setObjectName(QStringLiteral("chbIncludeHeaders"));
    auto* copy = new QPushButton(QStringLiteral("Copy"), this);
    copy->setObjectName(QStringLiteral("btnCopy"));
    connect(copy, &QPushButton::clicked, this, &TfrmComplexShearModulusTable::Copy);
    auto* close = new QPushButton(QStringLiteral("Close"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setDefault(true);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(asgModulus);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(chbIncludeHeaders);
    buttons->addStretch(1);
    buttons->addWidget(copy);
    buttons->addWidget(close);
    layout->addLayout(buttons);
    // SetFixedSize locks the dialog to its layout's size hint, so it cannot be resized smaller
    // than the grid.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

// The text comes from FTable.CopyText, with or without the headers as the check box says.
void TfrmComplexShearModulusTable::Copy() { Clipboard().SetContents({}, FTable.CopyText(chbIncludeHeaders->isChecked())); }

void ShowComplexShearModulusTable(const TShearModulusValues& Values, QWidget* Parent)
{
    // Modal, on the stack. The window is freed when exec returns.
    TfrmComplexShearModulusTable window(Values, Parent);
    window.exec();
}

}  // namespace kelvix::ui
