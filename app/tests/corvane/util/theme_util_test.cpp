/*
 * Checks the theme's palettes, text styles and saved mode, then the helpers for widths, texts,
 * numbers, dates, lists and links, and last how much heap a text-drawing thread adds. The mode
 * test works on the one object from CorvaneTheme::instance(), and the link test on an opener set
 * for the whole process, so both hand back an empty store or opener before they end. The theme
 * reaches its settings only through the three callbacks of MemoryPrefs, while the test looks
 * straight into the hash behind them.
 */
#include "corvane/theme/corvane_theme.h"
#include "corvane/util/corvane_util.h"

#include <QFont>
#include <QFontInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QThread>
#include <QUrl>

#include <gtest/gtest.h>

#include <memory>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace {
// The callbacks capture this object's address, not a copy of the hash. It must therefore stay in
// place for as long as the theme holds the store.
struct MemoryPrefs
{
    QHash<QString, bool> values;
    CorvaneTheme::Store store()
    {
        return {[this](const QString &k) -> std::optional<bool> {
                    // A missing key has to differ from a stored false: missing means the system
                    // mode, false means light.
                    if (!values.contains(k))
                        return std::nullopt;
                    return values.value(k);
                },
                [this](const QString &k, bool v) { values.insert(k, v); },
                [this](const QString &k) { values.remove(k); }};
    }
};
} // namespace

TEST(Theme, PalettesHoldTheFourteenRolesOfEachBrightness)
{
    LightModeTheme light;
    DarkModeTheme dark;
    // Values are in 0xAARRGGBB order, as QColor::rgba() gives them, so a leading FF is an opaque
    // colour.
    EXPECT_EQ(light.primary().rgba(), 0xFFF02A5Fu);
    EXPECT_EQ(dark.primary().rgba(), 0xFFF02A5Fu);
    EXPECT_EQ(light.alternate().rgba(), 0xFF6B5ECBu);
    EXPECT_EQ(dark.alternate().rgba(), 0xFFC7BFFFu);
    EXPECT_EQ(light.primaryBackground().rgba(), 0xFFFFFFFFu);
    EXPECT_EQ(dark.primaryBackground().rgba(), 0xFF1B1B1Cu);
    EXPECT_EQ(light.success().rgba(), 0xFF2EBD85u);
    EXPECT_EQ(dark.success().rgba(), 0xFF48FF91u);
    EXPECT_EQ(light.error().rgba(), 0xFFE33B54u);
    EXPECT_EQ(dark.error().rgba(), 0xFFE33939u);
    // Alpha 0x1A is 26 of 255, about a tenth opaque: black over the light theme, white over the
    // dark one.
    EXPECT_EQ(light.lineColor().rgba(), 0x1A000000u);
    EXPECT_EQ(dark.lineColor().rgba(), 0x1AFFFFFFu);
    EXPECT_EQ(dark.hover().rgba(), 0xFF272727u);
    EXPECT_EQ(dark.secondaryBackgroundPay().rgba(), 0xFF1E1E20u);
    // The casts give both pointers one type. Without them the list would hold two different
    // pointer types and the loop would not compile.
    for (const CorvanePalette *p : {static_cast<const CorvanePalette *>(&light), static_cast<const CorvanePalette *>(&dark)}) {
        EXPECT_EQ(p->pinkButtonBackground(), p->primaryText());
        QColor g = p->alternate();
        // The graph background is the alternate colour at alpha 0x32, 50 of 255. For the light
        // palette 0xFF6B5ECB becomes 0x326B5ECB.
        g.setAlpha(0x32);
        EXPECT_EQ(p->graphBackground(), g);
    }
    EXPECT_EQ(light.secondaryBackgroundPay(), light.secondaryBackground());
}

