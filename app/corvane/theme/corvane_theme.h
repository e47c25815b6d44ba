#pragma once

#include <QColor>
#include <QFont>
#include <QObject>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

class QQmlEngine;
class QJSEngine;

// One text style: the family is always "Montserrat"; weight and line height may be unset.
struct CVTextStyle
{
    Q_GADGET
    QML_VALUE_TYPE(cvTextStyle)
    Q_PROPERTY(QString family MEMBER family)
    Q_PROPERTY(qreal fontSize MEMBER fontSize)
    Q_PROPERTY(int fontWeight MEMBER fontWeight)
    Q_PROPERTY(QColor color MEMBER color)
    Q_PROPERTY(bool italic MEMBER italic)
    Q_PROPERTY(QString decoration MEMBER decoration)
    Q_PROPERTY(qreal lineHeight MEMBER lineHeight)
    Q_PROPERTY(qreal letterSpacing MEMBER letterSpacing)
    Q_PROPERTY(QFont font READ font)

public:
    static constexpr int kUnsetWeight = -1;
    QString family = QStringLiteral("Montserrat");
    qreal fontSize = 14;
    int fontWeight = kUnsetWeight; // CSS weight (400, 600); unset inherits the default
    QColor color;
    bool italic = false;
    QString decoration;    // "" (none), "underline", "lineThrough"
    qreal lineHeight = -1; // multiple of the font size; -1 unset
    qreal letterSpacing = 0;

    bool hasWeight() const { return fontWeight != kUnsetWeight; }
    QFont font() const;
    bool operator==(const CVTextStyle &o) const;
};

// The 14 colour roles of a palette.
class CorvanePalette
{
public:
    virtual ~CorvanePalette() = default;
    virtual bool isDark() const = 0;
    QColor primary() const { return c(0); }
    QColor alternate() const { return c(1); }
    QColor primaryText() const { return c(2); }
    QColor secondaryText() const { return c(3); }
    QColor primaryBackground() const { return c(4); }
    QColor secondaryBackground() const { return c(5); }
    QColor success() const { return c(6); }
    QColor warning() const { return c(7); }
    QColor error() const { return c(8); }
    QColor lineColor() const { return c(9); }
    QColor hover() const { return c(10); }
    QColor graphBackground() const { return c(11); }
    QColor secondaryBackgroundPay() const { return c(12); }
    QColor pinkButtonBackground() const { return c(13); }
    // The warning box: a yellow tint, and a text that reads on it at 4.5:1 or more over either
    // background (the opaque yellow does on the dark theme, not on the light one).
    QColor warningBackground() const { return QColor::fromRgba(0x34E3C839); }
    QColor warningText() const { return isDark() ? warning() : QColor::fromRgba(0xFF6E5600); }
    // The error colour for texts (reasons, failures, notices): the plain error red reads at under
    // 4.5:1 on the light theme's grey surfaces and on the dark theme's, so texts take it moved
    // towards the text colour until it reads on every surface of the theme.
    QColor errorText() const;

protected:
    virtual QRgb argb(int role) const = 0;

private:
    QColor c(int role) const { return QColor::fromRgba(argb(role)); }
};

class LightModeTheme final : public CorvanePalette
{
public:
    bool isDark() const override { return false; }

protected:
    QRgb argb(int role) const override;
};

class DarkModeTheme final : public CorvanePalette
{
public:
    bool isDark() const override { return true; }

protected:
    QRgb argb(int role) const override;
};

// The 14 text styles bound to a palette.
class ThemeTypography
{
public:
    explicit ThemeTypography(const CorvanePalette &palette) : m_text(palette.primaryText()) {}
    CVTextStyle displayLarge() const { return make(34, 400); }
    CVTextStyle displayMedium() const { return make(30, 400); }
    CVTextStyle displaySmall() const { return make(28, 400); }
    CVTextStyle headlineLarge() const { return make(26, 600); }
    CVTextStyle headlineMedium() const { return make(22, 600); }
    CVTextStyle titleLarge() const { return make(18, 600); }
    CVTextStyle titleMedium() const { return make(16, 600); }
    CVTextStyle titleSmall() const { return make(14, 600); }
    CVTextStyle labelLarge() const { return make(12, 600); }
    CVTextStyle labelMedium() const { return make(10, 600); }
    CVTextStyle labelSmall() const { return make(9, 600); }
    CVTextStyle bodyLarge() const { return make(14, CVTextStyle::kUnsetWeight); }
    CVTextStyle bodyMedium() const { return make(12, 400); }
    CVTextStyle bodySmall() const { return make(10, 400); }
    CVTextStyle byName(const QString &name) const;

private:
    CVTextStyle make(qreal size, int weight) const;
    QColor m_text;
};

struct TextStyleOverride
{
    std::optional<QColor> color;
    std::optional<QString> decoration;
    std::optional<qreal> fontSize;
    std::optional<int> fontWeight;
    std::optional<qreal> lineHeight;
};

namespace TextStyleHelper {
CVTextStyle override(const CVTextStyle &style, const TextStyleOverride &changes = {});
}

// The theme in force: the saved mode (light, dark or system), the palette that matches the
// brightness it gives, and the text styles. QML reads it as the singleton CorvaneTheme.
class CorvaneTheme : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(ThemeMode themeMode READ themeMode WRITE setThemeMode NOTIFY themeChanged)
    Q_PROPERTY(bool dark READ isDark NOTIFY themeChanged)
    Q_PROPERTY(bool systemDark READ systemDark WRITE setSystemDark NOTIFY themeChanged)
