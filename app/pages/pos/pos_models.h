#pragma once
// The point-of-sale ("Pelko Pay") settings pages: the phone and desktop page, the desktop top bar
// and its buttons, the tabbed settings card with the business information form, and the logo
// sheet. Nothing here is stored or sent: texts, tabs and the picked logo end with their page or
// sheet, and the form's buttons only log.

#include "corvane/components/nav_models.h"
#include "corvane/model/corvane_model.h"
#include "corvane/model/text_controller.h"
#include "corvane/values/uploaded_file.h"

#include <QCoro/QCoroQmlTask>
#include <QCoro/QCoroTask>
#include <QPointer>

#include <array>

namespace business {
// What the form's and the sheet's inert buttons write on the debug console.
inline const QString kButtonPressedLog = QStringLiteral("Button pressed ...");
inline const QString kIconButtonPressedLog = QStringLiteral("IconButton pressed ...");
constexpr int kFieldDebounceMs = 1000;
} // namespace business

// One button of the desktop top bar: the pointer over it fills it.
class PPTopBarButtonModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool isHovered READ isHovered WRITE setHovered NOTIFY changed)

public:
    Q_INVOKABLE explicit PPTopBarButtonModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    bool isHovered() const { return m_hovered; }
    void setHovered(bool hovered);
    // "categorie" for an empty label.
    Q_INVOKABLE static QString caption(const QString &label);

private:
    bool m_hovered = false;
};

// The desktop top bar: logo and name, the buttons "Payments", "Balances", "Settings" (the last
// selected, none with an action) and an avatar.
class PPTopBarModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(QStringList labels READ labels CONSTANT)

public:
    static constexpr int kSelected = 2;

    Q_INVOKABLE explicit PPTopBarModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    static QStringList labels();
    Q_INVOKABLE PPTopBarButtonModel *buttonModel(int index) const { return m_buttons.value(index); }
    Q_INVOKABLE static bool isSelected(int index) { return index == kSelected; }
    // The buttons' action: nothing.
    Q_INVOKABLE QCoro::QmlTask tapButton(int index);

    void initState(QObject *context) override;
    void dispose() override;

private:
    QList<PPTopBarButtonModel *> m_buttons;
};

// The settings card. Each layout has its own tabs and fields (set 1 desktop, set 2 phone), so
// the two never share a text. A field's Save and Cancel show only while its text was not empty
// when the card was last drawn; typing redraws the card 1 second after the last keystroke.
class PaySettingsCategoriesModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its page")
    Q_PROPERTY(CVTextController *nameTextFieldTextController1 READ name1 NOTIFY controllersChanged)
    Q_PROPERTY(CVTextController *emailTextFieldTextController1 READ email1 NOTIFY controllersChanged)
    Q_PROPERTY(CVTextController *nameTextFieldTextController2 READ name2 NOTIFY controllersChanged)
    Q_PROPERTY(CVTextController *emailTextFieldTextController2 READ email2 NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *nameFocusNode1 READ nameFocus1 NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *emailFocusNode1 READ emailFocus1 NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *nameFocusNode2 READ nameFocus2 NOTIFY controllersChanged)
    Q_PROPERTY(CVFocusNode *emailFocusNode2 READ emailFocus2 NOTIFY controllersChanged)

