#include "ui_harness.h"

#include "corvane/nav/router.h"
#include "pages/load/load_services.h"

#include <QQuickWindow>

#include <gtest/gtest.h>

namespace {
// In the item tree, shown or not.
QQuickItem *findAny(QQuickItem *root, const QString &name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name)
        return root;
    for (QQuickItem *child : root->childItems())
        if (QQuickItem *found = findAny(child, name))
            return found;
    return nullptr;
}
} // namespace

// The Load page's logo animation runs on its own timer and redraws the whole window on every
// frame it paints: it runs only while the Load page is shown, not under the first routed page.
TEST(IdleFrames, TheLoadPageLogoRunsOnlyWhileShown)
{
    UiHarness ui;
    ui.services->windowWidthFn = [] { return 1280.0; };
    ASSERT_TRUE(ui.mountApp(1280, 800));
    AppStateNotifier::instance()->stopShowingSplashImage();
    ASSERT_TRUE(ui.waitFor(QStringLiteral("loadPage"), 10000));
    EXPECT_NE(ui.find(QStringLiteral("loadLogoAnimation")), nullptr) << "the logo plays on the Load page";

    ASSERT_TRUE(ui.waitUntil([] { return CVRouter::instance()->currentAddress() == QStringLiteral("/homeDesktop"); }, 20000));
    ASSERT_TRUE(ui.waitUntil([&] { return findAny(ui.window()->contentItem(), QStringLiteral("loadLogoAnimation")) == nullptr; }, 5000))
        << "the logo still runs under the first page";
}
