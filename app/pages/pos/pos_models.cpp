/*
 * Implements the payment settings pages: their top bar, the category tabs with name and email
 * fields, the phone and desktop hosts, and the logo dialog. The two layouts share one categories
 * class that keeps a separate set of tab, controllers and focus nodes for each. Edits go into a
 * controller at once, and a debounced redraw() then updates the flags the view reads. Hosts create
 * their child models in initState() and dispose of them in dispose().
 */
#include "pages/pos/pos_models.h"

#include "app_state.h"
#include "corvane/media/media_picking.h"
#include "corvane/nav/router.h"
#include "corvane/timer/debouncer.h"
#include "managers/toast_service.h"

#include <QDebug>

void PPTopBarButtonModel::setHovered(bool hovered)
{
    // A repeated report of the same state causes no redraw.
    if (hovered == m_hovered)
        return;
    m_hovered = hovered;
    refresh();
}

QString PPTopBarButtonModel::caption(const QString &label)
{
    return label.isEmpty() ? QStringLiteral("categorie") : label;
}

QStringList PPTopBarModel::labels()
{
    return {QStringLiteral("Payments"), QStringLiteral("Balances"), QStringLiteral("Settings")};
}

QCoro::QmlTask PPTopBarModel::tapButton(int)
{
    return []() -> QCoro::Task<> { co_return; }();
}

void PPTopBarModel::initState(QObject *context)
{
    // One button model for each label, in the same order, so three labels give three models.
    for (int i = 0; i < labels().size(); ++i)
        m_buttons.append(createModel<PPTopBarButtonModel>(context, this));
}

void PPTopBarModel::dispose()
{
    for (PPTopBarButtonModel *b : std::as_const(m_buttons))
        b->disposeModel();
}

const QStringList &PaySettingsCategoriesModel::tabLabels()
{
    // Static because the function returns a reference, which must stay valid after the call.
    static const QStringList labels{QStringLiteral("Business"), QStringLiteral("Account"),
                                    QStringLiteral("Notifications"), QStringLiteral("Profile")};
    return labels;
}

CVTextController *PaySettingsCategoriesModel::controller(bool desktop, Field field) const
{
    // Slot 0 belongs to the desktop and slot 1 to the phone layout, here as in m_tab and
    // m_actionsShown.
    const int set = desktop ? 0 : 1;
    return field == Name ? m_name[set] : m_email[set];
}

// Gives each field of each layout its own timer name: the desktop name field gets
// "_model.nameTextFieldTextController1", the phone email field
// "_model.emailTextFieldTextController2". dispose() builds the same names to cancel them.
QString PaySettingsCategoriesModel::debounceTag(bool desktop, Field field)
{
    return QStringLiteral("_model.%1TextFieldTextController%2")
        .arg(field == Name ? QStringLiteral("name") : QStringLiteral("email"))
        .arg(desktop ? 1 : 2);
}

void PaySettingsCategoriesModel::startView()
{
    // A new start of the view goes back to the first tab in both layouts, but controllers that
    // already exist are kept together with their text.
    m_tab = {0, 0};
    bool created = false;
    // Fills a slot only when it is empty and takes the class to build from the slot's own pointer
    // type, so one lambda serves controllers and focus nodes. The model becomes the parent and
    // owns them.
    const auto ensure = [&](auto &slot) {
        if (!slot) {
            slot = new std::remove_pointer_t<decltype(slot.data())>(this);
            created = true;
        }
    };
    for (int set = 0; set < 2; ++set) {
        ensure(m_name[set]);
        ensure(m_email[set]);
        ensure(m_nameFocus[set]);
        ensure(m_emailFocus[set]);
    }
    if (created)
        emit controllersChanged();
}

void PaySettingsCategoriesModel::selectTab(bool desktop, int index)
{
    if (index < 0 || index >= tabLabels().size())
        return;
    m_tab[desktop ? 0 : 1] = index;
    redraw();
}

void PaySettingsCategoriesModel::fieldEdited(bool desktop, Field field, const QString &text)
{
    // The controller is null until startView() has run; the text is then dropped, but the redraw
    // is still scheduled.
    if (CVTextController *c = controller(desktop, field))
        c->setText(text);
    corvane::debounce(debounceTag(desktop, field), business::kFieldDebounceMs, this, [this] { redraw(); });
}

bool PaySettingsCategoriesModel::showsActions(bool desktop, Field field) const
{
    return m_actionsShown[desktop ? 0 : 1][field == Name ? 0 : 1];
}

void PaySettingsCategoriesModel::buttonPressed() const
{
    qDebug().noquote() << business::kButtonPressedLog;
}

void PaySettingsCategoriesModel::redraw()
{
    for (int set = 0; set < 2; ++set) {
        // The flags are worked out here and not in showsActions(), so a field's actions appear or
        // vanish with a redraw rather than at each keystroke.
        m_actionsShown[set][0] = !TextControllerExt::text(m_name[set]).isEmpty();
        m_actionsShown[set][1] = !TextControllerExt::text(m_email[set]).isEmpty();
    }
    refresh();
}