TEST(Theme, TypographySizesWeightsAndColours)
{
    struct Row
    {
        const char *name;
        qreal size;
        int weight;
    };
    // A weight of -1 means that the style sets none, which among these rows is true of bodyLarge
    // alone.
    const Row rows[] = {{"displayLarge", 34, 400},   {"displayMedium", 30, 400}, {"displaySmall", 28, 400},
                        {"headlineLarge", 26, 600},  {"headlineMedium", 22, 600}, {"titleLarge", 18, 600},
                        {"titleMedium", 16, 600},    {"titleSmall", 14, 600},     {"labelLarge", 12, 600},
                        {"labelMedium", 10, 600},    {"labelSmall", 9, 600},      {"bodyLarge", 14, -1},
                        {"bodyMedium", 12, 400},     {"bodySmall", 10, 400}};
    LightModeTheme light;
    DarkModeTheme dark;
    for (const Row &r : rows) {
        const CVTextStyle l = ThemeTypography(light).byName(QString::fromLatin1(r.name));
        const CVTextStyle d = ThemeTypography(dark).byName(QString::fromLatin1(r.name));
        EXPECT_EQ(l.fontSize, r.size) << r.name;
        EXPECT_EQ(l.fontWeight, r.weight) << r.name;
        EXPECT_EQ(l.family, QStringLiteral("Montserrat"));
        EXPECT_EQ(l.color, QColor(Qt::black)) << r.name;
        EXPECT_EQ(d.color, QColor(Qt::white)) << r.name;
        EXPECT_EQ(l.lineHeight, -1);
        EXPECT_TRUE(l.decoration.isEmpty());
    }
}

TEST(Theme, OverrideKeepsWhatIsNotGivenAndDropsDecorationAndLineHeight)
{
    LightModeTheme light;
    CVTextStyle base = ThemeTypography(light).titleSmall();
    // The base gets values that differ from the defaults, so a field that is dropped can be told
    // from one that is kept. Colour, size and weight come through; Roboto goes back to Montserrat,
    // spacing 2 to 0 and line height 1.5 to -1.
    base.decoration = QStringLiteral("underline");
    base.lineHeight = 1.5;
    base.letterSpacing = 2;
    base.family = QStringLiteral("Roboto");

    const CVTextStyle same = TextStyleHelper::override(base);
    EXPECT_EQ(same.color, base.color);
    EXPECT_EQ(same.fontSize, 14);
    EXPECT_EQ(same.fontWeight, 600);
    EXPECT_EQ(same.family, QStringLiteral("Montserrat"));
    EXPECT_EQ(same.letterSpacing, 0);
    EXPECT_TRUE(same.decoration.isEmpty());
    EXPECT_EQ(same.lineHeight, -1);

    // Only the named field is replaced: size 14 becomes 20, while weight and colour still come
    // from the base.
    const CVTextStyle bigger = TextStyleHelper::override(base, {.fontSize = 20});
    EXPECT_EQ(bigger.fontSize, 20);
    EXPECT_EQ(bigger.fontWeight, 600);
    EXPECT_EQ(bigger.color, light.primaryText());

    // A decoration appears in the result only when the override itself asks for it; the underline
    // already on the base does not count.
    const CVTextStyle red = TextStyleHelper::override(base, {.color = QColor(Qt::red), .decoration = QStringLiteral("underline")});
    EXPECT_EQ(red.color, QColor(Qt::red));
    EXPECT_EQ(red.decoration, QStringLiteral("underline"));
}

