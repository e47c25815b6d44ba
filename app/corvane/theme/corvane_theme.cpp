#include "corvane/theme/corvane_theme.h"

#include <QDebug>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QJSEngine>
#include <QPalette>
#include <QResource>
#include <QStringList>

#include <algorithm>
#include <cmath>

QFont CVTextStyle::font() const
{
    QFont f(family);
    f.setPixelSize(qMax(1, qRound(fontSize)));
    if (hasWeight())
        f.setWeight(QFont::Weight(fontWeight));
    f.setItalic(italic);
    f.setUnderline(decoration == QLatin1String("underline"));
    f.setStrikeOut(decoration == QLatin1String("lineThrough"));
    f.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    return f;
}

bool CVTextStyle::operator==(const CVTextStyle &o) const
{
    return family == o.family && fontSize == o.fontSize && fontWeight == o.fontWeight
        && color == o.color && italic == o.italic && decoration == o.decoration
        && lineHeight == o.lineHeight && letterSpacing == o.letterSpacing;
}

namespace {
constexpr QRgb kLight[14] = {0xFFF02A5F, 0xFF6B5ECB, 0xFF000000, 0xFF848E9C, 0xFFFFFFFF,
                             0xFFF4F3F8, 0xFF2EBD85, 0xFFE3BE3B, 0xFFE33B54, 0x1A000000,
                             0xFFF2F2F2, 0x326B5ECB, 0xFFF4F3F8, 0xFF000000};
constexpr QRgb kDark[14] = {0xFFF02A5F, 0xFFC7BFFF, 0xFFFFFFFF, 0xFF848E9C, 0xFF1B1B1C,
                            0xFF242426, 0xFF48FF91, 0xFFE3C839, 0xFFE33939, 0x1AFFFFFF,
                            0xFF272727, 0x32C7BFFF, 0xFF1E1E20, 0xFFFFFFFF};

// WCAG 2 contrast between two opaque colours.
double contrastRatio(const QColor &a, const QColor &b)
{
    auto luminance = [](const QColor &c) {
        auto linear = [](double v) { return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); };
        return 0.2126 * linear(c.redF()) + 0.7152 * linear(c.greenF()) + 0.0722 * linear(c.blueF());
    };
    const double la = luminance(a), lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// `color` moved towards black over light surfaces, towards white over dark ones, in small steps
// until it reads on each of them at `target`: by default a little above 4.5:1 so that no rounding
// takes it below.
QColor readableOnAll(const QColor &color, std::initializer_list<QColor> surfaces, double target = 4.6)
{
    const QColor start = color.toRgb();
    const bool lightSurfaces = surfaces.size() > 0 && surfaces.begin()->lightnessF() >= 0.5;
    const QColor goal = lightSurfaces ? QColor(Qt::black) : QColor(Qt::white);
    for (int step = 0; step <= 50; ++step) {
        const double t = step / 50.0;
        const QColor c = QColor::fromRgbF(start.redF() + (goal.redF() - start.redF()) * t,
                                          start.greenF() + (goal.greenF() - start.greenF()) * t,
                                          start.blueF() + (goal.blueF() - start.blueF()) * t);
        if (std::all_of(surfaces.begin(), surfaces.end(), [&](const QColor &s) { return contrastRatio(c, s) >= target; }))
            return c;
    }
    return goal;
}
} // namespace

QColor CorvanePalette::errorText() const
{
    // The small reasons (10 logical pixels) draw their thin strokes lighter than their colour:
    // at 4.6:1 by value they measured 4.2:1 on the picture.
    return readableOnAll(error(), {primaryBackground(), secondaryBackground(), hover(), secondaryBackgroundPay()}, 5.2);
}

QRgb LightModeTheme::argb(int role) const { return kLight[role]; }
QRgb DarkModeTheme::argb(int role) const { return kDark[role]; }

CVTextStyle ThemeTypography::make(qreal size, int weight) const
{
    CVTextStyle s;
    s.fontSize = size;
    s.fontWeight = weight;
    s.color = m_text;
    return s;
}

CVTextStyle ThemeTypography::byName(const QString &name) const
{
    static const QHash<QString, CVTextStyle (ThemeTypography::*)() const> table = {
        {QStringLiteral("displayLarge"), &ThemeTypography::displayLarge},
        {QStringLiteral("displayMedium"), &ThemeTypography::displayMedium},
        {QStringLiteral("displaySmall"), &ThemeTypography::displaySmall},
        {QStringLiteral("headlineLarge"), &ThemeTypography::headlineLarge},
        {QStringLiteral("headlineMedium"), &ThemeTypography::headlineMedium},
        {QStringLiteral("titleLarge"), &ThemeTypography::titleLarge},
        {QStringLiteral("titleMedium"), &ThemeTypography::titleMedium},
        {QStringLiteral("titleSmall"), &ThemeTypography::titleSmall},
        {QStringLiteral("labelLarge"), &ThemeTypography::labelLarge},
        {QStringLiteral("labelMedium"), &ThemeTypography::labelMedium},
        {QStringLiteral("labelSmall"), &ThemeTypography::labelSmall},
        {QStringLiteral("bodyLarge"), &ThemeTypography::bodyLarge},
        {QStringLiteral("bodyMedium"), &ThemeTypography::bodyMedium},
        {QStringLiteral("bodySmall"), &ThemeTypography::bodySmall},
    };
    auto it = table.constFind(name);
    return it == table.constEnd() ? bodyMedium() : (this->**it)();
}

