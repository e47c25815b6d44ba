#pragma once
// What the toasts on screen say and where they stand, for tests to read.

#include "corvane/theme/corvane_theme.h"
#include "corvane/toast/overlay_toast_service.h"
#include "corvane/toast/toast_overlay_model.h"
#include "pages/send/send_results.h"
#include "payments/held_words.h"
#include "ui_harness.h"

#include <QQuickItem>
#include <QQuickWindow>
#include <QRectF>
#include <QStringList>

#include <gtest/gtest.h>

// The alert toasts on screen, each as title, separator and description, oldest first.
inline QStringList shownToasts(const QString &separator = QStringLiteral(" / "))
{
    QStringList out;
    auto *t = ToastOverlayModel::instance();
    for (int i = 0; i < t->count(); ++i)
        if (const AlertToast *a = t->alertAt(i))
            out << a->title + separator + a->description.value_or(QString());
    return out;
}

// The newest toast of any kind; empty when none is shown.
struct ToastSeen
{
    QString title;
    QString description;
};

inline ToastSeen lastToast()
{
    auto *toasts = ToastOverlayModel::instance();
    const int n = toasts->rowCount();
    if (n == 0)
        return {};
    const QModelIndex i = toasts->index(n - 1);
    return {toasts->data(i, ToastOverlayModel::TitleRole).toString(),
            toasts->data(i, ToastOverlayModel::DescriptionRole).toString()};
}

// Where the toast `row` of the overlay is drawn, in the window: its card, or a notice's band.
inline QRectF toastRect(UiHarness &ui, int row)
{
    auto *toasts = ToastOverlayModel::instance();
    const int id = toasts->data(toasts->index(row), ToastOverlayModel::IdRole).toInt();
    QQuickItem *slot = ui.find(QStringLiteral("toast_%1").arg(id));
    if (!slot)
        return {};
    QQuickItem *card = UiHarness::findIn(slot, QStringLiteral("toastCard"));
    QQuickItem *drawn = card ? card : slot;
    return drawn->mapRectToScene(QRectF(0, 0, drawn->width(), drawn->height()));
}

// A payment's failure and its pending result, the toasts a screen most often ends with, shown
// over the screen on `ui` until they have found their place.
inline void showPaymentToasts(UiHarness &ui)
{
    auto *toasts = ToastOverlayModel::instance();
    toasts->clear();
    showErrorToast(QStringLiteral("Failure!"), QStringLiteral("insufficient funds for gas * price + value"));
    AlertToast pending;
    pending.title = QStringLiteral("Transaction pending");
    pending.description = QStringLiteral("Sent 0.25 ETH to 0x5290...9EE7. Not confirmed yet (0xab12…cd34): don't send it again.");
    pending.color = CorvaneTheme::instance()->warning();
    toasts->showCustomToast(std::move(pending), 12);
    ui.rest(500); // they slide in, then find their place
}

// No toast on screen covers one of `titles` (rectangles in the window), and each stays inside
// the window.
inline void expectToastsClearOfRects(UiHarness &ui, const QList<QRectF> &titles)
{
    auto *toasts = ToastOverlayModel::instance();
    const QRectF window(QPointF(0, 0), ui.window()->size());
    for (const QRectF &titleRect : titles)
        for (int row = 0; row < toasts->rowCount(); ++row) {
            const QRectF toast = toastRect(ui, row);
            ASSERT_FALSE(toast.isEmpty());
            EXPECT_FALSE(toast.intersects(titleRect))
                << "toast " << row << " at y " << toast.y() << "-" << toast.bottom() << " over the title at y "
                << titleRect.y() << "-" << titleRect.bottom();
            EXPECT_TRUE(window.contains(toast)) << "toast " << row << " at y " << toast.y();
        }
}

// The payment toasts over the screen on `ui`: none of them may cover a title named in `titles`
// (shown, each). They stay on screen for the caller's pictures.
inline void expectToastsClearOf(UiHarness &ui, const QStringList &titles)
{
    showPaymentToasts(ui);
    for (const QString &name : titles) {
        SCOPED_TRACE(name.toStdString());
        QQuickItem *title = ui.find(name);
        ASSERT_NE(title, nullptr) << "no such title on screen";
        expectToastsClearOfRects(ui, {title->mapRectToScene(QRectF(0, 0, title->width(), title->height()))});
    }
}

// The toasts a held payment brings while the user is on a screen ("Payment sent again", "Payment
// on hold"), each shown twice, as the services show them, until they have found their place.
inline void showHeldPaymentToasts(UiHarness &ui)
{
    using namespace pelko::services;
    static OverlayToastService overlay;
    pelko::ToastService *before = pelko::ToastService::current();
    pelko::ToastService::install(&overlay);
    ToastOverlayModel::instance()->clear();
    const QString held = QStringLiteral("0.00012345 BTC to bc1qar0...mdq (5f2e9a\u20267c01)");
    for (int i = 0; i < 2; ++i) {
        showPaymentNotice(kPostedAgainTitle, postedAgainText(held));
        sendresults::showHold(cannotReplaceText({held}));
    }
    pelko::ToastService::install(before);
    ui.rest(500); // they slide in, then find their place
}

// The held payment's toasts over the screen on `ui`: one of each, the repeats shown in it, and
// none over the controls named in `controls` that are on screen (at least one is) or over a
// title. They stay on screen for the caller's pictures.
inline void expectHeldPaymentToastsClearOf(UiHarness &ui, const QStringList &controls)
{
    showHeldPaymentToasts(ui);
    EXPECT_EQ(shownToasts(QStringLiteral(": ")).size(), 2) << shownToasts().join(QLatin1Char('\n')).toStdString();
    QList<QRectF> kept;
    for (const QString &name : controls)
        if (QQuickItem *control = ui.find(name); control && control->isVisible())
            kept << control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    ASSERT_FALSE(kept.isEmpty()) << "none of the controls is on screen";
    expectToastsClearOfRects(ui, kept + ToastOverlayModel::instance()->titleRects(ui.window()->contentItem()));
}
