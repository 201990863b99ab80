#pragma once
// Scripting modal dialogs: the script runs once the dialog's own event loop
// is up, on the widget that is then modal.

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QLineEdit>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace kelvix::testing {

// Runs Script on the next modal widget; a dialog the script leaves open is
// rejected so a failing test cannot hang.
inline void OnModal(std::function<void(QWidget& Dialog)> Script)
{
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, Script = std::move(Script)] {
        QWidget* modal = QApplication::activeModalWidget();
        if (modal == nullptr) return;
        timer->stop();
        timer->deleteLater();
        Script(*modal);
        if (QApplication::activeModalWidget() == modal) QMetaObject::invokeMethod(modal, "reject", Qt::QueuedConnection);
    });
    timer->start();
}

template <class T>
T& Child(QWidget& Parent, const char* Name)
{
    T* child = Parent.findChild<T*>(QString::fromLatin1(Name));
    if (child == nullptr) {
        ADD_FAILURE() << "no control " << Name;
        std::abort();
    }
    return *child;
}

inline void Click(QWidget& Parent, const char* Name) { Child<QAbstractButton>(Parent, Name).click(); }
inline void Type(QWidget& Parent, const char* Name, const QString& Text) { Child<QLineEdit>(Parent, Name).setText(Text); }

inline QString ScreenshotPath(const QString& FileName)
{
    const char* dir = std::getenv("KELVIX_SCREENSHOT_DIR");
    const QString folder = dir != nullptr && *dir != 0 ? QString::fromLocal8Bit(dir) : QStringLiteral(".");
    QDir().mkpath(folder);
    return folder + QLatin1Char('/') + FileName;
}

}  // namespace kelvix::testing