CVTextStyle TextStyleHelper::override(const CVTextStyle &style, const TextStyleOverride &changes)
{
    CVTextStyle out;
    out.family = QStringLiteral("Montserrat");
    out.color = changes.color.value_or(style.color);
    out.fontSize = changes.fontSize.value_or(style.fontSize);
    out.fontWeight = changes.fontWeight.value_or(style.fontWeight);
    // Decoration and line height are not carried over from the base style.
    out.decoration = changes.decoration.value_or(QString());
    out.lineHeight = changes.lineHeight.value_or(-1);
    out.italic = style.italic;
    out.letterSpacing = 0;
    return out;
}

CorvaneTheme::CorvaneTheme(QObject *parent) : QObject(parent)
{
    if (qGuiApp)
        m_systemDark = QGuiApplication::palette().color(QPalette::Window).lightness() < 128;
}

CorvaneTheme *CorvaneTheme::instance()
{
    static CorvaneTheme *theme = [] {
        auto *t = new CorvaneTheme;
        QJSEngine::setObjectOwnership(t, QJSEngine::CppOwnership);
        return t;
    }();
    return theme;
}

CorvaneTheme *CorvaneTheme::create(QQmlEngine *, QJSEngine *)
{
    return instance();
}

void CorvaneTheme::initialize(Store store)
{
    m_store = std::move(store);
    const ThemeMode saved = savedThemeMode();
    if (saved != m_mode) {
        m_mode = saved;
        emit themeChanged();
    }
}

CorvaneTheme::ThemeMode CorvaneTheme::savedThemeMode() const
{
    if (!m_store.getBool)
        return System;
    const std::optional<bool> dark = m_store.getBool(QString::fromLatin1(kThemeModeKey));
    if (!dark)
        return System;
    return *dark ? Dark : Light;
}

void CorvaneTheme::saveThemeMode(ThemeMode mode)
{
    if (!m_store.getBool)
        return;
    const QString key = QString::fromLatin1(kThemeModeKey);
    if (mode == System) {
        if (m_store.remove)
            m_store.remove(key);
    } else if (m_store.setBool) {
        m_store.setBool(key, mode == Dark);
    }
}

void CorvaneTheme::setThemeMode(ThemeMode mode)
{
    saveThemeMode(mode);
    if (mode == m_mode)
        return;
    m_mode = mode;
    emit themeChanged();
}

void CorvaneTheme::setSystemDark(bool dark)
{
    if (dark == m_systemDark)
        return;
    m_systemDark = dark;
    emit themeChanged();
}

bool CorvaneTheme::isDark() const
{
    return m_mode == Dark || (m_mode == System && m_systemDark);
}

std::unique_ptr<CorvanePalette> CorvaneTheme::palette(bool dark)
{
    if (dark)
        return std::make_unique<DarkModeTheme>();
    return std::make_unique<LightModeTheme>();
}

std::unique_ptr<CorvanePalette> CorvaneTheme::of() const
{
    return palette(isDark());
}

CVTextStyle CorvaneTheme::override(const CVTextStyle &style, const QVariantMap &changes) const
{
    TextStyleOverride o;
    if (changes.contains(QStringLiteral("color")))
        o.color = changes.value(QStringLiteral("color")).value<QColor>();
    if (changes.contains(QStringLiteral("decoration")))
        o.decoration = changes.value(QStringLiteral("decoration")).toString();
    if (changes.contains(QStringLiteral("fontSize")))
        o.fontSize = changes.value(QStringLiteral("fontSize")).toReal();
    if (changes.contains(QStringLiteral("fontWeight")))
        o.fontWeight = changes.value(QStringLiteral("fontWeight")).toInt();
    if (changes.contains(QStringLiteral("lineHeight")))
        o.lineHeight = changes.value(QStringLiteral("lineHeight")).toReal();
    return TextStyleHelper::override(style, o);
}

QColor CorvaneTheme::readableOn(const QColor &color, const QColor &background) const
{
    return readableOnAll(color, {background.toRgb()});
}

bool CorvaneTheme::loadFonts()
{
    bool ok = true;
    const QStringList files = {QStringLiteral(":/fonts/Montserrat_400Regular.ttf"),
                               QStringLiteral(":/fonts/Montserrat_500Medium.ttf"),
                               QStringLiteral(":/fonts/Montserrat_600SemiBold.ttf"),
                               QStringLiteral(":/fonts/Montserrat_700Bold.ttf")};
    for (const QString &f : files) {
        // The bytes in the binary itself, stored uncompressed, are registered without a copy. A
        // resource path would be read into a copy at registration and again by every thread that
        // draws text (FreeType's faces are per thread): three copies of each font.
        const QResource resource(f);
        const QByteArray bytes = resource.compressionAlgorithm() == QResource::NoCompression
            ? QByteArray::fromRawData(reinterpret_cast<const char *>(resource.data()), resource.size())
            : resource.uncompressedData();
        if (bytes.isEmpty() || QFontDatabase::addApplicationFontFromData(bytes) < 0) {
            qWarning().noquote() << "Could not load font" << f;
            ok = false;
        }
    }
    return ok;
}
