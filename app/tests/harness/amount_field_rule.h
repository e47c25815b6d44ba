#pragma once
// The rule every amount field follows, checked through the real field with typed keys and a
// real paste: a comma is the decimal point; a paste leaving anything but digits and one point is
// refused whole and the field keeps its text.

#include "ui_harness.h"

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