QCoro::QmlTask PaySettingsCategoriesModel::addLogo()
{
    return openLogoSheet();
}

QCoro::Task<> PaySettingsCategoriesModel::openLogoSheet()
{
    // The sheet can stay open longer than the page, so the model is tested for both destruction
    // and disposal before it redraws.
    QPointer<PaySettingsCategoriesModel> self(this);
    CVPending *pending = CVRouter::instance()->showSheet(cvQmlUrl(QStringLiteral("pages/pos/BusinessDialogWidget.qml")));
    co_await CVPending::wait(pending);
    if (self && !self->isDisposed())
        self->redraw();
}

void PaySettingsCategoriesModel::dispose()
{
    for (bool desktop : {true, false})
        for (Field field : {Name, Email})
            corvane::cancelDebounce(debounceTag(desktop, field), this);
}

int BusinessPageModel::pageTopMargin() const
{
    return CVAppState::instance()->pageTopMargin();
}

void BusinessPageModel::initState(QObject *context)
{
    m_categories = createModel<PaySettingsCategoriesModel>(context, this);
    // A rebuild of the page follows every change of the application state.
    connect(CVAppState::instance(), &CVAppState::changed, this, [this] {
        // The child may be gone already, which the tracked pointer shows as null.
        if (m_categories)
            m_categories->redraw();
        refresh();
    });
    emit embeddedChanged();
}

void BusinessPageModel::dispose()
{
    // The application state can outlive the page, so its signal is cut before the child model is
    // disposed of.
    disconnect(CVAppState::instance(), nullptr, this, nullptr);
    if (m_categories)
        m_categories->disposeModel();
}

void BusinessPageDesktopModel::initState(QObject *context)
{
    m_sideMenu = createModel<SideMenuModel>(context, this);
    m_topBar = createModel<PPTopBarModel>(context, this);
    m_categories = createModel<PaySettingsCategoriesModel>(context, this);
    emit embeddedChanged();
}

void BusinessPageDesktopModel::dispose()
{
    for (CorvaneModel *m : {static_cast<CorvaneModel *>(m_sideMenu.data()), static_cast<CorvaneModel *>(m_topBar.data()),
                            static_cast<CorvaneModel *>(m_categories.data())})
        if (m)
            m->disposeModel();
}

QString BusinessDialogModel::logoSource() const
{
    // Without a logo the source is empty. Otherwise the picture travels inside the string as
    // base64, so the view needs no file on disk.
    if (!hasLogo())
        return {};
    return QStringLiteral("data:%1;base64,%2")
        .arg(mimeTypeForName(m_logoFile.name().value_or(QString())), QString::fromLatin1(m_logoFile.bytes().toBase64()));
}

QCoro::QmlTask BusinessDialogModel::uploadLogo()
{
    return upload();
}

QCoro::Task<> BusinessDialogModel::upload()
{
    QPointer<BusinessDialogModel> self(this);
    std::optional<QList<SelectedFile>> picked;
    // The message is carried out of the handler and shown before self is tested, so the user sees
    // it even if the dialog has closed meanwhile.
    QString pickError;
    try {
        picked = co_await selectMediaWithSourceBottomSheet();
    } catch (const std::exception &e) {
        pickError = QString::fromStdString(e.what());
    }
    // The picker's own messages are meant for the user (no camera, a file too large).
    if (!pickError.isEmpty()) {
        if (auto *toasts = pelko::ToastService::current())
            toasts->showMessage(pickError);
        co_return;
    }
    // A cancelled or empty pick ends quietly and keeps the logo chosen earlier.
    if (!self || !picked || picked->isEmpty())
        co_return;
    // One file of an unaccepted format rejects the whole pick, although only the first file is
    // used.
    for (const SelectedFile &file : std::as_const(*picked))
        if (!validateFileFormat(file.storagePath))
            co_return;
    const SelectedFile &first = picked->front();
    // Passes missing dimensions on as an empty optional instead of as zero.
    const auto dimension = [&](auto get) -> std::optional<double> {
        if (!first.dimensions)
            return std::nullopt;
        return double(get(*first.dimensions));
    };
    // Keeps what follows the last slash as the name: "a/b/logo.png" becomes "logo.png", and a path
    // without a slash stays whole. Height goes before width.
    self->m_logoFile = CVUploadedFile(first.storagePath.section(QLatin1Char('/'), -1), first.bytes,
                                      dimension([](const QSize &s) { return s.height(); }),
                                      dimension([](const QSize &s) { return s.width(); }));
    self->safeSetState();
}

void BusinessDialogModel::later() const
{
    qDebug().noquote() << business::kButtonPressedLog;
}

void BusinessDialogModel::back() const
{
    qDebug().noquote() << business::kIconButtonPressedLog;
}
