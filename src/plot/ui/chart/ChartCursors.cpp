/*
 * Supplies the chart's mouse cursors. Two come from the platform (cross and size-all). Four are
 * painted at run time on 32-pixel transparent pixmaps: an arrow with a plus badge, an arrow with a
 * minus badge, a magnifying glass, and an arrow with a drop-to-zero sign. NamedChartCursor paints
 * each of these once and then hands out copies. ToQCursor maps the chart's cursor enumeration onto
 * either set, and anything else gives the arrow.
 */
#include "plot/ui/chart/ChartCursors.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace kelvix::ui {

namespace {

constexpr int kSize = 32;

// A small arrow pointing at (1, 1), the hot spot of the pointer cursors.
void DrawArrow(QPainter& p)
{
    QPainterPath arrow;
    arrow.moveTo(1, 1);
    arrow.lineTo(1, 17);
    arrow.lineTo(5, 13);
    arrow.lineTo(8, 20);
    arrow.lineTo(10, 19);
    arrow.lineTo(7, 12);
    arrow.lineTo(12, 12);
    arrow.closeSubpath();
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
}

// A 12-pixel white square in the lower right quarter, crossed by a minus bar; Plus adds the
// vertical bar that turns it into a plus.
void DrawBadge(QPainter& p, bool Plus)
{
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(Qt::white);
    p.drawRect(16, 16, 12, 12);
    p.setPen(QPen(Qt::black, 2));
    p.drawLine(19, 22, 25, 22);
    if (Plus) p.drawLine(22, 19, 22, 25);
}

QCursor MakeCursor(const QString& Name)
{
    QPixmap pix(kSize, kSize);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    // Antialiasing is off to keep the one-pixel outlines sharp at cursor size; only the zoom glass
    // turns it back on.
    p.setRenderHint(QPainter::Antialiasing, false);
    if (Name == QLatin1String("CRADD") || Name == QLatin1String("CRREMOVE")) {
        DrawArrow(p);
        DrawBadge(p, Name == QLatin1String("CRADD"));
        // The painter must be ended before the pixmap is handed to the cursor.
        p.end();
        // The hot spot (1, 1) is the arrow's tip.
        return QCursor(pix, 1, 1);
    }
    if (Name == QLatin1String("CRZOOM")) {
        // A magnifying glass whose lens centre is the hot spot.
        p.setRenderHint(QPainter::Antialiasing, true);
        p.setPen(QPen(Qt::black, 2));
        p.setBrush(QColor(255, 255, 255, 160));
        p.drawEllipse(QPoint(11, 11), 8, 8);
        p.setPen(QPen(Qt::black, 4, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(17, 17, 27, 27);
        p.end();
        return QCursor(pix, 11, 11);
    }
    if (Name == QLatin1String("CROFFSETTOZERO")) {
        // An arrow with a down arrow onto a zero line.
        DrawArrow(p);
        p.setPen(QPen(Qt::black, 2));
        p.drawLine(22, 14, 22, 24);
        p.drawLine(18, 20, 22, 24);
        p.drawLine(26, 20, 22, 24);
        p.drawLine(15, 28, 29, 28);
        p.end();
        return QCursor(pix, 1, 1);
    }
    // Names other than the four draw nothing and fall back to the platform arrow.
    p.end();
    return QCursor(Qt::ArrowCursor);
}

}  // namespace

QCursor NamedChartCursor(const QString& Name)
{
    // Function-local statics: each cursor is painted on the first call only, and every later call
    // returns copies.
    static const QCursor add = MakeCursor(QStringLiteral("CRADD"));
    static const QCursor remove = MakeCursor(QStringLiteral("CRREMOVE"));
    static const QCursor zoom = MakeCursor(QStringLiteral("CRZOOM"));
    static const QCursor offset = MakeCursor(QStringLiteral("CROFFSETTOZERO"));
    if (Name == QLatin1String("CRADD")) return add;
    if (Name == QLatin1String("CRREMOVE")) return remove;
    if (Name == QLatin1String("CRZOOM")) return zoom;
    if (Name == QLatin1String("CROFFSETTOZERO")) return offset;
    return QCursor(Qt::ArrowCursor);
}

QCursor ToQCursor(TChartCursor Cursor)
{
    switch (Cursor) {
        case crCross:
            return QCursor(Qt::CrossCursor);
        case crSizeAll:
            return QCursor(Qt::SizeAllCursor);
        case crAdd:
            return NamedChartCursor(QStringLiteral("CRADD"));
        case crRemove:
            return NamedChartCursor(QStringLiteral("CRREMOVE"));
        case crZoom:
            return NamedChartCursor(QStringLiteral("CRZOOM"));
        case crOffsetToZero:
            return NamedChartCursor(QStringLiteral("CROFFSETTOZERO"));
        default:
            return QCursor(Qt::ArrowCursor);
    }
}

}  // namespace kelvix::ui