TEST(Theme, ModeIsSavedUnderTheThemeModeKey)
{
    CorvaneTheme *theme = CorvaneTheme::instance();
    // An empty store has no callbacks. It also clears whatever mode an earlier user of the shared
    // theme object left behind.
    theme->initialize({});
    theme->saveThemeMode(CorvaneTheme::Dark); // not opened yet: nothing happens
    EXPECT_EQ(theme->savedThemeMode(), CorvaneTheme::System);

    MemoryPrefs prefs;
    theme->initialize(prefs.store());
    EXPECT_EQ(theme->themeMode(), CorvaneTheme::System);
    theme->setSystemDark(true);
    EXPECT_TRUE(theme->isDark()) << "system mode follows the platform";
    // The platform goes back to light first, so that the dark result below can come only from the
    // chosen mode.
    theme->setSystemDark(false);

    theme->setThemeMode(CorvaneTheme::Dark);
    EXPECT_EQ(prefs.values.value(QStringLiteral("__theme_mode__")), true);
    EXPECT_TRUE(theme->isDark());
    EXPECT_EQ(theme->primaryText(), QColor(Qt::white));
    theme->setThemeMode(CorvaneTheme::Light);
    // The fallback here is true, so a missing key would fail the check: light must really be
    // stored as false.
    EXPECT_EQ(prefs.values.value(QStringLiteral("__theme_mode__"), true), false);
    theme->setThemeMode(CorvaneTheme::System);
    // System mode has no stored value of its own. Choosing it removes the key, and the next start
    // then finds nothing and follows the platform.
    EXPECT_FALSE(prefs.values.contains(QStringLiteral("__theme_mode__")));

    // A restart reads the saved mode.
    prefs.values.insert(QStringLiteral("__theme_mode__"), true);
    // The mode is read from the store inside initialize(), so a changed hash counts only after
    // another call.
    theme->initialize(prefs.store());
    EXPECT_EQ(theme->themeMode(), CorvaneTheme::Dark);
    prefs.values.insert(QStringLiteral("__theme_mode__"), false);
    theme->initialize(prefs.store());
    EXPECT_EQ(theme->themeMode(), CorvaneTheme::Light);
    // The store points into prefs, which is destroyed when the test returns, so the shared theme
    // must let go of it here.
    theme->initialize({});
}

TEST(Util, ResponsiveClassesSplitAt479_767_991)
{
    using corvane::WidthClass;
    // Each limit belongs to the wider class: 478 is still a phone and 479 already a tablet.
    const std::pair<qreal, WidthClass> cases[] = {
        {478, WidthClass::Phone},           {479, WidthClass::Tablet},
        {766, WidthClass::Tablet},          {767, WidthClass::TabletLandscape},
        {990, WidthClass::TabletLandscape}, {991, WidthClass::Desktop}};
    for (const auto &[w, cls] : cases)
        EXPECT_EQ(corvane::widthClass(w), cls) << w;
    // The first flag speaks for phones and the last for desktops. At 991 the three true flags
    // before it make no difference.
    EXPECT_FALSE(corvane::responsiveVisibility(991, true, true, true, false));
    EXPECT_TRUE(corvane::responsiveVisibility(478, true, false, false, false));
    // This limit is not one of the class limits: 767 is already TabletLandscape but not yet wide.
    EXPECT_FALSE(corvane::isWide(767));
    EXPECT_TRUE(corvane::isWide(768));
}

