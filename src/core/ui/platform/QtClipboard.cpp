/*
 * Puts the program's private formats and plain text on the system clipboard together as one
 * QMimeData, and reads them back by MIME type. Each read looks at the clipboard's current data and
 * treats a missing data object as empty.
 */
#include "core/ui/platform/QtClipboard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace kelvix::ui {

namespace {
const QMimeData* Data()
{
    return QGuiApplication::clipboard()->mimeData();
}
}  // namespace

QString ClipboardMimeType(const std::string& format)
{
    // For example, the format "cells" becomes "application/x-kelvix-cells".
    return QStringLiteral("application/x-kelvix-") + QString::fromStdString(format);
}

void TQtClipboard::SetContents(const std::map<std::string, std::vector<std::uint8_t>>& formats, const std::string& text)
{
    auto data = std::make_unique<QMimeData>();
    for (const auto& [format, bytes] : formats) {
        data->setData(ClipboardMimeType(format),
                      QByteArray(reinterpret_cast<const char*>(bytes.data()), static_cast<qsizetype>(bytes.size())));
    }
    data->setText(QString::fromStdString(text));
    // The clipboard takes ownership of the released data object.
    QGuiApplication::clipboard()->setMimeData(data.release());
}

bool TQtClipboard::HasFormat(const std::string& format) const
{
    const QMimeData* data = Data();
    return data != nullptr && data->hasFormat(ClipboardMimeType(format));
}

std::vector<std::uint8_t> TQtClipboard::GetFormat(const std::string& format) const
{
    const QMimeData* data = Data();
    if (data == nullptr) return {};
    const QByteArray bytes = data->data(ClipboardMimeType(format));
    // An absent format yields an empty byte array and so an empty vector. Use HasFormat to tell it
    // apart from empty content.
    return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

bool TQtClipboard::HasText() const
{
    const QMimeData* data = Data();
    return data != nullptr && data->hasText();
}

std::string TQtClipboard::GetText() const
{
    // Reads the text straight from QClipboard rather than from the data object.
    return QGuiApplication::clipboard()->text().toStdString();
}

}  // namespace kelvix::ui
