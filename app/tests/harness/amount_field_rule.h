#pragma once
// The rules every amount field follows, checked through the real field with typed keys and a
// real paste: a comma is the decimal point; a paste leaving anything but digits and one point is
// refused whole and the field keeps its text; a long amount never shows as its tail alone.

#include "ui_harness.h"

#include <QQuickItem>
#include <QRectF>
#include <QTest>

#include <gtest/gtest.h>

inline void expectAmountFieldRule(UiHarness &ui, const QString &field)
{
    struct Edit
    {
        bool paste;
        const char *input;
        const char *shown; // the field's text after the edit
    };
    // In order: each paste lands on what the row before left.
    const Edit edits[] = {
        {false, "1,5", "1.5"},   {false, "1.2.3", "1.23"}, {false, "1a-2", "12"},
        {true, "2", "2"},        {true, "-1", "2"},        {true, "1e3", "2"},
        {true, "1.2.3", "2"},    {true, "1 000", "2"},     {true, "1,25", "1.25"},
    };
    for (const Edit &e : edits) {
        SCOPED_TRACE(std::string(e.paste ? "pasted " : "typed ") + e.input);
        ASSERT_TRUE(e.paste ? ui.paste(field, QString::fromLatin1(e.input)) : ui.type(field, QString::fromLatin1(e.input)));
        EXPECT_EQ(ui.text(field).toStdString(), std::string(e.shown));
    }
}

// A number wider than its field never shows as its last digits alone, which read as a smaller
// number: while it is typed in, an ellipsis stands over the hidden beginning; once the field is
// left, the field shows the beginning, an ellipsis over the hidden end.
inline void expectLongAmountShowsItsBeginning(UiHarness &ui, const QString &fieldName,
                                              const QString &amount = QStringLiteral("9999.693010356011720924"))
{
    ASSERT_TRUE(ui.type(fieldName, amount));
    ui.advance(300); // the field's debounce
    QQuickItem *field = ui.find(fieldName);
    ASSERT_NE(field, nullptr);
    const QString shown = field->property("text").toString();
    ASSERT_TRUE(shown.startsWith(amount.left(8))) << shown.toStdString();
    ASSERT_GT(field->property("contentWidth").toReal(), field->width()) << "the amount must be wider than its field";
    const auto xOf = [&](int position) {
        QRectF rect;
        QMetaObject::invokeMethod(field, "positionToRectangle", Q_RETURN_ARG(QRectF, rect), Q_ARG(int, position));
        return rect.x();
    };
    const auto markShown = [&](const char *name) {
        QQuickItem *mark = UiHarness::findIn(field, QString::fromLatin1(name));
        return mark != nullptr && mark->isVisible();
    };
    // What the field's bounds cut off is hidden.
    const qreal left = 0, right = field->width();
    {
        SCOPED_TRACE("typing");
        EXPECT_TRUE(field->hasActiveFocus());
        if (xOf(0) < left - 0.5)
            EXPECT_TRUE(markShown("amountStartMark")) << "the beginning is out of sight, unmarked";
        else
            EXPECT_FALSE(markShown("amountStartMark"));
    }
    // The field is left, as the pages' taps beside it leave it.
    field->setFocus(false);
    ui.processEvents(50);
    {
        SCOPED_TRACE("left");
        EXPECT_FALSE(field->hasActiveFocus());
        EXPECT_GE(xOf(0), left - 0.5) << "the field shows digits from the middle of " << shown.toStdString();
        EXPECT_FALSE(markShown("amountStartMark"));
        EXPECT_GT(xOf(shown.size()), right) << "the end fits: nothing to show";
        EXPECT_TRUE(markShown("amountEndMark")) << "the end is out of sight, unmarked";
    }
    // A number the page writes in itself (a shortcut, the unit switch) shows its beginning too,
    // also while the field has the keyboard; the next key then goes at its end.
    const QString written = amount.left(amount.indexOf(QLatin1Char('.'))) + QStringLiteral(".123456789012345678");
    for (const bool typing : {false, true}) {
        SCOPED_TRACE(typing ? "written while typing" : "written");
        if (typing)
            field->forceActiveFocus();
        field->setProperty("text", typing ? written + QLatin1Char('9') : written);
        ui.processEvents(50);
        EXPECT_EQ(field->hasActiveFocus(), typing);
        EXPECT_GE(xOf(0), left - 0.5) << "the field shows digits from the middle of " << written.toStdString();
        EXPECT_TRUE(markShown("amountEndMark"));
    }
    QTest::keyClick(ui.window(), Qt::Key_7);
    ui.processEvents(20);
    EXPECT_EQ(field->property("text").toString(), written + QStringLiteral("97")) << "the key went elsewhere than the end";
}