TEST(Util, TextsNumbersAndDates)
{
    // Ten characters pass unchanged. An eleventh is cut off and an ellipsis added, so the result
    // is itself eleven characters long.
    EXPECT_EQ(corvane::maybeHandleOverflow(QStringLiteral("0123456789")), QStringLiteral("0123456789"));
    EXPECT_EQ(corvane::maybeHandleOverflow(QStringLiteral("0123456789A")), QStringLiteral("0123456789") + QChar(0x2026));

    using corvane::DecimalType;
    using corvane::FormatType;
    // At most three decimals are kept, rounded: .5678 becomes .568. Thousands are grouped and the
    // currency sign stands in front.
    EXPECT_EQ(corvane::formatNumber(1234.5678, FormatType::decimal, DecimalType::automatic, QStringLiteral("$")),
              QStringLiteral("$1,234.568"));
    EXPECT_EQ(corvane::formatNumber(std::nullopt, FormatType::decimal, DecimalType::automatic, QStringLiteral("$")), QString());
    // A currency text that is given but empty still yields a dollar sign, whereas leaving the
    // argument out, as in the next check, yields none.
    EXPECT_EQ(corvane::formatNumber(5, FormatType::decimal, DecimalType::automatic, QString()), QStringLiteral("$5"));
    EXPECT_EQ(corvane::formatNumber(0.5, FormatType::decimal, DecimalType::periodDecimal), QStringLiteral("0.5"));
    // Compact form keeps three significant digits: 1234567 gives 1.23M and 12345 gives 12.3K.
    // Rounding can carry into the next unit, so 999999 is 1M and not 1000K. Below a thousand no
    // unit is added.
    EXPECT_EQ(corvane::formatNumber(1234567, FormatType::compact), QStringLiteral("1.23M"));
    EXPECT_EQ(corvane::formatNumber(999999, FormatType::compact), QStringLiteral("1M"));
    EXPECT_EQ(corvane::formatNumber(12345, FormatType::compact), QStringLiteral("12.3K"));
    EXPECT_EQ(corvane::formatNumber(950, FormatType::compact), QStringLiteral("950"));

    EXPECT_EQ(corvane::dateTimeFormat(QStringLiteral("d/M/yy"), std::nullopt), QString());
    const QDateTime t(QDate(2024, 3, 5), QTime(14, 7));
    EXPECT_EQ(corvane::dateTimeFormat(QStringLiteral("d/M/yy H:mm"), t), QStringLiteral("5/3/24 14:07"));
    // A single y writes the full year where yy writes two digits. A single h or m is not padded,
    // so 14:07 reads 2:7 PM.
    EXPECT_EQ(corvane::dateTimeFormat(QStringLiteral("d/M/y h:m a"), t), QStringLiteral("5/3/2024 2:7 PM"));

    // An optional that holds a null string counts as having no value, but a number 0.0 is a value
    // and is kept.
    EXPECT_EQ(corvane::valueOrDefault(std::optional<QString>(QString()), QStringLiteral("x")), QStringLiteral("x"));
    EXPECT_EQ(corvane::valueOrDefault(std::optional<double>(0.0), 7.0), 0.0);
    // The separator goes only between items, so n items become 2n - 1: one item stays alone and
    // three become five.
    EXPECT_EQ(corvane::divide(QList<int>{1}, 0), QList<int>{1});
    EXPECT_EQ(corvane::divide(QList<int>{1, 2, 3}, 0), (QList<int>{1, 0, 2, 0, 3}));
    // Descending; among equal keys the later item comes first.
    const QList<std::pair<int, char>> quotes{{5, 'a'}, {9, 'b'}, {9, 'c'}, {1, 'd'}};
    const auto sorted = corvane::sortedList(quotes, [](const auto &q) { return q.first; });
    EXPECT_EQ(sorted.front().second, 'c');
    EXPECT_EQ(sorted.back().second, 'd');
}

TEST(Util, RandomStringsLocalesAndLinks)
{
    // Length and characters are random, so one draw would say little; 300 draws make a stray
    // length or character likely to show.
    for (int i = 0; i < 300; ++i) {
        const QString s = corvane::randomString();
        ASSERT_GE(s.size(), 8);
        ASSERT_LE(s.size(), 20);
        // isLetterOrNumber() also accepts letters outside ASCII, hence the second condition.
        for (QChar c : s)
            ASSERT_TRUE(c.isLetterOrNumber() && c.unicode() < 128) << s.toStdString();
    }
    EXPECT_TRUE(corvane::CVLocalizationsDelegate::isSupported(QStringLiteral("en")));
    EXPECT_TRUE(corvane::CVLocalizationsDelegate::isSupported(QStringLiteral("en_")));
    EXPECT_FALSE(corvane::CVLocalizationsDelegate::isSupported(QStringLiteral("en_US")));
    EXPECT_FALSE(corvane::CVLocalizationsDelegate::isSupported(QStringLiteral("de")));

    QList<QUrl> opened;
    // This opener agrees to everything, so any refusal below must come from launchURL itself. An
    // empty return value means success, any other text is the error message.
    corvane::setUrlOpener([&](const QUrl &u) { opened << u; return true; });
    EXPECT_TRUE(corvane::launchURL(QStringLiteral("https://explorer.example/tx/ab%23cd")).isEmpty());
    EXPECT_TRUE(corvane::launchURL(QStringLiteral("file:///etc/passwd")).startsWith(QStringLiteral("Could not launch ")));
    EXPECT_FALSE(corvane::launchURL(QStringLiteral("javascript:alert(1)")).isEmpty());
    EXPECT_FALSE(corvane::launchURL(QString()).isEmpty());
    // The refused links must not only report an error but also never reach the opener, so just the
    // https one is counted.
    EXPECT_EQ(opened.size(), 1);
    // The opener refers to the local list and must be removed before that list goes out of scope.
    corvane::setUrlOpener({});
}