public:
    enum Field { Name, Email };
    Q_ENUM(Field)
    static const QStringList &tabLabels();

    Q_INVOKABLE explicit PaySettingsCategoriesModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    CVTextController *name1() const { return m_name[0]; }
    CVTextController *email1() const { return m_email[0]; }
    CVTextController *name2() const { return m_name[1]; }
    CVTextController *email2() const { return m_email[1]; }
    CVFocusNode *nameFocus1() const { return m_nameFocus[0]; }
    CVFocusNode *emailFocus1() const { return m_emailFocus[0]; }
    CVFocusNode *nameFocus2() const { return m_nameFocus[1]; }
    CVFocusNode *emailFocus2() const { return m_emailFocus[1]; }
    CVTextController *controller(bool desktop, Field field) const;
    // The field's debounce tag: "_model." and its controller's name.
    static QString debounceTag(bool desktop, Field field);

    // The view state's start: both tab bars on their first tab, and the fields' controllers and
    // focus nodes the model does not hold yet.
    Q_INVOKABLE void startView();
    Q_INVOKABLE QStringList tabs() const { return tabLabels(); }
    Q_INVOKABLE int selectedTab(bool desktop) const { return m_tab[desktop ? 0 : 1]; }
    // Switches the layout's tab (each tab's own action does nothing) and redraws the card.
    Q_INVOKABLE void selectTab(bool desktop, int index);

    Q_INVOKABLE void fieldEdited(bool desktop, Field field, const QString &text);
    // Whether the field's Save and Cancel are shown in the card as last drawn.
    Q_INVOKABLE bool showsActions(bool desktop, Field field) const;
    // Save and Cancel: a log line, nothing else.
    Q_INVOKABLE void buttonPressed() const;
    // Draws the card anew: what it shows follows the fields' texts as they are now.
    Q_INVOKABLE void redraw();
    // "Add Logo": the logo sheet; the card is drawn again once it closes, while it is shown.
    Q_INVOKABLE QCoro::QmlTask addLogo();
    QCoro::Task<> openLogoSheet();

    void dispose() override;

signals:
    void controllersChanged();

private:
    std::array<QPointer<CVTextController>, 2> m_name, m_email;
    std::array<QPointer<CVFocusNode>, 2> m_nameFocus, m_emailFocus;
    std::array<int, 2> m_tab{0, 0};
    // Per set: whether the name's and the e-mail's actions were shown at the last drawing.
    std::array<std::array<bool, 2>, 2> m_actionsShown{};
};

// The phone page: header, title and the phone card.
class BusinessPageModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(PaySettingsCategoriesModel *categoriesModel READ categoriesModel NOTIFY embeddedChanged)
    Q_PROPERTY(int pageTopMargin READ pageTopMargin NOTIFY changed)

public:
    Q_INVOKABLE explicit BusinessPageModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    PaySettingsCategoriesModel *categoriesModel() const { return m_categories.data(); }
    int pageTopMargin() const;

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<PaySettingsCategoriesModel> m_categories;
};

// The desktop page: side menu, top bar, title and the desktop card.
class BusinessPageDesktopModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(SideMenuModel *sideMenuModel READ sideMenuModel NOTIFY embeddedChanged)
    Q_PROPERTY(PPTopBarModel *topBarModel READ topBarModel NOTIFY embeddedChanged)
    Q_PROPERTY(PaySettingsCategoriesModel *categoriesModel READ categoriesModel NOTIFY embeddedChanged)

public:
    Q_INVOKABLE explicit BusinessPageDesktopModel(QObject *parent = nullptr) : CorvaneModel(parent) {}
    SideMenuModel *sideMenuModel() const { return m_sideMenu.data(); }
    PPTopBarModel *topBarModel() const { return m_topBar.data(); }
    PaySettingsCategoriesModel *categoriesModel() const { return m_categories.data(); }

    void initState(QObject *context) override;
    void dispose() override;

signals:
    void embeddedChanged();

private:
    QPointer<SideMenuModel> m_sideMenu;
    QPointer<PPTopBarModel> m_topBar;
    QPointer<PaySettingsCategoriesModel> m_categories;
};

// The logo sheet: picks a picture through the media source sheet and shows it. The logo lives
// only as long as the sheet.
class BusinessDialogModel : public CorvaneModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Created by its view")
    Q_PROPERTY(bool hasLogo READ hasLogo NOTIFY changed)
    Q_PROPERTY(QString logoSource READ logoSource NOTIFY changed)

public:
    Q_INVOKABLE explicit BusinessDialogModel(QObject *parent = nullptr) : CorvaneModel(parent) {}

    const CVUploadedFile &logoFile() const { return m_logoFile; }
    bool hasLogo() const { return !m_logoFile.bytes().isEmpty(); }
    // The picked picture as an address the view's image loads ("" while there is none).
    QString logoSource() const;

    Q_INVOKABLE QCoro::QmlTask uploadLogo();
    QCoro::Task<> upload();
    // "Later" and the back button: a log line; the sheet stays.
    Q_INVOKABLE void later() const;
    Q_INVOKABLE void back() const;

private:
    CVUploadedFile m_logoFile;
};
