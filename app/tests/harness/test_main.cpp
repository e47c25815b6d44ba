/*
 * Runs the GoogleTest cases inside one offscreen, software-rendered Qt application.
 */
#include <QGuiApplication>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtQml/qqmlextensionplugin.h>

#include <gtest/gtest.h>

#include "corvane/theme/corvane_theme.h"

Q_IMPORT_QML_PLUGIN(PelkoPlugin)

int main(int argc, char **argv)
{
    // The platform is chosen when QGuiApplication is constructed, so this has to be set before it.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    QQuickStyle::setStyle(QStringLiteral("Basic"));
    CorvaneTheme::loadFonts();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