TEST(Util, ToastInsetAndDialogWidthFollowTheWindow)
{
    CVUtil util;
    // The inset depends on the band the width falls in: 399 takes a tenth, 400 takes 40 plus 2
    // percent (48), and 620 takes a fixed 60. The narrow 339 takes only 4 percent, 13.56.
    EXPECT_DOUBLE_EQ(util.toastInset(399), 39.9);
    EXPECT_DOUBLE_EQ(util.toastInset(400), 48);
    EXPECT_DOUBLE_EQ(util.toastInset(619), 40 + 0.02 * 619);
    EXPECT_DOUBLE_EQ(util.toastInset(620), 60);
    EXPECT_DOUBLE_EQ(util.toastInset(339), 339 * 0.04);
    // On a narrow window the card is 32 less than the window; at 800 it is 350.
    EXPECT_DOUBLE_EQ(util.dialogCardWidth(300), 268);
    EXPECT_DOUBLE_EQ(util.dialogCardWidth(800), 350);
}

// The four fonts are held once, in the binary itself: a thread that draws text in each weight adds
// their faces and shaping tables (1.4 MB here), not copies of their files (1.3 MB together).
// Registered by their resource path, every thread that drew text read each file into a copy of its
// own (3.5 MB a thread).
TEST(Theme, TheFontsAreNotCopiedByTheThreadsThatDrawText)
{
#if defined(__SANITIZE_ADDRESS__) || !defined(__GLIBC__)
    // Address sanitizer replaces malloc, so glibc's own counters would not see the allocations.
    GTEST_SKIP() << "glibc's own heap is measured";
#else
    // Large blocks are mapped on their own and counted in hblkhd, not in uordblks, so both are
    // needed.
    const auto heapBytes = [] {
        const struct mallinfo2 heap = mallinfo2();
        return qint64(heap.uordblks + heap.hblkhd);
    };
    // A failed ASSERT inside the lambda leaves only the lambda. The value then stays -1, and the
    // check after the wait stops the test.
    qint64 added = -1;
    std::unique_ptr<QThread> drawer(QThread::create([&] {
        const qint64 before = heapBytes();
        // The canvas is still alive at the second measurement, so its 400 x 200 x 4 = 320,000
        // bytes count towards the limit.
        QImage canvas(400, 200, QImage::Format_ARGB32_Premultiplied);
        canvas.fill(Qt::white);
        QPainter painter(&canvas);
        int y = 40;
        for (const int weight : {400, 500, 600, 700}) {
            QFont font(QStringLiteral("Montserrat"), 14);
            font.setWeight(QFont::Weight(weight));
            // Qt quietly substitutes another family when one is missing, and the figures would
            // then describe the wrong font.
            ASSERT_EQ(QFontInfo(font).family(), QStringLiteral("Montserrat"));
            painter.setFont(font);
            painter.drawText(10, y, QStringLiteral("Total balance 1,234.56"));
            y += 40;
        }
        painter.end();
        added = heapBytes() - before;
    }));
    drawer->start();
    // The result may be read only once the thread has ended.
    drawer->wait();
    ASSERT_GE(added, 0);
    // The limit lies between the 1.4 MB of faces and tables and the 3.5 MB that copied files would
    // take.
    EXPECT_LT(added, 2 * 1024 * 1024) << "the thread added " << added / 1024 << " KB";
#endif
}
