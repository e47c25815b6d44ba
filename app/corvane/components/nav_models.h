#pragma once

#include "corvane/model/corvane_model.h"
#include "corvane/timer/corvane_clock.h"

#include <QVariantList>

// The phone bar of five icon buttons at the foot of the main pages. The highlight comes only from
// the index the page passes; there is no entry 1 (the receive page passes it and lights nothing).
class BottomNavModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)

public:
    struct Entry
    {
        int index;
        int glyph;
        int iconSize;
        QString route;
    };
    static const QList<Entry> &table();

    Q_INVOKABLE explicit BottomNavModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    QVariantList entries() const;
    Q_INVOKABLE static bool isHighlighted(int entryIndex, int selectedIndex) { return entryIndex == selectedIndex; }
    // Pushes the entry's route, also when its page is the one shown.
    Q_INVOKABLE void navigate(const QString &route);
};

// One menu button of the side menu: an icon, a caption shown while the menu is open, and the
// hover fill of an unselected button. The caption stays transparent for 110 ms after it appears
// and then fades in over 50 ms.
class GradientIconButtonModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY changed)
    Q_PROPERTY(bool showText READ showText WRITE setShowText NOTIFY changed)
    Q_PROPERTY(bool captionOpaque READ captionOpaque NOTIFY changed)

public:
    static constexpr int kCaptionDelayMs = 110;
    static constexpr int kCaptionFadeMs = 50;
    static constexpr int kResizeMs = 100;

    Q_INVOKABLE explicit GradientIconButtonModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    ~GradientIconButtonModel() override;

    bool hovered() const { return m_hovered; }
    void setHovered(bool v);
    bool showText() const { return m_showText; }
    // Showing the caption widens the button and starts the caption's delayed fade; hiding it
    // narrows the button and removes the caption at once.
    void setShowText(bool v);
    bool captionOpaque() const { return m_captionOpaque; }

    Q_INVOKABLE static qreal buttonWidth(bool showText) { return showText ? 152 : 48; }
    // "Home" for an empty caption.
    Q_INVOKABLE static QString caption(const QString &text);
    // The hover fill shows only on an unselected button.
    Q_INVOKABLE bool showsHoverFill(bool selected) const { return m_hovered && !selected; }

    void dispose() override;

private:
    bool m_hovered = false;
    bool m_showText = false;
    bool m_captionOpaque = false;
    CorvaneClock::TimerId m_fade = 0;
};

// The desktop menu at the left edge: logo, five menu buttons and the theme button. The pointer
// over the menu opens all captions together.
class SideMenuModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool menuHovered READ menuHovered WRITE setMenuHovered NOTIFY changed)
    Q_PROPERTY(QVariantList entries READ entries CONSTANT)
    Q_PROPERTY(QString themeCaption READ themeCaption NOTIFY changed)

public:
    struct Entry
    {
        int index;
        QString caption;
        int glyph;
        QString route;
    };
    static const QList<Entry> &table();
    static constexpr int kButtons = 6; // five entries and the theme button

    Q_INVOKABLE explicit SideMenuModel(QObject *parent = nullptr);

    bool menuHovered() const { return m_menuHovered; }
    void setMenuHovered(bool v);
    QVariantList entries() const;
    // The models of the six buttons in menu order (the theme button last).
    Q_INVOKABLE GradientIconButtonModel *buttonModel(int i) const;
    Q_INVOKABLE static bool isSelected(int entryIndex, int selectedIndex) { return entryIndex == selectedIndex; }
    Q_INVOKABLE void navigate(const QString &route);
    // Names the mode in force, not the one a press selects.
    QString themeCaption() const;
    // Dark when the brightness in force is light, else light; saved with the theme.
    Q_INVOKABLE void toggleTheme();

    void initState(QObject *context) override;
    void dispose() override;

private:
    bool m_menuHovered = false;
    QList<GradientIconButtonModel *> m_buttons;
};