#define CV_COLOR(name) Q_PROPERTY(QColor name READ name NOTIFY themeChanged)
    CV_COLOR(primary)
    CV_COLOR(alternate)
    CV_COLOR(primaryText)
    CV_COLOR(secondaryText)
    CV_COLOR(primaryBackground)
    CV_COLOR(secondaryBackground)
    CV_COLOR(success)
    CV_COLOR(warning)
    CV_COLOR(error)
    CV_COLOR(lineColor)
    CV_COLOR(hover)
    CV_COLOR(graphBackground)
    CV_COLOR(secondaryBackgroundPay)
    CV_COLOR(pinkButtonBackground)
    CV_COLOR(warningBackground)
    CV_COLOR(warningText)
    CV_COLOR(errorText)
#undef CV_COLOR
#define CV_STYLE(name) Q_PROPERTY(CVTextStyle name READ name NOTIFY themeChanged)
    CV_STYLE(displayLarge)
    CV_STYLE(displayMedium)
    CV_STYLE(displaySmall)
    CV_STYLE(headlineLarge)
    CV_STYLE(headlineMedium)
    CV_STYLE(titleLarge)
    CV_STYLE(titleMedium)
    CV_STYLE(titleSmall)
    CV_STYLE(labelLarge)
    CV_STYLE(labelMedium)
    CV_STYLE(labelSmall)
    CV_STYLE(bodyLarge)
    CV_STYLE(bodyMedium)
    CV_STYLE(bodySmall)
#undef CV_STYLE

public:
    enum ThemeMode { System, Light, Dark };
    Q_ENUM(ThemeMode)

    static constexpr const char *kThemeModeKey = "__theme_mode__";

    // The preferences store as the theme sees it: read, write and remove one bool entry.
    struct Store
    {
        std::function<std::optional<bool>(const QString &)> getBool;
        std::function<void(const QString &, bool)> setBool;
        std::function<void(const QString &)> remove;
    };

    static CorvaneTheme *instance();
    static CorvaneTheme *create(QQmlEngine *, QJSEngine *);

    // Opens the preferences store for the theme mode and applies the saved mode.
    void initialize(Store store);
    bool isInitialized() const { return bool(m_store.getBool); }
    // The saved mode: absent -> system, true -> dark, false -> light; system before initialize.
    ThemeMode savedThemeMode() const;
    // System removes the entry, dark stores true, light stores false; nothing before initialize.
    void saveThemeMode(ThemeMode mode);

    ThemeMode themeMode() const { return m_mode; }
    // Sets the mode in force and saves it (setDarkModeSetting).
    Q_INVOKABLE void setThemeMode(CorvaneTheme::ThemeMode mode);
    bool systemDark() const { return m_systemDark; }
    void setSystemDark(bool dark);
    bool isDark() const;

    // The palette of the brightness in force; a new object every call.
    std::unique_ptr<CorvanePalette> of() const;
    static std::unique_ptr<CorvanePalette> palette(bool dark);
    ThemeTypography typography() const { return ThemeTypography(*of()); }

#define CV_COLOR_GETTER(name) QColor name() const { return of()->name(); }
    CV_COLOR_GETTER(primary)
    CV_COLOR_GETTER(alternate)
    CV_COLOR_GETTER(primaryText)
    CV_COLOR_GETTER(secondaryText)
    CV_COLOR_GETTER(primaryBackground)
    CV_COLOR_GETTER(secondaryBackground)
    CV_COLOR_GETTER(success)
    CV_COLOR_GETTER(warning)
    CV_COLOR_GETTER(error)
    CV_COLOR_GETTER(lineColor)
    CV_COLOR_GETTER(hover)
    CV_COLOR_GETTER(graphBackground)
    CV_COLOR_GETTER(secondaryBackgroundPay)
    CV_COLOR_GETTER(pinkButtonBackground)
    CV_COLOR_GETTER(warningBackground)
    CV_COLOR_GETTER(warningText)
    CV_COLOR_GETTER(errorText)
#undef CV_COLOR_GETTER
#define CV_STYLE_GETTER(name) CVTextStyle name() const { return typography().name(); }
    CV_STYLE_GETTER(displayLarge)
    CV_STYLE_GETTER(displayMedium)
    CV_STYLE_GETTER(displaySmall)
    CV_STYLE_GETTER(headlineLarge)
    CV_STYLE_GETTER(headlineMedium)
    CV_STYLE_GETTER(titleLarge)
    CV_STYLE_GETTER(titleMedium)
    CV_STYLE_GETTER(titleSmall)
    CV_STYLE_GETTER(labelLarge)
    CV_STYLE_GETTER(labelMedium)
    CV_STYLE_GETTER(labelSmall)
    CV_STYLE_GETTER(bodyLarge)
    CV_STYLE_GETTER(bodyMedium)
    CV_STYLE_GETTER(bodySmall)
#undef CV_STYLE_GETTER

    // TextStyleHelper.override for QML: keys color, decoration, fontSize, fontWeight, lineHeight.
    Q_INVOKABLE CVTextStyle override(const CVTextStyle &style, const QVariantMap &changes = {}) const;
    Q_INVOKABLE CVTextStyle style(const QString &name) const { return typography().byName(name); }

    // `color` as a text on `background`: unchanged where it reads at 4.5:1 or more, else moved
    // towards black (on a light background) or white (on a dark one) until it does. For texts whose
    // colour comes with the message (a toast's title).
    Q_INVOKABLE QColor readableOn(const QColor &color, const QColor &background) const;

    // Loads the bundled fonts; returns false when one could not be loaded.
    static bool loadFonts();

signals:
    void themeChanged();

private:
    explicit CorvaneTheme(QObject *parent = nullptr);
    Store m_store;
    ThemeMode m_mode = System;
    bool m_systemDark = false;
};
